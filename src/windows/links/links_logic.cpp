/*
 * Builds and serves the links window's state: the tree of records linked to one record, the
 * current record's view lines, and the record, collection, report and program actions started from
 * the tree. ShowLinks sets the session, format and caption, then calls BuildTree, which calls
 * ShowRecord. Each step stores its result in tree_ and root_ and tells LinksView what changed.
 * Record edits go through EditorCalls and collection changes through LinksMainHost. Server reads
 * are wrapped in ErrorsOnce so a broken connection is reported once and the shown state is kept.
 * Most methods return early while no session is set.
 */
#include "windows/links/links_logic.h"

#include <algorithm>
#include <exception>
#include <set>

#include "platform/codepage.h"
#include "session/blob.h"
#include "session/coder.h"
#include "session/collection.h"
#include "session/long_operation.h"
#include "session/message_boxes.h"
#include "session/record_id.h"
#include "session/text_utils.h"
#include "session/zuva_files.h"
#include "windows/editor/edit_forms_setup.h"
#include "windows/reports/labels.h"
#include "catalogue/link_commands.h"
#include "windows/common/errors_once.h"
#include "windows/common/editor_calls.h"
#include "windows/editor/record_ops.h"

namespace windows {

namespace {

using platform::literals::operator""_cp;

// Opens each in-line command in a record's display text. PopupEntriesOf scans for it, and
// ViewLines writes one for the collection line.
constexpr char kEsc = '\x1b';
// Ends a command, as do a carriage return and the next kEsc.
constexpr char kSub = '\x1a';



// The view's wait cursor for one scope.
class Busy {
 public:
  // Because the destructor turns the cursor off, it is reset on every exit from the scope,
  // exceptions included. Copying is deleted so that only one object turns it off.
  explicit Busy(LinksView& view) : view_(view) { view_.Busy(true); }
  ~Busy() { view_.Busy(false); }
  Busy(const Busy&) = delete;
  Busy& operator=(const Busy&) = delete;

 private:
  LinksView& view_;
};

}  // namespace

// ---- pure helpers ----

LinksAccessView LinksAccessOf(Dostep state, bool classic) {
  // Search-only leaves every flag false. Logged-out shows the panel and record but enables
  // nothing. Both logged-in states show and enable everything. The structure is shown only on a
  // classic server.
  LinksAccessView v;
  switch (state) {
    case kSearchOnly:
      return v;
    case kLoggedOut:
      v.toolPanel = true;
      v.structureVisible = classic;
      v.recordVisible = true;
      return v;
    case kLoggedInTyped:
    case kLoggedInClassic:
      v.toolPanel = true;
      v.buttonsEnabled = true;
      v.structureVisible = classic;
      v.structureEnabled = true;
      v.recordVisible = true;
      v.recordEnabled = true;
      v.operationAllowed = true;
      v.rebuildSorts = true;
      return v;
  }
  // Reached only for a value outside the listed states, giving the all-false view.
  return v;
}

// Trace: for "\x1bBRAPORT X|a=1||y\r", command is "BRAPORT X|a=1||y" and action is "RAPORT X|a=1".
// The entry's caption is "Zestawienie " plus the quoted part SplitOff takes before "|", and its
// command is the whole action.
std::vector<LinksPopupEntry> PopupEntriesOf(const std::string& text) {
  std::vector<LinksPopupEntry> entries;
  std::size_t at = text.find(kEsc);
  while (at != std::string::npos) {
    std::size_t end = text.find_first_of(std::string{kSub, '\r', kEsc}, at + 1);
    if (end == std::string::npos) end = text.size();
    const std::string command = text.substr(at + 1, end - at - 1);
    // The search moves on before any continue below, so a skipped command cannot stall the loop.
    at = text.find(kEsc, at + 1);
    if (command.empty() || (command[0] != 'B' && command[0] != 'I')) continue;
    std::string rest = command.substr(1);
    const std::string action = session::SplitOffTrim(rest, "||", "");  // up to "||", blanks kept
    std::string keyword, label;
    if (action.rfind("RAPORT", 0) == 0) {
      keyword = "RAPORT";
      label = "Zestawienie ";
    } else if (action.rfind("OPERACJA", 0) == 0) {
      keyword = "OPERACJA";
      label = "Operacja ";
    } else {
      continue;
    }
    std::string arguments = action.substr(keyword.size());
    const std::string name = session::SplitOff(arguments, "|");
    entries.push_back({label + "\"" + name + "\"", action});
  }
  return entries;
}

// ---- LinksLogic ----

bool LinksLogic::Classic() const { return files_ && files_->Kind() == session::DatabaseKind::Zuva1; }

// Without a session the number is returned unchanged.
std::string LinksLogic::display(const std::string& recordNumber) const {
  return files_ ? files_->RecordNumberToDisplay(recordNumber) : recordNumber;
}

// False when there is no host, collection or session, when the number is empty, or when its id is
// below 1.
bool LinksLogic::inCollection(const std::string& recordNumber) const {
  session::LMcollection* c = host_ ? host_->LocalCollection() : nullptr;
  const int id = files_ && !recordNumber.empty() ? files_->RecordNumberToId(recordNumber) : 0;
  return c && id >= 1 && c->Contains(id);
}

int LinksLogic::pictureOf(const std::string& recordNumber) const {
  return inCollection(recordNumber) ? kPictureInCollection : kPictureOutside;
}

std::vector<std::string> LinksLogic::SortNames() const {
  return files_ ? files_->ComponentSortOrders() : std::vector<std::string>{};
}

// files_ is set first because Classic() reads it. On a letter-typed server with format id 0, the
// method returns false without touching the tree or caption.
bool LinksLogic::ShowLinks(session::zuva_files& files, const std::string& recordNumber, const std::string& kind) {
  files_ = &files;
  linksFormat_ = files.FormatIdOfType(kind);
  if (!Classic() && linksFormat_ == 0) {
    view().ShowMessage("Niedostępne dla tej wersji serwera"_cp);
    return false;
  }
  if (Classic()) {
    caption_ = "Schemat powiązań (rekord "_cp + session::TrimBlanks(recordNumber) + ")";
  } else {
    // The caption is the format's name with its first letter uppercased in cp1250. An unknown
    // format id gives an empty caption.
    const session::zuva_format* f = files.FormatById(linksFormat_);
    caption_ = f ? f->nam : std::string();
    if (!caption_.empty()) caption_ = session::UpperCp1250(caption_.substr(0, 1)) + caption_.substr(1);
  }
  BuildTree(recordNumber);
  return true;
}

// The ErrorsOnce here exists only to query broken(). It does not wrap any request.
bool LinksLogic::connectionLost() { return files_ && ErrorsOnce(files_->Client()).broken(); }

void LinksLogic::BuildTree(const std::string& record) {
  const std::string recordNumber = record;  // may be one of the members cleared below
  // A tree that could not be read is not shown as an empty one: the tree shown stays, and the
  // broken connection is said once.
  if (connectionLost()) return;
  LinksTree tree;
  if (files_) {
    // Errors raised while the tree is read are collected here. If the connection broke, the return
    // below happens before anything is cleared, so the old tree stays.
    ErrorsOnce once(files_->Client());
    Busy busy(view());
    // A parent-chain node that names no record shows the first picture.
    tree = BuildLinksTree(
        *files_, recordNumber, linksFormat_, treeFormat_,
        [this](const std::string& n, bool serverTree) {
          // Nodes of a server tree, and chain nodes with a valid id, get the collection or outside
          // picture.
          return serverTree || files_->RecordNumberToId(n) >= 1 ? pictureOf(n) : int(kPictureNone);
        },
        [this](const std::string& text) { view().ShowError(text); });
    if (once.broken()) return;
  }
  // The selection points into roots, so it is dropped before the nodes are freed.
  tree_.selected = nullptr;
  tree_.roots.clear();
  root_.clear();
  if (files_) {
    // root_ is kept so that RefreshLinks can rebuild from the same top.
    root_ = std::move(tree.root);
    tree_.Take(std::move(tree));
  }
  // Set even without a session, when the tree is then empty.
  tree_.identifier = display(recordNumber);
  view().TreeChanged();
  ShowRecord(recordNumber);
}

// Lines come from item 7 of the first entry found for the record in the presentation format. A
// record in the local collection gets one extra command line naming it.
std::vector<std::string> LinksLogic::ViewLines(const std::string& n) {
  std::vector<std::string> lines;
  if (!files_ || n.empty()) return lines;
  session::ZuvaRecordPtr entry = files_->First(Classic() ? 1 : 21, 1, n, files_->PresentationFormat());
  if (entry) session::SplitLines(lines, entry->item(7));
  if (inCollection(n)) lines.push_back(std::string(1, kEsc) + "Bkolekcja|" + n + "||kolekcja.bmp");
  return lines;
}

// Both broken checks leave the current record and lines as they were. tree_.current changes only
// after a successful read.
void LinksLogic::ShowRecord(const std::string& n) {
  std::vector<std::string> lines;
  if (files_) {
    // A record that could not be read is not shown as an empty one: the view stays as it was.
    ErrorsOnce once(files_->Client());
    if (once.broken()) return;
    lines = ViewLines(n);
    if (once.broken()) return;
  }
  tree_.current = n;
  tree_.lines = std::move(lines);
  view().RecordChanged();
}

// Does nothing without a session or while the window is hidden. The tree is rebuilt from root_, or
// from the given record when there is no root. Then the first node in tree order with that number
// is selected. With no match, the selection stays cleared by BuildTree.
void LinksLogic::RefreshLinks(const std::string& displayId) {
  if (!files_ || !view().Visible()) return;
  const std::string n = files_->DisplayToRecordNumber(displayId);
  BuildTree(root_.empty() ? n : root_);
  for (LinkNode* node : Nodes()) {
    if (node->recordNumber != n) continue;
    tree_.selected = node;
    tree_.identifier = displayId;
    view().TreeChanged();
    ShowRecord(n);
    return;
  }
}

// Both the tree and the record view are told to redraw, since both are now empty.
void LinksLogic::Forget() {
  files_ = nullptr;
  tree_.Clear();
  root_.clear();
  view().TreeChanged();
  view().RecordChanged();
}

// ---- tree actions ----

void LinksLogic::Click(LinkNode* node) {
  // Ignored while the connection is lost, so the selection and view stay.
  if (!node || connectionLost()) return;
  tree_.selected = node;
  tree_.identifier = display(node->recordNumber);
  ShowRecord(node->recordNumber);
}

// Toggles the record's membership in the local collection. Example: id 42 in the collection is
// removed and the list is shown at the first remaining id, or at an empty key when First gives 0.
// Otherwise 42 is added and the list is shown at 42.
void LinksLogic::DoubleClick(LinkNode* node) {
  if (!node || !files_ || !host_) return;
  const int id = node->recordNumber.empty() ? 0 : files_->RecordNumberToId(node->recordNumber);
  session::LMcollection* c = host_->LocalCollection();
  if (id < 1 || !c) return;
  if (c->Contains(id)) {
    c->Remove(id);
    node->picture = kPictureOutside;
    const int first = c->First();
    host_->ShowLocalAt(first ? std::to_string(first) : std::string(), false);
  } else {
    c->Add(id);
    node->picture = kPictureInCollection;
    host_->ShowLocalAt(std::to_string(id), false);
  }
  // The picture shows what the file really holds, and a failure is reported once.
  node->picture = c->Contains(id) ? kPictureInCollection : kPictureOutside;
  session::ReportCollectionError(c);
  view().NodeChanged(node);
  // The current record's lines are rebuilt because its collection line may have appeared or gone.
  ShowRecord(tree_.current);
  host_->OdswiezPrzegladarki();
}

std::vector<LinksPopupEntry> LinksLogic::RightButton() {
  if (!tree_.selected || !files_) return {};
  // Click makes the selected record the current one, as shown, before its menu is built.
  Click(tree_.selected);
  // Returns no entries when the number is empty or no entry is found.
  const std::string& n = tree_.selected->recordNumber;
  if (n.empty()) return {};
  session::ZuvaRecordPtr entry = files_->First(Classic() ? 1 : 21, 1, n, files_->PresentationFormat());
  return entry ? PopupEntriesOf(entry->item(7)) : std::vector<LinksPopupEntry>{};
}

void LinksLogic::Search(const std::string& text) {
  if (connectionLost()) return;
  LinkNode* node = tree_.NextMatch(text);
  if (!node) return;
  tree_.selected = node;
  // The identifier is the left-trimmed record number, not its display form.
  tree_.identifier = session::TrimLeft(node->recordNumber);
  view().TreeChanged();
  ShowRecord(node->recordNumber);
}

void LinksLogic::GoTo() {
  // The window closes only when the host found the identifier.
  if (host_ && host_->IdzDoRekordu(tree_.identifier)) view().Close();
}

void LinksLogic::OpenRecord() {
  if (tree_.identifier.empty()) return;
  view().OpenRecord(FormLetterOf(tree_.identifier, Classic()), tree_.identifier);
}

void LinksLogic::DeleteRecord() {
  if (!tree_.selected || tree_.selected->recordNumber.empty()) return;
  // A copy is needed: the selected node is erased by the pruning below, so a reference would
  // dangle.
  const std::string n = tree_.selected->recordNumber;
  if (!editor().delete_record(display(n))) return;
  // Every node of that record goes, with what hangs under it.
  std::function<void(std::vector<std::unique_ptr<LinkNode>>&)> prune =
      [&](std::vector<std::unique_ptr<LinkNode>>& list) {
        for (auto it = list.begin(); it != list.end();) {
          if ((*it)->recordNumber == n) {
            it = list.erase(it);
          } else {
            prune((*it)->children);
            ++it;
          }
        }
      };
  prune(tree_.roots);
  tree_.selected = nullptr;
  view().TreeChanged();
  bool left = false;
  // The window closes when no node naming a record remains.
  for (LinkNode* node : Nodes()) left = left || !node->recordNumber.empty();
  if (!left) view().Close();
}

// The new node is appended under the selection without a rebuild. A cancelled or failed creation
// leaves made empty and changes nothing.
void LinksLogic::AddRecord() {
  if (!tree_.selected) return;
  std::string made;
  editor().create_linked_record(tree_.selected->recordNumber, made);
  if (made.empty()) return;
  auto node = std::make_unique<LinkNode>();
  node->recordNumber = made;
  node->caption = "Nowy rekord";
  node->picture = kPictureOutside;
  node->parent = tree_.selected;
  tree_.selected->children.push_back(std::move(node));
  view().TreeChanged();
}

void LinksLogic::ShowOpenRecords() { view().ShowOpenRecords(); }

void LinksLogic::RemoveFromLinks() {
  if (!tree_.selected || tree_.selected->recordNumber.empty()) return;
  std::string error;
  // The tree is not rebuilt here. Only a failure is shown.
  editor().set_record_parent(tree_.selected->recordNumber, kNoParent, error);
  if (!error.empty()) view().ShowError(error);
}

void LinksLogic::AddLinks() {
  if (!tree_.selected || !files_ || !host_ || connectionLost()) return;
  session::LMcollection* c = host_->LocalCollection();
  if (!c || c->Count() == 0) {
    view().ShowError("Kolekcja jest pusta!");
    return;
  }
  const std::string question = "Kolekcja zawiera "_cp + std::to_string(c->Count()) + " rekordów.\r\r"_cp +
                               "Czy rzeczywiście dołączyć je do struktury?"_cp;
  if (!view().AskYesNo(question)) return;
  const std::string parent = tree_.selected->recordNumber;
  // A record never becomes its own parent or the parent of one of its ancestors: the new parent
  // and every record above it are refused as a server refusal would be.
  const std::set<std::string> above = ancestorsOf(parent);
  std::vector<int> ids;
  // Ids are collected before any parent changes, so the walk over the collection is finished
  // before any record is modified.
  for (int id = c->First(); id; id = c->Next(id)) ids.push_back(id);
  for (int id : ids) {
    const std::string record = files_->IdToRecordNumber(id);
    std::string error;
    // Example: with chain P, Q, R above the new parent P, a collection record Q gets "-" and is
    // reported as rejected like a server error.
    if (above.count(session::TrimBlanks(record)))
      error = "-";
    else
      editor().set_record_parent(record, parent, error);
    if (!error.empty()) view().ShowError("Rokord "_cp + std::to_string(id) + " został odrzucony"_cp);
  }
  // The tree is rebuilt from the new parent, not from root_.
  BuildTree(parent);
}

std::set<std::string> LinksLogic::ancestorsOf(const std::string& recordNumber) const {
  std::set<std::string> chain;
  if (session::TrimBlanks(recordNumber).empty()) return chain;
  std::string at = recordNumber;
  // The walk stops on a repeated record (a cycle), past kMaxLinkDepth, on a missing record, or on
  // an empty, right-aligned zero or all-blank parent field. Example: A's item 3 is "B" and B's is
  // "         0", giving {A, B}.
  while (chain.insert(session::TrimBlanks(at)).second && chain.size() <= kMaxLinkDepth) {
    session::ZuvaRecordPtr entry = files_->First(1, 1, at, 0);
    if (!entry) break;
    const std::string up = entry->item(3);
    if (up.empty() || up == "         0" || up == std::string(10, ' ')) break;
    at = up;
  }
  return chain;
}

void LinksLogic::Sort(const std::string& sortName) {
  if (!tree_.selected) return;
  TEdycja* edit = editor().EditClient();
  if (!edit) return;
  // Copied because BuildTree later clears the selection.
  const std::string n = tree_.selected->recordNumber;
  std::string error;
  {
    // The busy scope closes before any error box, so the cursor is off while the box is shown.
    Busy busy(view());
    edit->edit_request_sort(n, sortName, error);
  }
  if (!error.empty()) {
    view().ShowError(error);
    return;
  }
  BuildTree(n);
}

// ---- link commands ----

void LinksLogic::link_action(const std::string& command) {
  if (!files_) return;
  const LinkCommand c = ParseLinkCommand(command, LinkHost::LinksRecordView);
  // One box for a broken connection, and nothing opened on it.
  ErrorsOnce once(files_->Client());
  // Only commands that need the server are stopped by a broken connection. Labels or a program
  // still run.
  if (LinkNeedsServer(c.kind) && once.broken()) return;
  switch (c.kind) {
    case LinkKind::Picture: {
      view().ShowServerPicture(files_->Client(), c.arg1);
      return;
    }
    case LinkKind::Attachment: {
      // An attachment belongs to the current record, so none is fetched without one.
      if (tree_.current.empty()) return;
      const std::string file = TemporaryFolder(workingFolder_) + TemporaryFileName(c.arg2);
      if (!session::FetchBlob(files_->Client(), tree_.current, c.arg1, file)) return;
      view().ShowAttachment(file, session::UpperCp1250(c.arg2) == "JPG");
      return;
    }
    case LinkKind::Labels:
      for (const auto& [code, text] : c.labels) view().AddLabel(code, text);
      return;
    case LinkKind::Program:
      view().StartProgram(c.arg1, c.hasFolder ? c.arg2 : std::string());
      return;
    case LinkKind::ReaderService:
      if (view().ReaderService(*files_, command)) {
        // After a successful service, tabs are refreshed with an empty old id and the current
        // record's display id, then its lines are re-read.
        if (host_) host_->OdswiezZakladki("", tree_.current.empty() ? std::string() : display(tree_.current));
        ShowRecord(tree_.current);
      }
      return;
    case LinkKind::Report:
      RunReport(c.arg1, c.arg2);
      return;
    case LinkKind::Operation:
      RunOperation(c.arg1, c.arg2);
      return;
    case LinkKind::TabSwitch: {
      // The window closes before the tab switch, even when there is no host.
      view().Close();
      if (!host_) return;
      if (c.arg1 == "kolekcja") {
        // The local-collection picture of the record view: the record in the local tab.
        const int id = files_->RecordNumberToId(c.arg2);
        session::LMcollection* collection = host_->LocalCollection();
        host_->ActivateLocalTab();
        if (id >= 1 && collection && collection->Contains(id)) host_->ShowLocalAt(std::to_string(id), true);
        return;
      }
      std::string tab = c.arg1;
      // On a letter-typed server, arg1 is an index prefix replaced by that index's name. If
      // several indexes match, the last one wins.
      if (!Classic())
        for (const auto& index : files_->Indexes())
          if (index->Prefix() == c.arg1) tab = index->Name();
      host_->PokazWZakladce(tab, c.arg2);
      return;
    }
    default:
      return;
  }
}

void LinksLogic::menu_action(const std::string& command) {
  if (!files_) return;
  // Only report and operation commands act here. Any other kind is ignored.
  const LinkCommand c = ParseLinkCommand(command, LinkHost::LinksMenu);
  ErrorsOnce once(files_->Client());
  if (LinkNeedsServer(c.kind) && once.broken()) return;
  if (c.kind == LinkKind::Report) RunReport(c.arg1, c.arg2);
  else if (c.kind == LinkKind::Operation) RunOperation(c.arg1, c.arg2);
}

void LinksLogic::RunReport(const std::string& name, const std::string& values) {
  if (!files_) return;
  const session::zuva_report* report = nullptr;
  for (const auto& r : files_->Reports()) {
    // Only "TABELA" reports that have a parameter form qualify. The first one with that name is
    // used.
    if (r.lan == "TABELA" && !r.noParameterForm && r.nam == name) {
      report = &r;
      break;
    }
  }
  if (!report) return;
  // Remembered values are merged with the command's, and the form's result is remembered even if
  // the report later fails. An empty result means cancelled or already shown.
  reportValues_ = PolaczParametry(reportValues_, values);
  const std::string result = view().ReportParameters(report->nam, report->par, reportValues_);
  if (result.empty()) return;
  reportValues_ = result;
  const std::string resultFile = TemporaryFolder(workingFolder_) + "raport.tmp";
  bool ok = false;
  {
    Busy busy(view());
    // Behind the wait window, as every report waits: a server that stops answering can be left.
    ok = session::LongReportWithParameters(files_->Client(), report->id, result, resultFile);
  }
  // The links window runs table reports only: the result is a report file.
  if (ok) view().ShowReport(report->nam, resultFile);
  else view().ReportFailed(files_->Client());
}

void LinksLogic::RunOperation(const std::string& name, const std::string& values) {
  if (!files_) return;
  const session::zuva_programm* program = nullptr;
  for (const auto& p : files_->Programs()) {
    // Only programs with an empty opt qualify, matched by nam or cal.
    if (p.opt.empty() && (p.nam == name || p.cal == name)) {
      program = &p;
      break;
    }
  }
  if (!program) return;
  const session::zuva_programm chosen = *program;
  // A broken connection is said once, and the dialog is not shown (again) on it.
  ErrorsOnce once(files_->Client());
  const std::string start = files_->Client().ProgramParameters(chosen.id);
  if (once.broken()) return;
  // Non-empty text without "|" is treated as a server message, not as parameters.
  if (!start.empty() && start.find('|') == std::string::npos) {
    // Not starting values but the server's reason why not.
    view().ShowError(start);
    return;
  }
  std::string parameters = start + values;
  // The form reopens with the values as last edited until it is cancelled or the program returns
  // empty. An empty return counts as success and refreshes the tree around the current record.
  for (;;) {
    // The form and its actions are written where the program may write: the working folder.
    if (!view().ProgramParameters(*files_, chosen.nam, TemporaryFolder(workingFolder_), chosen.par, parameters, chosen.act))
      return;
    const std::string result = session::LongRunServerProgram(files_->Client(), chosen.id, parameters, "");
    if (result.empty()) {
      RefreshLinks(tree_.current.empty() ? std::string() : display(tree_.current));
      return;
    }
    if (once.broken()) return;
    view().ShowError(result);
  }
}

}  // namespace windows
