#pragma once
// The picker windows: the record picker "Wybierz rekord" (TSmallBrowser), the order-list picker
// "Zamknięte zamówienia" (TOknoListyZamowien) and the list and tree choice "Wybór z listy"
// (TOknoListy, drawing its list with TListBrowser). Each window is made once, on first use, and
// kept; browsers and data sources are made for each use and freed when the window closes.
#include <QDialog>
#include <QScrollArea>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "catalogue/pickers.h"
#include "catalogue/order_list_source.h"
#include "catalogue/index_source.h"

class QComboBox;
class QLineEdit;
class QMenuBar;
class QPushButton;
class QTabBar;
class QTreeWidget;
class QTreeWidgetItem;

namespace forms {
class LMBrowser;
}

namespace windows {

class LinkChoiceCalls;
struct ProgramSettings;

class TListBrowser;

// One cell of a TListBrowser: a scroll box with the cell's display lines.
class TListCell : public QScrollArea {
  Q_OBJECT
 public:
  TListCell(TListBrowser* browser, int index, QWidget* parent);
  TListBrowser* browser;
  int index;
  std::uint32_t background = 0xFFFFFF;
  // Marked: the background AND $FFFF00.
  void mark(bool marked);

 protected:
  void mousePressEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
};

// A column of cells drawn in a scroll box. Clicks reach the callback as texts: "!" and the cell's
// index on a click, "*" and the index on a double click, and the action text of a clicked link.
class TListBrowser {
 public:
  using Callback = std::function<void(const std::string&)>;
  TListBrowser(QScrollArea* box, Callback callback, int cellWidth, int cellHeight);
  ~TListBrowser();
  TListBrowser(const TListBrowser&) = delete;
  TListBrowser& operator=(const TListBrowser&) = delete;

  // A cell under the previous ones (at index x cell height, left 0) drawing the lines.
  void AddCell(const std::vector<std::string>& lines);
  // Unmarks the selected cell and marks the new one when it exists; any index is remembered.
  void Select(int index);
  int Selected() const { return selected_; }
  const std::vector<TListCell*>& Cells() const { return cells_; }
  void Click(const std::string& text);

 private:
  QScrollArea* box_;
  QWidget* content_;
  Callback callback_;
  int cellWidth_, cellHeight_;
  int selected_ = -1;
  std::vector<TListCell*> cells_;
};

// "Wybór z listy".
class TOknoListy : public QDialog {
  Q_OBJECT
 public:
  // Each returns the default when the choice is cancelled. Items are value 0x01 view pairs; one
  // item is taken without a window. A tree is an indented tree text; a single choosable node is
  // taken without a window.
  std::string chooseFromList(const std::string& items, const std::string& defaultValue);
  std::string chooseFromTree(const std::string& tree, const std::string& defaultValue);

  QScrollArea* ScrollBox;
  QTreeWidget* Tree;
  TListBrowser* Browser() const { return browser_.get(); }

 private:
  friend class Application;  // the one that makes it, held for the run
  TOknoListy();
  void cellClicked(const std::string& text);
  void nodeDoubleClicked(QTreeWidgetItem* item);

  std::unique_ptr<TListBrowser> browser_;
  std::vector<std::string> values_;
  std::string result_;
};

// "Wybierz rekord".
class TSmallBrowser : public QDialog {
  Q_OBJECT
 public:
  // The identifier of the chosen record (the start text when cancelled); the value of the chosen
  // node of the selected record's structure tree in the session's format of formatType, or the
  // text the link choice window handed back (empty when cancelled).
  std::string pickRecord(session::zuva_files& files, const std::string& start);
  std::string pickStructureNode(session::zuva_files& files, const std::string& formatType,
                                const std::string& start);

  // The owner callback of the data source.
  void action(char code, const std::string& text, const std::string& key);
  // "Szukaj" and Enter in the search field.
  void SzukajClick();
  void OKClick();
  void tabChanged(int index);

  QMenuBar* MainMenu;
  QComboBox* History;
  QLineEdit* SearchField;
  QPushButton* SzukajButton;
  QPushButton* IdzDoButton;
  QTabBar* BrowserTabs;
  QWidget* BrowserPanel;
  QWidget* BottomPanel;
  QTreeWidget* StructureTree;
  QPushButton* OKButton;

  forms::LMBrowser* Browser() const { return browser_; }
  zuva_serwer* Source() const { return source_.get(); }
  // The value of each structure tree node, in the tree's order.
  const std::vector<std::string>& StructureValues() const { return values_; }

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;
  void changeEvent(QEvent* e) override;
  void done(int result) override;

 private:
  friend class Application;  // the one that makes it, held for the run
  // Pictures go to the settings' working folder; a row's links show in the link choice.
  TSmallBrowser(const ProgramSettings& settings, LinkChoiceCalls& linkChoice);
  enum class Mode { Record, Structure };
  // Fills the tabs and history, runs the window modally; the modal result.
  int run(session::zuva_files& files, const std::string& start);
  // The browser and source over a session index (the old ones freed); false, with the list and
  // its tab left as they were, when the connection is broken.
  bool useIndex(int indexNumber);
  void freeBrowser();
  // The identifier made the history's first entry and selected.
  void pushHistory(const std::string& identifier);
  std::string historyText() const;
  // Shows the list around a key and selects it (which comes back here as "!").
  void showAndSelect(const std::string& key);
  void buildStructureTree();
  void linkCommand(const std::string& command, const std::string& key);
  bool takeCallback(const std::string& text);
  bool goToCallback(const std::string& identifier);

  const ProgramSettings& settings_;
  LinkChoiceCalls& linkChoice_;
  session::zuva_files* files_ = nullptr;
  Mode mode_ = Mode::Record;
  char expected_ = ' ';
  std::int32_t structureFormat_ = 0;
  std::string handBack_;
  std::vector<std::string> values_;
  std::unique_ptr<zuva_serwer> source_;
  forms::LMBrowser* browser_ = nullptr;
  bool filling_ = false;
  int shownIndex_ = 0;  // the index whose list is shown
};

// "Zamknięte zamówienia".
class TOknoListyZamowien : public QDialog {
  Q_OBJECT
 public:
  // The name of the chosen closed order list; the default when cancelled.
  std::string pickOrderList(session::zuva_files& files, const std::string& defaultName);

  QWidget* ListPanel;
  forms::LMBrowser* Browser() const { return browser_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  friend class Application;  // the one that makes it, held for the run
  TOknoListyZamowien();
  std::unique_ptr<zam_server> source_;
  forms::LMBrowser* browser_ = nullptr;
};

}  // namespace windows
