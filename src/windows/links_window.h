#pragma once
// The links window "Schemat powiązań": the tree of records linked with one record of the main
// window's session (on a classic server the parent chain up to the top record and everything
// under it; on any server a tree the server computes for a link kind), the selected record's view
// below it, and the operations on the records of the tree. LinksLogic holds all of it without
// widgets; TOknoPowiazan is the window over it, made once and shown without blocking.
#include <QMainWindow>
#include <QMenu>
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
class zuva_files;
struct zuva_report;
}  // namespace session

namespace windows {

class Zakladki;

// What the links window needs of the main window; every call comes on the window thread.
class LinksMainHost {
 public:
  virtual ~LinksMainHost() = default;
  virtual session::LMcollection* LocalCollection() = 0;
  // The local-collection list shown at a key (an id in decimal; empty: its first entry).
  virtual void ShowLocalAt(const std::string& key, bool select) = 0;
  virtual void ActivateLocalTab() = 0;
  // The check marks of every tab list.
  virtual void OdswiezPrzegladarki() = 0;
  // The tab refresh broadcast after a record change.
  virtual void OdswiezZakladki(const std::string& oldId, const std::string& newId) = 0;
  // The current tab looks the identifier up; true when found.
  virtual bool IdzDoRekordu(const std::string& displayId) = 0;
  virtual void PokazWZakladce(const std::string& caption, const std::string& key) = 0;
  // The cell height of the local-collection list; 0 when there is none.
  virtual int LocalCellHeight() = 0;
};

// Pictures of the tree's nodes, in the order of the tree's image list.
enum LinkPicture : int { kPictureNone = -1, kPictureInCollection = 0, kPictureOutside = 1 };

struct LinkNode {
  std::string recordNumber;  // empty when the line named nothing
  std::string caption;
  int picture = kPictureNone;
  LinkNode* parent = nullptr;
  std::vector<std::unique_ptr<LinkNode>> children;
};

// What an access state shows of the window; none for a value outside 0 to 3.
struct LinksAccessView {
  bool toolPanel = false;
  bool buttonsEnabled = false;
  bool structureVisible = false;
  bool structureEnabled = false;
  bool recordVisible = false;
  bool recordEnabled = false;
  bool operationAllowed = false;  // "Operacja" shown when it also has entries
  bool rebuildSorts = false;
};
std::optional<LinksAccessView> LinksAccessOf(int state, bool classic);

// A report or operation entry of the right-button menu: its caption and its link command.
struct LinksPopupEntry {
  std::string caption;
  std::string command;
};

// The in-line report and operation commands of a record's display text, as menu entries.
std::vector<LinksPopupEntry> PopupEntriesOf(const std::string& text);

// The parsed lines of a server's indented tree text, as nodes under no parent; reading stops at
// the first line that does not fit the depth being read. Record numbers are left empty.
struct TreeLine {
  int depth = 0;
  std::string identifier;
  std::string caption;
};
std::vector<std::pair<TreeLine, int>> ParseTreeText(const std::string& text);  // (line, parent line or -1)

class LinksLogic {
 public:
  // The window's side: rebuild the widget tree, redraw the record view, close, and whether the
  // window is showing. Any may be empty.
  struct View {
    std::function<void()> treeChanged;
    std::function<void(LinkNode*)> nodeChanged;  // its picture changed
    std::function<void()> recordChanged;
    std::function<void()> close;
    std::function<bool()> visible;
  };

  LinksLogic() = default;
  void SetView(View view) { view_ = std::move(view); }
  void SetHost(LinksMainHost* host) { host_ = host; }
  void SetSession(session::zuva_files* files) { files_ = files; }
  // Drops the session and everything shown from it.
  void Forget();
  session::zuva_files* Session() const { return files_; }

  // show_links without the window: false when a letter-typed server has no format of the kind
  // (the message was shown); else the caption is set and the tree built for the record.
  bool ShowLinks(session::zuva_files& files, const std::string& recordNumber, const std::string& kind);
  void RefreshLinks(const std::string& displayId);
  void SetTreeFormat(std::int32_t id) { treeFormat_ = id; }
  std::int32_t TreeFormat() const { return treeFormat_; }
  std::int32_t LinksFormat() const { return linksFormat_; }

  void BuildTree(const std::string& recordNumber);
  // The record view's lines of a record, which becomes the current record.
  void ShowRecord(const std::string& recordNumber);
  std::vector<std::string> ViewLines(const std::string& recordNumber);

  // Tree actions.
  void Click(LinkNode* node);
  void DoubleClick(LinkNode* node);
  std::vector<LinksPopupEntry> RightButton();
  void Search(const std::string& text);
  void GoTo();
  void OpenRecord();
  void DeleteRecord();
  void AddRecord();
  void ShowOpenRecords();
  void RemoveFromLinks();
  void AddLinks();
  void Sort(const std::string& sortName);
  std::vector<std::string> SortNames() const;

  // The link commands of the record view (LinksRecordView) and of the menu items (LinksMenu).
  void link_action(const std::string& command);
  void menu_action(const std::string& command);
  void RunReport(const std::string& name, const std::string& values);
  void RunOperation(const std::string& name, const std::string& values);

  bool Classic() const;
  const std::string& Caption() const { return caption_; }
  const std::string& RootRecord() const { return root_; }
  const std::string& CurrentRecord() const { return current_; }
  const std::string& ReportValues() const { return reportValues_; }
  std::string& IdentifierField() { return identifier_; }
  const std::vector<std::unique_ptr<LinkNode>>& Roots() const { return roots_; }
  LinkNode* Selected() const { return selected_; }
  void Select(LinkNode* node) { selected_ = node; }
  const std::vector<std::string>& Lines() const { return lines_; }
  // Every node in tree order.
  std::vector<LinkNode*> Nodes() const;

 private:
  bool inCollection(const std::string& recordNumber) const;
  // A record and the records above it on the parent chain (classic servers), blanks trimmed.
  std::set<std::string> ancestorsOf(const std::string& recordNumber) const;
  int pictureOf(const std::string& recordNumber) const;
  void buildFromServerTree(const std::string& recordNumber);
  void buildParentChain(const std::string& recordNumber);
  void addChildren(LinkNode* node, std::vector<std::string>& path);
  std::string display(const std::string& recordNumber) const;
  void treeChanged();
  void recordChanged();
  void close();
  bool visible() const;

  View view_;
  LinksMainHost* host_ = nullptr;
  session::zuva_files* files_ = nullptr;
  std::int32_t linksFormat_ = 0;
  std::int32_t treeFormat_ = 0;
  std::string root_;
  std::string buildFor_;
  std::string current_;
  std::string reportValues_;
  std::string caption_;
  std::string identifier_;
  std::vector<std::unique_ptr<LinkNode>> roots_;
  LinkNode* selected_ = nullptr;
  std::vector<std::string> lines_;
};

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

class TOknoPowiazan : public QMainWindow {
 public:
  static TOknoPowiazan& instance();
  TOknoPowiazan();

  LinksLogic& Logic() { return logic_; }
  void ShowLinks(session::zuva_files& files, const std::string& recordNumber, const std::string& kind);
  // True while the window's session is still the program's current one; otherwise the window
  // forgets it and hides (the catalogue was disconnected meanwhile).
  bool SessionAlive();
  void SetAccess(int state);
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

  LinksLogic logic_;
  std::vector<std::pair<const LinkNode*, QTreeWidgetItem*>> items_;
  bool syncing_ = false;
  int access_ = 0;
  int drawnWidth_ = -1;
};

// The main window hands over its tab layer (null takes it back); the links window's "Operacja"
// menu and identifier field go to the tab layer with it.
void SetLinksMainWindow(Zakladki* tabs);
// The main window's access state (0 to 3).
void set_links_access(int state);

// Entry points the tab layer and the data sources call.
void show_links(session::zuva_files& files, const std::string& recordNumber, const std::string& kind);
// A record changed: the links window rebuilds its tree (nothing while it is not showing).
void refresh_links(const std::string& displayId);
void set_links_tree_format(std::int32_t formatId);
void set_links_font(const std::string& fontName, int size);

}  // namespace windows
