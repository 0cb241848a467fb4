/*
 * LinksLogic keeps the links tree of one record together with the selected node, the tree's root
 * record, the record shown below the tree and its view lines, and the identifier field; each
 * change is announced to its LinksView through TreeChanged, RecordChanged or NodeChanged.
 * ShowLinks must come first: it sets the files session, and almost every action returns early
 * without one, until Forget clears it. When no view is attached, a static LinksView supplying the
 * program's own dialogs stands in. Link commands from the record view and from the right-button
 * menu are parsed by ParseLinkCommand and sent to pictures, attachments, labels, programs, reader
 * services, table reports, server operations or host tabs.
 */
#include "windows/links_logic.h"

#include <QApplication>
#include <algorithm>
#include <exception>
#include <set>

#include "forms/external_programs.h"
#include "forms/param_dialog.h"
#include "forms/picture_viewer.h"
#include "forms/server_params.h"
#include "platform/codepage.h"
#include "platform/message_dialog.h"
#include "session/blob.h"
#include "session/coder.h"
#include "session/collection.h"
#include "session/message_boxes.h"
#include "session/record_id.h"
#include "session/run_program.h"
#include "session/text_utils.h"
#include "session/zuva_files.h"
#include "windows/edit_forms_setup.h"
#include "windows/entry_points.h"
#include "windows/labels.h"
#include "windows/link_commands.h"
#include "windows/record_editor.h"
#include "windows/record_ops.h"
#include "windows/settings_loader.h"
#include "windows/table_reports.h"

namespace windows {

namespace {

using platform::literals::operator""_cp;

// In a record's text, kEsc starts a command; the command ends at kSub, a carriage return or the
// next kEsc.
constexpr char kEsc = '\x1b';
constexpr char kSub = '\x1a';
// The show mode programs of "@" commands are started with.
constexpr int kShowMode = 5;

// Only spaces are trimmed; a string made only of spaces becomes empty.
std::string trimLeft(const std::string& text) {
  const std::size_t b = text.find_first_not_of(' ');
  return b == std::string::npos ? std::string() : text.substr(b);
}

std::string upper(const std::string& text) { return session::upper_converter().Convert(text); }

// The view's wait cursor for one scope.
class Busy {
 public:
  // The destructor also runs during exception unwinding, so the wait cursor is always restored
  // when the scope is left.
  explicit Busy(LinksView& view) : view_(view) { view_.Busy(true); }
  ~Busy() { view_.Busy(false); }
  Busy(const Busy&) = delete;
  Busy& operator=(const Busy&) = delete;

 private:
  LinksView& view_;
};

}  // namespace

// ---- the program's own boxes, cursor and dialogs ----

void LinksView::ShowError(const std::string& text) { session::ShowError(text); }
void LinksView::ShowMessage(const std::string& text) { platform::showPlainMessage(text); }
bool LinksView::AskYesNo(const std::string& question) {
  return session::AskYesNo(question) == session::ID_YES;
}
void LinksView::Busy(bool on) {
  if (on) QApplication::setOverrideCursor(Qt::WaitCursor);
  else QApplication::restoreOverrideCursor();
}
// This default writes the form through the one-argument ZapiszParametry and does not check whether
// the write succeeded.
std::string LinksView::ReportParameters(const std::string& caption, const std::string& formText,
                                        const std::string& values) {
  std::string result;
  forms::TOknoParametrow::instance().run_file(caption, ZapiszParametry(formText), result, values);
  return result;
}
bool LinksView::ProgramParameters(session::zuva_files& files, const std::string& caption,
                                  const std::string& folder, const std::string& formText,
                                  std::string& values, const std::string& actions) {
  forms::files_script_session scripts(files);
  return forms::run_server_form(caption, folder, formText, values, actions, scripts.WhileOpen());
}
// By default reader services are unavailable, so link_action's reader-service branch does nothing.
bool LinksView::ReaderService(session::zuva_files&, const std::string&) { return false; }

// ---- pure helpers ----

LinksAccessView LinksAccessOf(Dostep state, bool classic) {
  // Example: kLoggedInTyped with classic false gives a visible tool panel with enabled buttons,
  // Struktura hidden but enabled, an enabled Rekord menu, operations allowed and the sorts
  // rebuilt.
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
  // Reached only for a value that matches none of the cases; everything is left hidden, as in
  // search-only access.
  return v;
}

// Example: "\x1bBRAPORT X|a||b\x1a" yields one entry whose command is "RAPORT X|a", the part
// before "||", captioned "Zestawienie " plus the name quoted. Commands not starting with B or I,
// and actions other than RAPORT or OPERACJA, are skipped.
std::vector<LinksPopupEntry> PopupEntriesOf(const std::string& text) {
  std::vector<LinksPopupEntry> entries;
  std::size_t at = text.find(kEsc);
  while (at != std::string::npos) {
    // A command with no terminator runs to the end of the text.
    std::size_t end = text.find_first_of(std::string{kSub, '\r', kEsc}, at + 1);
    if (end == std::string::npos) end = text.size();
    const std::string command = text.substr(at + 1, end - at - 1);
    // The next search starts just after the current kEsc, so a command cut short by a following
    // kEsc does not hide that next command.
    at = text.find(kEsc, at + 1);
    if (command.empty() || (command[0] != 'B' && command[0] != 'I')) continue;
    std::string rest = command.substr(1);
    const std::string action = session::SplitOffTrim(rest, "||", "");  // up to "||", blanks kept
    std::string keyword, label;
    // rfind at position 0 is a prefix test: true only when the action starts with the keyword.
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

std::string LinksLogic::display(const std::string& recordNumber) const {
  // Without a session the record number is returned unchanged.
  return files_ ? files_->RecordNumberToDisplay(recordNumber) : recordNumber;
}

LinksView& LinksLogic::view() const {
  // Function-local static, built on first use and shared by every LinksLogic that has no view.
  static LinksView programs;  // the program's own boxes, cursor and dialogs, drawing nothing
  return view_ ? *view_ : programs;
}

bool LinksLogic::inCollection(const std::string& recordNumber) const {
  // Needs a host with a local collection, a session, a non-empty number and an id of at least 1;
  // any missing part means not in the collection.
  session::LMcollection* c = host_ ? host_->LocalCollection() : nullptr;
  const int id = files_ && !recordNumber.empty() ? files_->RecordNumberToId(recordNumber) : 0;
  return c && id >= 1 && c->Contains(id);
}

int LinksLogic::pictureOf(const std::string& recordNumber) const {
  return inCollection(recordNumber) ? kPictureInCollection : kPictureOutside;
}

std::vector<LinkNode*> LinksLogic::Nodes() const { return LinkNodesOf(roots_); }

std::vector<std::string> LinksLogic::SortNames() const {
  return files_ ? files_->ComponentSortOrders() : std::vector<std::string>{};
}

bool LinksLogic::ShowLinks(session::zuva_files& files, const std::string& recordNumber, const std::string& kind) {
  // files_ is set even when the call then fails, so SessionAlive is true from here on.
  files_ = &files;
  linksFormat_ = files.FormatIdOfType(kind);
  // A typed server with no format for this kind cannot show links: the message is shown, false is
  // returned and no tree is built.
  if (!Classic() && linksFormat_ == 0) {
    view().ShowMessage("Niedostępne dla tej wersji serwera"_cp);
    return false;
  }
  if (Classic()) {
    caption_ = "Schemat powiązań (rekord "_cp + session::TrimBlanks(recordNumber) + ")";
  } else {
    const session::zuva_format* f = files.FormatById(linksFormat_);
    caption_ = f ? f->nam : std::string();
    // The format name's first character is uppercased with the session's converter; the rest is
    // kept as it is.
    if (!caption_.empty()) caption_ = upper(caption_.substr(0, 1)) + caption_.substr(1);
  }
  BuildTree(recordNumber);
  return true;
}

void LinksLogic::BuildTree(const std::string& record) {
  // RefreshLinks passes root_, which is cleared a few lines below, so the number is copied first.
  const std::string recordNumber = record;  // may be one of the members cleared below
  Busy busy(view());
  // selected_ is reset before roots_ is cleared so it never points into freed nodes.
  selected_ = nullptr;
  roots_.clear();
  root_.clear();
  if (files_) {
    // A parent-chain node that names no record shows the first picture.
    LinksTree tree = BuildLinksTree(
        *files_, recordNumber, linksFormat_, treeFormat_,
        [this](const std::string& n, bool serverTree) {
          return serverTree || files_->RecordNumberToId(n) >= 1 ? pictureOf(n) : int(kPictureNone);
        },
        [this](const std::string& text) { view().ShowError(text); });
    roots_ = std::move(tree.roots);
    selected_ = tree.selected;
    root_ = std::move(tree.root);
  }
  // The identifier is set before TreeChanged because the view's syncTree copies it into the
  // identifier field.
  identifier_ = display(recordNumber);
  view().TreeChanged();
  ShowRecord(recordNumber);
}

std::vector<std::string> LinksLogic::ViewLines(const std::string& n) {
  std::vector<std::string> lines;
  if (!files_ || n.empty()) return lines;
  // The classic server uses format 1 and a typed one format 21; item 7 of the entry holds the
  // view's text lines.
  session::ZuvaRecordPtr entry = files_->First(Classic() ? 1 : 21, 1, n, files_->PresentationFormat());
  if (entry) session::SplitLines(lines, entry->item(7));
  // A record in the local collection gets an extra picture command carrying the same "kolekcja"
  // name that link_action's tab branch checks for.
  if (inCollection(n)) lines.push_back(std::string(1, kEsc) + "Bkolekcja|" + n + "||kolekcja.bmp");
  return lines;
}

void LinksLogic::ShowRecord(const std::string& n) {
  // current_ is set before the view hears RecordChanged, so attachment and reader commands apply
  // to this record.
  current_ = n;
  lines_ = ViewLines(n);
  view().RecordChanged();
}

void LinksLogic::RefreshLinks(const std::string& displayId) {
  // Nothing happens while the window is hidden or has no session.
  if (!files_ || !view().Visible()) return;
  const std::string n = files_->DisplayToRecordNumber(displayId);
  // The tree is rebuilt from its previous root, so a changed record deep in the tree keeps the
  // whole tree; the first node with that record number is then selected, and without one the
  // selection is what BuildTree chose.
  BuildTree(root_.empty() ? n : root_);
  for (LinkNode* node : Nodes()) {
    if (node->recordNumber != n) continue;
    selected_ = node;
    identifier_ = displayId;
    view().TreeChanged();
    ShowRecord(n);
    return;
  }
}

void LinksLogic::Forget() {
  // Every field is emptied before the view is told, so both redraws show an empty tree and an
  // empty record view.
  files_ = nullptr;
  selected_ = nullptr;
  roots_.clear();
  root_.clear();
  current_.clear();
  lines_.clear();
  identifier_.clear();
  view().TreeChanged();
  view().RecordChanged();
}

// ---- tree actions ----

void LinksLogic::Click(LinkNode* node) {
  if (!node) return;
  selected_ = node;
  identifier_ = display(node->recordNumber);
  ShowRecord(node->recordNumber);
}

void LinksLogic::DoubleClick(LinkNode* node) {
  // Needs a node with a record, a session and a host with a local collection; an id below 1 does
  // nothing.
  if (!node || !files_ || !host_) return;
  const int id = node->recordNumber.empty() ? 0 : files_->RecordNumberToId(node->recordNumber);
  session::LMcollection* c = host_->LocalCollection();
  if (id < 1 || !c) return;
  if (c->Contains(id)) {
    c->Remove(id);
    node->picture = kPictureOutside;
    const int first = c->First();
    // When the collection becomes empty, First gives 0 and the host is shown at an empty position.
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
  // The record view is rebuilt because its collection picture line depends on membership.
  ShowRecord(current_);
  host_->OdswiezPrzegladarki();
}

std::vector<LinksPopupEntry> LinksLogic::RightButton() {
  if (!selected_ || !files_) return {};
  // The record view is first made to show the selected node.
  Click(selected_);
  const std::string& n = selected_->recordNumber;
  if (n.empty()) return {};
  session::ZuvaRecordPtr entry = files_->First(Classic() ? 1 : 21, 1, n, files_->PresentationFormat());
  return entry ? PopupEntriesOf(entry->item(7)) : std::vector<LinksPopupEntry>{};
}

// Matching ignores case via the session's converter. The search is cyclic and starts after the
// selected node: with 5 nodes and the selected one at index 3, indexes 4, 0, 1, 2 and 3 are tried
// in that order. With nothing selected it starts at index 1; empty text matches the next node.
void LinksLogic::Search(const std::string& text) {
  const std::vector<LinkNode*> nodes = Nodes();
  if (nodes.empty()) return;
  std::size_t start = 0;
  for (std::size_t i = 0; i < nodes.size(); ++i)
    if (nodes[i] == selected_) start = i;
  const std::string wanted = upper(text);
  for (std::size_t k = 1; k <= nodes.size(); ++k) {
    LinkNode* node = nodes[(start + k) % nodes.size()];
    if (upper(node->caption).find(wanted) == std::string::npos) continue;
    selected_ = node;
    // The identifier here is the record number with leading spaces removed, not display()'s form.
    identifier_ = trimLeft(node->recordNumber);
    view().TreeChanged();
    ShowRecord(node->recordNumber);
    return;
  }
}

void LinksLogic::GoTo() {
  // The window closes only when the host reports that it went to the record.
  if (host_ && host_->IdzDoRekordu(identifier_)) view().Close();
}

void LinksLogic::OpenRecord() {
  // An empty identifier field opens nothing.
  if (identifier_.empty()) return;
  open_record_of_form(FormLetterOf(identifier_, Classic()), identifier_);
}

void LinksLogic::DeleteRecord() {
  if (!selected_ || selected_->recordNumber.empty()) return;
  const std::string n = selected_->recordNumber;
  // The record is deleted by its displayed number; when the deletion does not succeed the tree is
  // left untouched.
  if (!delete_record(display(n))) return;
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
  // selected_ was among the pruned nodes, so it is reset before the view redraws.
  prune(roots_);
  selected_ = nullptr;
  view().TreeChanged();
  bool left = false;
  for (LinkNode* node : Nodes()) left = left || !node->recordNumber.empty();
  // When only nodes without a record remain, the window closes.
  if (!left) view().Close();
}

void LinksLogic::AddRecord() {
  if (!selected_) return;
  std::string made;
  // An empty made means no record was created, and the tree stays unchanged.
  create_linked_record(selected_->recordNumber, made);
  if (made.empty()) return;
  auto node = std::make_unique<LinkNode>();
  node->recordNumber = made;
  node->caption = "Nowy rekord";
  node->picture = kPictureOutside;
  node->parent = selected_;
  // The new record is appended under the selected node with a placeholder caption, without
  // rebuilding the tree from the server.
  selected_->children.push_back(std::move(node));
  view().TreeChanged();
}

void LinksLogic::ShowOpenRecords() { show_open_records(); }

void LinksLogic::RemoveFromLinks() {
  if (!selected_ || selected_->recordNumber.empty()) return;
  std::string error;
  // The tree is not rebuilt, so the node stays where it was until the next refresh.
  set_record_parent(selected_->recordNumber, kNoParent, error);
  if (!error.empty()) view().ShowError(error);
}

void LinksLogic::AddLinks() {
  if (!selected_ || !files_ || !host_) return;
  session::LMcollection* c = host_->LocalCollection();
  if (!c || c->Count() == 0) {
    view().ShowError("Kolekcja jest pusta!");
    return;
  }
  const std::string question = "Kolekcja zawiera "_cp + std::to_string(c->Count()) + " rekordów.\r\r"_cp +
                               "Czy rzeczywiście dołączyć je do struktury?"_cp;
  if (!view().AskYesNo(question)) return;
  const std::string parent = selected_->recordNumber;
  // A record never becomes its own parent or the parent of one of its ancestors: the new parent
  // and every record above it are refused as a server refusal would be.
  const std::set<std::string> above = ancestorsOf(parent);
  std::vector<int> ids;
  // Ids are collected first, so the collection is not walked while parents are being changed on
  // the server.
  for (int id = c->First(); id; id = c->Next(id)) ids.push_back(id);
  for (int id : ids) {
    const std::string record = files_->IdToRecordNumber(id);
    std::string error;
    if (above.count(session::TrimBlanks(record)))
      error = "-";
    else
      set_record_parent(record, parent, error);
    // Example: with 3 records in the collection, one of them above the new parent, that one gets
    // an error of "-" and a rejection message while the other two are attached; the tree is then
    // rebuilt from the parent.
    if (!error.empty()) view().ShowError("Rokord "_cp + std::to_string(id) + " został odrzucony"_cp);
  }
  BuildTree(parent);
}

// The chain includes the record itself. The walk follows item 3 of each format-1 entry upward and
// stops at a missing entry, an empty, all-blank or "         0" parent, a record already in the
// chain, or once the chain exceeds kMaxLinkDepth.
std::set<std::string> LinksLogic::ancestorsOf(const std::string& recordNumber) const {
  std::set<std::string> chain;
  if (session::TrimBlanks(recordNumber).empty()) return chain;
  std::string at = recordNumber;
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
  if (!selected_) return;
  TEdycja* edit = edit_client();
  // Without an edit client no sort is requested and nothing is shown.
  if (!edit) return;
  const std::string n = selected_->recordNumber;
  std::string error;
  {
    // The wait cursor is scoped to the server request alone, so it is gone before any error box
    // appears.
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
  // The record view's commands are parsed for the record-view host, unlike menu_action's.
  const LinkCommand c = ParseLinkCommand(command, LinkHost::LinksRecordView);
  switch (c.kind) {
    case LinkKind::Picture: {
      ShowServerPicture(files_->Client(), c.arg1);
      return;
    }
    case LinkKind::Attachment: {
      // Attachments belong to the record shown below the tree; without one there is nothing to
      // fetch.
      if (current_.empty()) return;
      const std::string file = TemporaryFolder() + TemporaryFileName(c.arg2);
      if (!session::TBlobChange::instance().FetchBlob(files_->Client(), current_, c.arg1, file)) return;
      // The comparison is made after uppercasing, so "jpg" also opens in the picture viewer; every
      // other type goes to the program set for files.
      if (upper(c.arg2) == "JPG")
        forms::show_jpeg_file(file);
      else
        forms::open_with_program(file);
      return;
    }
    case LinkKind::Labels:
      for (const auto& [code, text] : c.labels) AddLabel(code, text);
      return;
    case LinkKind::Program:
      // The folder argument is passed only when the command carried one; otherwise it is empty.
      session::RunProgram(c.arg1, forms::quote_argument(Settings().programFolder),
                          c.hasFolder ? c.arg2 : std::string(), kShowMode);
      return;
    case LinkKind::ReaderService:
      // Only a successful reader command refreshes the host's tabs and this record's view.
      if (view().ReaderService(*files_, command)) {
        if (host_) host_->OdswiezZakladki("", current_.empty() ? std::string() : display(current_));
        ShowRecord(current_);
      }
      return;
    case LinkKind::Report:
      RunReport(c.arg1, c.arg2);
      return;
    case LinkKind::Operation:
      RunOperation(c.arg1, c.arg2);
      return;
    case LinkKind::TabSwitch: {
      // The window closes before the host is checked, so without a host the command only closes
      // it.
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
      // On a typed server, an index whose prefix matches the argument supplies the tab name; when
      // several match, the last one wins.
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
  const LinkCommand c = ParseLinkCommand(command, LinkHost::LinksMenu);
  // Only report and operation commands are acted on from the menu; every other kind is ignored.
  if (c.kind == LinkKind::Report) RunReport(c.arg1, c.arg2);
  else if (c.kind == LinkKind::Operation) RunOperation(c.arg1, c.arg2);
}

void LinksLogic::RunReport(const std::string& name, const std::string& values) {
  if (!files_) return;
  const session::zuva_report* report = nullptr;
  for (const auto& r : files_->Reports()) {
    // Only table reports that have a parameter form and whose name matches exactly are run.
    if (r.lan == "TABELA" && !r.noParameterForm && r.nam == name) {
      report = &r;
      break;
    }
  }
  if (!report) return;
  // reportValues_ outlives each run, so a form starts from the values last confirmed, merged with
  // the command's values.
  reportValues_ = PolaczParametry(reportValues_, values);
  const std::string result = view().ReportParameters(report->nam, report->par, reportValues_);
  // An empty result means the form was cancelled or could not be written.
  if (result.empty()) return;
  reportValues_ = result;
  // Every run writes to the same file in the temporary folder.
  const std::string resultFile = TemporaryFolder() + "raport.tmp";
  bool ok = false;
  {
    Busy busy(view());
    ok = files_->Client().ReportWithParameters(report->id, result, resultFile);
  }
  // The links window runs table reports only: the result is a report file.
  if (ok) PokazPlikZestawienia(report->nam, resultFile);
  else ReportRequestFailed(files_->Client());
}

void LinksLogic::RunOperation(const std::string& name, const std::string& values) {
  if (!files_) return;
  const session::zuva_programm* program = nullptr;
  for (const auto& p : files_->Programs()) {
    // Only programs with an empty opt field are eligible, matched by either nam or cal.
    if (p.opt.empty() && (p.nam == name || p.cal == name)) {
      program = &p;
      break;
    }
  }
  if (!program) return;
  const session::zuva_programm chosen = *program;
  const std::string start = files_->Client().ProgramParameters(chosen.id);
  if (!start.empty() && start.find('|') == std::string::npos) {
    // Not starting values but the server's (or the connection's) reason why not.
    view().ShowError(start);
    return;
  }
  // The command's values are appended to the server's starting values.
  std::string parameters = start + values;
  // The form is shown again after each failure, with the parameters as the form left them; the
  // loop ends when the form is cancelled or the server returns an empty result, which refreshes
  // the links.
  for (;;) {
    // The form and its actions are written where the program may write: the working folder.
    if (!view().ProgramParameters(*files_, chosen.nam, TemporaryFolder(), chosen.par, parameters, chosen.act))
      return;
    std::string result;
    files_->Client().RunServerProgram(chosen.id, parameters, "", result);
    if (result.empty()) {
      RefreshLinks(current_.empty() ? std::string() : display(current_));
      return;
    }
    view().ShowError(result);
  }
}

}  // namespace windows
