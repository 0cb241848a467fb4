#pragma once
// The links logic: the tree of records linked with one record of the main window's session (on a
// classic server the parent chain up to the top record and everything under it; on any server a
// tree the server computes for a link kind), the selected record's view lines, and the operations
// on the records of the tree. It holds no widgets: the links window draws it and lends it its
// boxes, cursor and dialogs through LinksView; the main window's tab layer is its host.
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "catalogue/link_tree_state.h"
#include "catalogue/links_tree.h"
#include "catalogue/access_states.h"

namespace session {
class LMcollection;
class TZuvaClient;
class zuva_files;
}  // namespace session

namespace windows {

class EditorCalls;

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

// What an access state shows of the window.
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
LinksAccessView LinksAccessOf(Dostep state, bool classic);

// A report or operation entry of the right-button menu: its caption and its link command.
struct LinksPopupEntry {
  std::string caption;
  std::string command;
};

// The in-line report and operation commands of a record's display text, as menu entries.
std::vector<LinksPopupEntry> PopupEntriesOf(const std::string& text);

// The window's side of the links logic: what it draws, and the boxes, cursor, dialogs and windows
// the logic shows through it. The drawing does nothing unless the window draws; everything the
// user sees besides is the window's to show (a test gives its own).
class LinksView {
 public:
  virtual ~LinksView() = default;
  // The tree was rebuilt or its selection moved; a node's picture changed; the record view's lines
  // changed.
  virtual void TreeChanged() {}
  virtual void NodeChanged(LinkNode* node) {}
  virtual void RecordChanged() {}
  // The window closes; whether it is showing.
  virtual void Close() {}
  virtual bool Visible() const { return true; }

  // Boxes: the error box, the plain message and the yes/no question (true for yes).
  virtual void ShowError(const std::string& text) = 0;
  virtual void ShowMessage(const std::string& text) = 0;
  virtual bool AskYesNo(const std::string& question) = 0;
  // The wait cursor over a long request: on, then off.
  virtual void Busy(bool on) = 0;
  // Dialogs. A report's parameter form over the remembered values: the values chosen, empty when
  // cancelled or when the form could not be written (that has been shown). A program's parameter form with its actions, which look things up in the session:
  // false when cancelled. The reader service of a "&name=value..." command: true when it
  // succeeded.
  virtual std::string ReportParameters(const std::string& caption, const std::string& formText,
                                       const std::string& values) = 0;
  virtual bool ProgramParameters(session::zuva_files& files, const std::string& caption,
                                 const std::string& folder, const std::string& formText,
                                 std::string& values, const std::string& actions) = 0;
  virtual bool ReaderService(session::zuva_files& files, const std::string& command) = 0;
  // Windows and programs. "Otwórz": the record in the editor under a form (empty: none). The
  // editor's open records. A server picture of a "JPG" link. An attachment fetched into a file:
  // shown as a picture, else opened with its program. A program of an "@" command started with
  // the program folder as its argument, in a folder (empty: none given). A table report's result
  // file in the report preview under the report's name, and a report request that failed.
  virtual void OpenRecord(const std::string& form, const std::string& identifier) = 0;
  virtual void ShowOpenRecords() = 0;
  virtual void ShowServerPicture(session::TZuvaClient& client, const std::string& pictureId) = 0;
  virtual void ShowAttachment(const std::string& file, bool picture) = 0;
  virtual void StartProgram(const std::string& program, const std::string& folder) = 0;
  virtual void ShowReport(const std::string& title, const std::string& reportFile) = 0;
  virtual void ReportFailed(session::TZuvaClient& client) = 0;
  // A label line (code + "|" + text) added for the label program of a "BAR" command.
  virtual void AddLabel(const std::string& code, const std::string& text) = 0;
};

class LinksLogic {
 public:
  // The window over this logic (not owned); the record operations go through the record editor.
  LinksLogic(LinksView& view, EditorCalls& editor) : view_(&view), editor_(&editor) {}
  void SetView(LinksView& view) { view_ = &view; }
  void SetHost(LinksMainHost* host) { host_ = host; }
  LinksMainHost* Host() const { return host_; }
  void SetSession(session::zuva_files* files) { files_ = files; }
  // The working folder of the run (the settings'): the temporary files go there.
  void SetWorkingFolder(std::string folder) { workingFolder_ = std::move(folder); }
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
  // True when the session's connection is broken, which is then said once in the user's action.
  bool connectionLost();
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
  const std::string& CurrentRecord() const { return tree_.current; }
  const std::string& ReportValues() const { return reportValues_; }
  std::string& IdentifierField() { return tree_.identifier; }
  const std::vector<std::unique_ptr<LinkNode>>& Roots() const { return tree_.roots; }
  LinkNode* Selected() const { return tree_.selected; }
  void Select(LinkNode* node) { tree_.selected = node; }
  const std::vector<std::string>& Lines() const { return tree_.lines; }
  // Every node in tree order.
  std::vector<LinkNode*> Nodes() const { return tree_.Nodes(); }

 private:
  bool inCollection(const std::string& recordNumber) const;
  // A record and the records above it on the parent chain (classic servers), blanks trimmed.
  std::set<std::string> ancestorsOf(const std::string& recordNumber) const;
  int pictureOf(const std::string& recordNumber) const;
  std::string display(const std::string& recordNumber) const;
  LinksView& view() const { return *view_; }
  EditorCalls& editor() const { return *editor_; }

  LinksView* view_;
  EditorCalls* editor_;
  LinksMainHost* host_ = nullptr;
  session::zuva_files* files_ = nullptr;
  std::int32_t linksFormat_ = 0;
  std::int32_t treeFormat_ = 0;
  std::string root_;
  std::string reportValues_;
  std::string workingFolder_;
  std::string caption_;
  LinkTreeState tree_;
};

}  // namespace windows
