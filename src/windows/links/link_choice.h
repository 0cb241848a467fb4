#pragma once
// The link choice window "Powiązania rekordów ZUVA" (TWyborPowiazan): the tree of records linked
// with one record and, below it, the selected record's view or its structure tree. The record
// picker opens it from a row's links (browse and structure mode) and the import window for
// another catalogue server (import mode); it is shown over its caller without blocking it and
// hands a record or a structure node back through the caller's callbacks.
//
// LinkChoiceLogic holds everything but the widgets; TWyborPowiazan draws it.
#include <QIcon>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "catalogue/link_tree_state.h"
#include "catalogue/links_tree.h"
#include "catalogue/pickers.h"

class QLineEdit;
class QPushButton;
class QScrollArea;
class QTreeWidget;
class QTreeWidgetItem;

namespace session {
class zuva_files;
}

namespace windows {

class RecordViewWidth;

// take: a structure node's value handed back; goTo: the identifier field's text. Each answers
// whether the window may close.
using LinkTakeCallback = std::function<bool(const std::string&)>;
using LinkGoToCallback = std::function<bool(const std::string&)>;
// Import mode: the identifier field's text to fetch or to convert.
using LinkImportCallback = std::function<void(const std::string&)>;
// How the window's requests to its session run: the requests given, on the caller's terms (the
// import window: on a worker behind its breakable wait, since its source may stop answering);
// true when every one was answered. A runner that answers false has reported the failure itself:
// the window then closes, forgets the session and says nothing more. Without one the requests run
// in place, on the window thread.
using LinkRequestRunner = std::function<bool(const std::function<void()>& requests)>;

// The picture rule of this window's tree: "pow-pust.bmp" for every node of the server's tree and
// for a parent-chain node whose record number reads as a decimal number other than 0 (leading
// blanks allowed); the first picture otherwise.
int LinkChoicePicture(const std::string& recordNumber, bool serverTree);

// The window's side of the logic: what it draws, and the boxes and cursor the logic shows
// through it. The defaults are the program's own boxes and cursor and draw nothing.
class LinkChoiceView {
 public:
  virtual ~LinkChoiceView() = default;
  // The links tree was rebuilt; its selection moved (with the identifier field); the record
  // view's lines or the structure tree changed.
  virtual void TreeChanged() {}
  virtual void SelectionChanged() {}
  virtual void RecordChanged() {}
  virtual void StructureChanged() {}
  virtual void Close() {}
  virtual void ShowError(const std::string& text);
  virtual void ShowMessage(const std::string& text);
  virtual void Busy(bool on);
};

class LinkChoiceLogic {
 public:
  enum class Mode { Browse, Import, Structure };

  // The window over this logic (not owned); without one nothing is drawn.
  void SetView(LinkChoiceView* view) { view_ = view; }

  // The three ways in. Each frees the old tree, sets the mode, the callbacks and the links format
  // (the session's format of the link kind; 0 when none) and builds the window for the record.
  void ShowBrowse(session::zuva_files& files, const std::string& recordNumber, const std::string& kind,
                  LinkTakeCallback take, LinkGoToCallback goTo);
  // Import mode asks through run when given. False when a request failed: the window is closed
  // and the session forgotten.
  bool ShowImport(session::zuva_files& files, const std::string& recordNumber, const std::string& kind,
                  LinkImportCallback convert, LinkImportCallback fetch, LinkRequestRunner run = {});
  void ShowStructure(session::zuva_files& files, const std::string& recordNumber, const std::string& kind,
                     LinkTakeCallback take, LinkGoToCallback goTo, std::int32_t structureFormat);
  // Drops the session shown and everything taken from it, callbacks included.
  void ForgetSession();

  // User actions. GoTo is "Idź do" and a double click on a links-tree node: the identifier field
  // to the go-to callback; Take is "OK" and a double click on a structure node (its index in the
  // value list, -1 for none selected).
  void Click(LinkNode* node);
  void Search(const std::string& text);
  void GoTo();
  void Take(int structureNode);
  void Fetch();
  void Convert();

  Mode CurrentMode() const { return mode_; }
  session::zuva_files* Session() const { return files_; }
  bool HasFetch() const { return static_cast<bool>(fetch_); }
  bool HasConvert() const { return static_cast<bool>(convert_); }
  std::int32_t LinksFormat() const { return linksFormat_; }
  std::int32_t TreeFormat() const { return treeFormat_; }
  const std::string& StartRecord() const { return start_; }
  const std::string& CurrentRecord() const { return tree_.current; }
  std::string& IdentifierField() { return tree_.identifier; }
  const std::vector<std::unique_ptr<LinkNode>>& Roots() const { return tree_.roots; }
  std::vector<LinkNode*> Nodes() const { return tree_.Nodes(); }
  LinkNode* Selected() const { return tree_.selected; }
  const std::vector<std::string>& Lines() const { return tree_.lines; }
  const std::vector<PickerNode>& StructureNodes() const { return structure_; }
  // The value of each structure node, in the tree's order.
  std::vector<std::string> StructureValues() const;

 private:
  bool show(session::zuva_files& files, const std::string& recordNumber, const std::string& kind, Mode mode);
  bool build(const std::string& recordNumber);
  // True when the session's connection is broken, which is then said once in the user's action.
  bool connectionLost();
  // The record view or, in structure mode, the structure tree of a record.
  bool showRecord(const std::string& recordNumber);
  bool buildStructure(const std::string& recordNumber);
  // Runs requests to the session through the runner (in place without one); on a failure the
  // window closes and forgets the session. True when they were answered.
  bool ask(const std::function<void()>& requests);
  bool classic() const;
  std::string display(const std::string& recordNumber) const;
  LinkChoiceView& view() const;

  LinkChoiceView* view_ = nullptr;
  session::zuva_files* files_ = nullptr;
  Mode mode_ = Mode::Browse;
  LinkTakeCallback take_;
  LinkGoToCallback goTo_;
  LinkImportCallback fetch_;
  LinkImportCallback convert_;
  LinkRequestRunner run_;
  std::int32_t linksFormat_ = 0;
  std::int32_t treeFormat_ = 0;
  std::int32_t structureFormat_ = 0;
  std::string start_;
  LinkTreeState tree_;
  std::vector<PickerNode> structure_;
};

// The window. Made once for the run with no parent; while it shows it is a window of its own
// parented to its caller, so that a modal caller does not block it, and when it closes it has no
// parent again, so that a caller freed later never takes it along.
class TWyborPowiazan : public QWidget, private LinkChoiceView {
  Q_OBJECT
 public:

  LinkChoiceLogic& Logic() { return logic_; }
  // Shows the window over its caller (none: on its own); the logic has been set up.
  void ShowOver(QWidget* caller);
  // Closes the window and gives up its caller.
  void CloseWindow();
  // Drops the session it shows; hidden when it was showing.
  void ForgetSession();
  void SetListFont(const std::string& name, int size);
  QTreeWidgetItem* ItemOf(const LinkNode* node) const;

  QLineEdit* Edit1;  // the identifier field
  QPushButton* IdzButton;
  QLineEdit* Edit2;  // the search field
  QPushButton* SzukajButton;
  QWidget* ImportPanel;
  QPushButton* PobierzButton;
  QPushButton* KonwertujButton;
  QTreeWidget* Powiazania;  // the links tree
  QScrollArea* ScrollBox1;  // the record view
  QWidget* StructurePanel;
  QTreeWidget* StructureTree;
  QPushButton* OKButton;

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  friend class Application;  // the one that makes it, held for the run
  TWyborPowiazan();
  void release();
  void syncTree();
  void syncRecord();
  void drawRecord();
  void syncStructure();
  int selectedStructureNode() const;
  // LinkChoiceView
  void TreeChanged() override { syncTree(); }
  void SelectionChanged() override;
  void RecordChanged() override { syncRecord(); }
  void StructureChanged() override { syncStructure(); }
  void Close() override { CloseWindow(); }
  // Its own messages belong to it: dismissed, they leave this window active, not the caller (whose
  // activation closes it).
  void ShowMessage(const std::string& text) override;

  LinkChoiceLogic logic_;
  std::vector<std::pair<const LinkNode*, QTreeWidgetItem*>> items_;
  QWidget* caller_ = nullptr;
  bool placed_ = false;  // shown once: placed by the user from then on
  RecordViewWidth* recordWidth_;  // draws the record view again at each new width
  bool picturesLoaded_ = false;
  QIcon pictures_[2];
};

// ---- entry points ----
// caller: the window the link choice window shows over (the record picker, the import window).

void show_links_window(TWyborPowiazan& w, QWidget* caller, session::zuva_files& files, const std::string& recordNumber,
                       const std::string& kind, LinkTakeCallback take, LinkGoToCallback goTo);
// Shows nothing when a request failed (run has reported it).
void show_links_for_import(TWyborPowiazan& w, QWidget* caller, session::zuva_files& files, const std::string& recordNumber,
                           const std::string& kind, LinkImportCallback convert, LinkImportCallback fetch,
                           LinkRequestRunner run = {});
void show_links_structure(TWyborPowiazan& w, QWidget* caller, session::zuva_files& files, const std::string& recordNumber,
                          const std::string& kind, LinkTakeCallback take, LinkGoToCallback goTo,
                          std::int32_t structureFormat);

}  // namespace windows
