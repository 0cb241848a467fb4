#pragma once
// The links window "Schemat powiązań": the tree of the links logic, the selected record's view
// below it, and the menus and buttons of the operations on the records of the tree. TOknoPowiazan
// is the window over LinksLogic, made once and shown without blocking.
#include <QMainWindow>
#include <QMenu>
#include <QPointer>

#include "catalogue/catalogue.h"
#include "catalogue/settings_loader.h"
#include "windows/links/links_logic.h"
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

class QLineEdit;
class QPushButton;
class QScrollArea;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

namespace session {
class LMcollection;
class TZuvaClient;
class zuva_files;
struct zuva_report;
}  // namespace session

namespace windows {

class EditorCalls;
class RecordViewWidth;
class RunState;

// "Sortuj składniki": one subordinate sort order.
class SortItem : public QAction {
 public:
  SortItem(const std::string& sortName, QObject* parent);
  std::string sortName;
};

// A right-button menu entry holding a "RAPORT" or "OPERACJA" link command.
class TMyItem : public QAction {
 public:
  TMyItem(const std::string& caption, std::string command, QObject* parent);
  std::string command;
};

// The links logic's boxes, cursor, dialogs and windows as the program shows them: its own error
// box, message and question boxes, wait cursor, parameter forms, picture viewer, report preview
// and program launcher. The record editor and the reader services are the run's: the links window
// gives them. It draws nothing: the links window does. Its report preview, label output and their
// settings are those of the run state it is given.
class LinksWindowView : public LinksView {
 public:
  explicit LinksWindowView(RunState& run) : state_(run) {}
  void ShowError(const std::string& text) override;
  void ShowMessage(const std::string& text) override;
  bool AskYesNo(const std::string& question) override;
  void Busy(bool on) override;
  std::string ReportParameters(const std::string& caption, const std::string& formText,
                               const std::string& values) override;
  bool ProgramParameters(session::zuva_files& files, const std::string& caption, const std::string& folder,
                         const std::string& formText, std::string& values, const std::string& actions) override;
  void ShowServerPicture(session::TZuvaClient& client, const std::string& pictureId) override;
  void ShowAttachment(const std::string& file, bool picture) override;
  void StartProgram(const std::string& program, const std::string& folder) override;
  void ShowReport(const std::string& title, const std::string& reportFile) override;
  void ReportFailed(session::TZuvaClient& client) override;
  void AddLabel(const std::string& code, const std::string& text) override;

 private:
  RunState& state_;
};

class TOknoPowiazan : public QMainWindow, private LinksWindowView {
 public:
  // A reader service's command ("&...") run in the reader services' windows: true when a command
  // other than the account view succeeded.
  using ReaderAction = std::function<bool(session::zuva_files& files, const std::string& command)>;
  // The current catalogue, the settings and the report windows are state's; records open in the
  // record editor and reader services' commands go to readerAction.
  TOknoPowiazan(RunState& state, EditorCalls& editor, ReaderAction readerAction);

  LinksLogic& Logic() { return logic_; }
  // Shows the links of a record of the catalogue's session (nothing without one); the window holds
  // the catalogue until it closes.
  void ShowLinks(Catalogue& catalogue, const std::string& recordNumber, const std::string& kind);
  // True while the window has a session: it forgets it and hides as soon as the catalogue of that
  // session closes.
  bool SessionAlive();
  // A record changed: the tree is built again (nothing while the window has no session).
  void RefreshLinks(const std::string& displayId);
  void SetAccess(Dostep state);
  void SetListFont(const std::string& name, int size);
  QTreeWidgetItem* ItemOf(const LinkNode* node) const;

  QLineEdit* Edit1;  // the identifier field
  QPushButton* IdzButton;
  QLineEdit* Edit2;  // the search field
  QPushButton* SzukajButton;
  QWidget* ToolPanel;
  QPushButton* OtworzButton;
  QPushButton* UsunButton;
  QPushButton* PokazButton;
  QPushButton* DodajButton;
  QTreeWidget* TreeView1;
  QScrollArea* ScrollBox1;
  QMenu* RekordMenu;
  QAction* Otworz1;
  QAction* Dodaj1;
  QAction* Usun1;
  QMenu* StrukturaMenu;
  QAction* DodajPowiazania1;
  QAction* UsunZPowiazan1;
  QMenu* SortujMenu;
  QMenu* OperacjaMenu;
  QMenu* PopupMenu1;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool classic() const;
  void syncTree();
  void syncRecord();
  // Draws the record view's lines at the view's present width.
  void drawRecord();
  void syncIdentifier();
  void rebuildSorts();
  void updateOperationMenu();
  void popupAt(const QPoint& globalPos);

  // LinksView: the tree, the node pictures, the record view, closing and showing.
  void TreeChanged() override { syncTree(); }
  void NodeChanged(LinkNode* node) override;
  void RecordChanged() override { syncRecord(); }
  void Close() override { close(); }
  bool Visible() const override { return isVisible(); }
  bool ReaderService(session::zuva_files& files, const std::string& command) override;
  void OpenRecord(const std::string& form, const std::string& identifier) override;
  void ShowOpenRecords() override;

  RunState& state_;
  EditorCalls& editor_;
  ReaderAction readerAction_;
  LinksLogic logic_;
  QPointer<Catalogue> catalogue_;  // the catalogue of the shown session, while it is open
  std::vector<std::pair<const LinkNode*, QTreeWidgetItem*>> items_;
  bool syncing_ = false;
  Dostep access_ = kSearchOnly;
  RecordViewWidth* recordWidth_;  // draws the record view again at each new width
};

}  // namespace windows
