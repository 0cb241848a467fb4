/*
 * Builds, shows and edits a tree of linked records for one record of a session, in a single window
 * that lives for the whole run. LinksLogic owns the tree as LinkNode objects under roots_, plus
 * the selected node, the shown record and that record's view lines. It builds the tree in one of
 * two ways. When the server has a links format, it parses a tree text the server sends. Otherwise
 * it climbs the parent field to the top record and then descends through the child entries. Every
 * change reaches TOknoPowiazan only through the View callbacks, and the window mirrors the tree
 * into QTreeWidget items kept in items_. Each window action first goes through SessionAlive, which
 * drops the state once the session is no longer current. The free entry points at the end reach
 * both through the window's instance(); SetLinksMainWindow sets the host that collection and tab
 * actions need.
 */
#include "windows/links_window.h"
#include "platform/hourglass.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QLineEdit>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>
#include <set>

#include "forms/external_programs.h"
#include "forms/lm_browser.h"
#include "forms/param_dialog.h"
#include "forms/picture_viewer.h"
#include "forms/record_view.h"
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
#include "session/wait_window.h"
#include "session/zuva_files.h"
#include "windows/entry_points.h"
#include "windows/link_commands.h"
#include "windows/main_logic.h"
#include "windows/master_tcp.h"
#include "windows/record_editor.h"
#include "windows/record_ops.h"
#include "windows/settings_loader.h"
#include "windows/edit_forms_setup.h"
#include "windows/zakladki.h"

namespace windows {

namespace {

using platform::literals::operator""_cp;

// An escape character opens a command inside an entry's text; PopupEntriesOf ends it at a SUB, a
// CR or the next escape, and ViewLines writes the same form.
constexpr char kEsc = '\x1b';
constexpr char kSub = '\x1a';
// The show mode programs of "@" commands are started with.
constexpr int kShowMode = 5;
// Deeper trees than this are taken for a loop in the server's links.
constexpr std::size_t kMaxDepth = 500;

using Hourglass = platform::Hourglass;

// Only blanks are dropped, and only at the front; an empty or all-blank text gives an empty
// string.
std::string trimLeft(const std::string& text) {
  const std::size_t b = text.find_first_not_of(' ');
  return b == std::string::npos ? std::string() : text.substr(b);
}

// A node's description from an index entry's text: its first line, cut to 252 characters and
// "..." when longer than 255.
std::string description(const std::string& text) {
  std::string line = text.substr(0, text.find('\r'));
  // Example: a first line of 300 characters becomes its first 252 plus "...", 255 in all; a line
  // of exactly 255 stays as it is. A text with no CR is kept whole.
  if (line.size() > 255) line = line.substr(0, 252) + "...";
  return line;
}

// The folder of temporary files: the working folder, else the collection folder.
std::string upper(const std::string& text) { return session::upper_converter().Convert(text); }

// Wraps every UI action so that a std::exception thrown inside a Qt slot is shown as an error
// message instead of leaving the slot; other exception types are not caught.
template <typename Fn>
void guarded(Fn fn) {
  try {
    fn();
  } catch (const std::exception& e) {
    session::ShowError(e.what());
  }
}

// Pre-order walk: each node comes before its children, and children keep their order. Search
// cycles through nodes in this order.
void collect(LinkNode* node, std::vector<LinkNode*>& out) {
  out.push_back(node);
  for (auto& c : node->children) collect(c.get(), out);
}

}  // namespace

// ---- pure helpers ----

std::optional<LinksAccessView> LinksAccessOf(int state, bool classic) {
  // State 0 returns the default-constructed view, and state 1 shows the panel and the record menu
  // without enabling them; states 2 and 3 are identical full access. The structure menu is visible
  // only on a classic server. Any other state gives nullopt, which SetAccess takes as leaving
  // everything unchanged.
  LinksAccessView v;
  switch (state) {
    case 0:
      return v;
    case 1:
      v.toolPanel = true;
      v.structureVisible = classic;
      v.recordVisible = true;
      return v;
    case 2:
    case 3:
      v.toolPanel = true;
      v.buttonsEnabled = true;
      v.structureVisible = classic;
      v.structureEnabled = true;
      v.recordVisible = true;
      v.recordEnabled = true;
      v.operationAllowed = true;
      v.rebuildSorts = true;
      return v;
    default:
      return std::nullopt;
  }
}

std::vector<LinksPopupEntry> PopupEntriesOf(const std::string& text) {
  std::vector<LinksPopupEntry> entries;
  // Each escape is tried in turn; the next one is found before any skip, so a rejected command
  // never stops the scan.
  std::size_t at = text.find(kEsc);
  while (at != std::string::npos) {
    std::size_t end = text.find_first_of(std::string{kSub, '\r', kEsc}, at + 1);
    if (end == std::string::npos) end = text.size();
    const std::string command = text.substr(at + 1, end - at - 1);
    at = text.find(kEsc, at + 1);
    if (command.empty() || (command[0] != 'B' && command[0] != 'I')) continue;
    // The action is the command without its first letter, up to just before "||". Example:
    // "BRAPORT Sales|x||pic" gives the action "RAPORT Sales|x", the name "Sales" (cut at '|' and
    // trimmed) and the caption Zestawienie "Sales".
    const std::string action = command.substr(1, command.find("||") == std::string::npos
                                                      ? std::string::npos
                                                      : command.find("||") - 1);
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
    std::string name = action.substr(keyword.size());
    name = session::TrimBlanks(name.substr(0, name.find('|')));
    entries.push_back({label + "\"" + name + "\"", action});
  }
  return entries;
}

std::vector<std::pair<TreeLine, int>> ParseTreeText(const std::string& text) {
  std::vector<TreeLine> lines;
  std::size_t at = 0;
  // Splits at every CR or LF. The loop runs one step past the last separator so a final line with
  // no line end is still read.
  while (at <= text.size()) {
    std::size_t end = text.find_first_of("\r\n", at);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(at, end - at);
    at = end + 1;
    if (line.empty()) {
      // An empty piece at the very end means the text is used up; an empty piece anywhere else,
      // such as the LF of a CR LF pair or a blank line, is skipped.
      if (end == text.size()) break;
      continue;  // the LF of a CR LF pair
    }
    TreeLine t;
    const std::size_t bar = line.find('|');
    // Depth is the first bar's position plus one, so "|7|A" has depth 1 and " |8|B" depth 2. A
    // line with no bar has depth 0 and ends the reading below.
    t.depth = bar == std::string::npos ? 0 : int(bar) + 1;
    if (bar != std::string::npos) {
      const std::size_t second = line.find('|', bar + 1);
      // Without a second bar, the identifier runs to the line's end and the caption stays empty.
      t.identifier = line.substr(bar + 1, second == std::string::npos ? std::string::npos : second - bar - 1);
      if (second != std::string::npos) t.caption = line.substr(second + 1);
    }
    lines.push_back(std::move(t));
  }
  // Each line of depth d + 1 goes under the line before it; the first line that fits neither the
  // depth being read nor one level below the last node ends the reading.
  std::vector<std::pair<TreeLine, int>> out;
  std::vector<int> open;  // the last node of each depth from 1
  for (TreeLine& t : lines) {
    // Example: depths 1, 2, 2, 3, 1 give parents -1, 0, 0, 2, -1, so a later depth 1 starts
    // another root. Depths 1 then 3 stop at the 3, because a line may go at most one level below
    // the last node.
    if (t.depth < 1 || t.depth > int(open.size()) + 1) break;
    if (out.empty() && t.depth != 1) break;
    // Cuts the open list back to the new line's parent level, so the last node at depth d - 1
    // becomes the parent.
    open.resize(t.depth - 1);
    const int parent = open.empty() ? -1 : open.back();
    out.emplace_back(std::move(t), parent);
    // A parent's index is always smaller than its child's, which buildFromServerTree relies on
    // when it reads made[parent].
    open.push_back(int(out.size()) - 1);
  }
  return out;
}

// ---- LinksLogic ----

bool LinksLogic::Classic() const { return files_ && files_->Kind() == session::DatabaseKind::Zuva1; }

// With no session the number is returned unchanged.
std::string LinksLogic::display(const std::string& recordNumber) const {
  return files_ ? files_->RecordNumberToDisplay(recordNumber) : recordNumber;
}

void LinksLogic::treeChanged() {
  // Each callback is optional; an unset one does nothing, and an unset visible counts as visible.
  if (view_.treeChanged) view_.treeChanged();
}
void LinksLogic::recordChanged() {
  if (view_.recordChanged) view_.recordChanged();
}
void LinksLogic::close() {
  if (view_.close) view_.close();
}
bool LinksLogic::visible() const { return view_.visible ? view_.visible() : true; }

bool LinksLogic::inCollection(const std::string& recordNumber) const {
  session::LMcollection* c = host_ ? host_->LocalCollection() : nullptr;
  const int id = files_ && !recordNumber.empty() ? files_->RecordNumberToId(recordNumber) : 0;
  // True only with a host that has a local collection, a session, and a non-empty number that maps
  // to an id of at least 1 held in that collection.
  return c && id >= 1 && c->Contains(id);
}

int LinksLogic::pictureOf(const std::string& recordNumber) const {
  return inCollection(recordNumber) ? kPictureInCollection : kPictureOutside;
}

std::vector<LinkNode*> LinksLogic::Nodes() const {
  std::vector<LinkNode*> out;
  for (const auto& r : roots_) collect(r.get(), out);
  return out;
}

std::vector<std::string> LinksLogic::SortNames() const {
  return files_ ? files_->ComponentSortOrders() : std::vector<std::string>{};
}

bool LinksLogic::ShowLinks(session::zuva_files& files, const std::string& recordNumber, const std::string& kind) {
  // Set before Classic() is asked, because Classic() reads files_. On the refusal below, the
  // session is kept but the tree is not touched.
  files_ = &files;
  linksFormat_ = files.FormatIdOfType(kind);
  if (!Classic() && linksFormat_ == 0) {
    platform::showPlainMessage("Niedostępne dla tej wersji serwera"_cp);
    return false;
  }
  if (Classic()) {
    caption_ = "Schemat powiązań (rekord "_cp + session::TrimBlanks(recordNumber) + ")";
  } else {
    const session::zuva_format* f = files.FormatById(linksFormat_);
    caption_ = f ? f->nam : std::string();
    // Only the first character is upper-cased, through the session's upper converter.
    if (!caption_.empty()) caption_ = upper(caption_.substr(0, 1)) + caption_.substr(1);
  }
  BuildTree(recordNumber);
  return true;
}

void LinksLogic::BuildTree(const std::string& record) {
  const std::string recordNumber = record;  // may be one of the members cleared below
  Hourglass hourglass;
  // Cleared before building, so a build that stops on an error leaves an empty tree, still
  // announced and followed by ShowRecord.
  selected_ = nullptr;
  roots_.clear();
  root_.clear();
  // Kept so that addChildren can select the start record wherever it appears below the top record.
  buildFor_ = recordNumber;
  if (files_) {
    if (linksFormat_ != 0)
      buildFromServerTree(recordNumber);
    else
      buildParentChain(recordNumber);
  }
  identifier_ = display(recordNumber);
  treeChanged();
  ShowRecord(recordNumber);
}

void LinksLogic::buildFromServerTree(const std::string& r) {
  // The whole tree comes from item 7 of one entry. Without it, an inconsistency is reported and
  // the tree stays empty.
  session::ZuvaRecordPtr entry = files_->First(Classic() ? 1 : 21, 1, r, linksFormat_);
  if (!entry) {
    session::ShowError("Wykryto niespójność bazy"_cp);
    return;
  }
  std::vector<LinkNode*> made;
  for (auto& [line, parent] : ParseTreeText(entry->item(7))) {
    auto node = std::make_unique<LinkNode>();
    node->recordNumber = files_->DisplayToRecordNumber(line.identifier);
    node->caption = line.caption;
    node->picture = pictureOf(node->recordNumber);
    LinkNode* raw = node.get();
    if (parent < 0) {
      roots_.push_back(std::move(node));
    } else {
      // made[parent] is already filled, because ParseTreeText lists every parent before its
      // children.
      raw->parent = made[parent];
      made[parent]->children.push_back(std::move(node));
    }
    made.push_back(raw);
    // The first node whose number matches the start record exactly (not trimmed) becomes the
    // selection.
    if (!selected_ && raw->recordNumber == r) selected_ = raw;
  }
  // The first parsed node is the top record that RefreshLinks rebuilds from.
  if (!made.empty()) root_ = made.front()->recordNumber;
}

void LinksLogic::buildParentChain(const std::string& r) {
  // Up the parent field to the top record; a chain that comes back on itself is a damaged base.
  std::string root = r;
  // Numbers are compared trimmed, so the same record written with other padding still counts as
  // seen.
  std::set<std::string> seen{session::TrimBlanks(root)};
  for (;;) {
    session::ZuvaRecordPtr entry = files_->First(1, 1, root, 0);
    if (!entry) {
      session::ShowError("Wykryto niespójność bazy"_cp);
      return;
    }
    const std::string up = entry->item(3);
    // An empty parent field, ten blanks, or nine blanks followed by 0 ends the climb at the
    // current record.
    if (up.empty() || up == "         0" || up == std::string(10, ' ')) break;
    if (!seen.insert(session::TrimBlanks(up)).second) {
      session::ShowError("Wykryto niespójność bazy"_cp);
      return;
    }
    root = up;
  }
  root_ = root;
  // The top record is read a second time with treeFormat_ to get its caption text.
  session::ZuvaRecordPtr entry = files_->First(1, 1, root, treeFormat_);
  if (!entry) {
    session::ShowError("Wykryto niespójność bazy"_cp);
    return;
  }
  auto node = std::make_unique<LinkNode>();
  node->recordNumber = root;
  node->caption = description(entry->item(7));
  // A number with no id of at least 1 leaves the picture at LinkNode's default.
  if (files_->RecordNumberToId(root) >= 1) node->picture = pictureOf(root);
  LinkNode* raw = node.get();
  roots_.push_back(std::move(node));
  if (root == r) selected_ = raw;
  // The path holds the trimmed numbers from the top down to the node being expanded, which is how
  // addChildren spots loops.
  std::vector<std::string> path{session::TrimBlanks(root)};
  addChildren(raw, path);
}

void LinksLogic::addChildren(LinkNode* node, std::vector<std::string>& path) {
  // The path size limits depth: a node whose path holds more than kMaxDepth numbers gets no
  // children listed.
  if (path.size() > kMaxDepth) return;
  // A reference into the node, which stays in place while unique_ptrs are added to its children.
  const std::string& n = node->recordNumber;
  // Child entries are walked with First and then Next on the same number and format, one entry per
  // child.
  session::ZuvaRecordPtr entry = files_->First(1, 2, n, treeFormat_);
  while (entry) {
    const std::string child = entry->item(2);
    const std::string trimmed = session::TrimBlanks(child);
    // A record that is its own ancestor would never end; it is shown once, without its subtree.
    const bool loop = std::find(path.begin(), path.end(), trimmed) != path.end();
    auto c = std::make_unique<LinkNode>();
    c->recordNumber = child;
    c->caption = description(entry->item(7));
    if (files_->RecordNumberToId(child) >= 1) c->picture = pictureOf(child);
    c->parent = node;
    LinkNode* raw = c.get();
    node->children.push_back(std::move(c));
    // When the top record itself is the start record, it was already selected and keeps the
    // selection; otherwise the first match in depth-first order wins.
    if (!selected_ && child == buildFor_) selected_ = raw;
    if (!loop) {
      // The push and pop around the recursion keep the path equal to the current chain of
      // ancestors.
      path.push_back(trimmed);
      addChildren(raw, path);
      path.pop_back();
    }
    entry = files_->Next(2, entry.get(), n, treeFormat_);
  }
}

std::vector<std::string> LinksLogic::ViewLines(const std::string& n) {
  std::vector<std::string> lines;
  // No session or no number gives no lines, and the record view is drawn empty.
  if (!files_ || n.empty()) return lines;
  session::ZuvaRecordPtr entry = files_->First(Classic() ? 1 : 21, 1, n, files_->PresentationFormat());
  if (entry) session::SplitLines(lines, entry->item(7));
  // A record held in the local collection gets one extra command line in the escape form, carrying
  // its number and a picture file.
  if (inCollection(n)) lines.push_back(std::string(1, kEsc) + "Bkolekcja|" + n + "||kolekcja.bmp");
  return lines;
}

void LinksLogic::ShowRecord(const std::string& n) {
  // Set before the lines are fetched. link_action and the refresh after a double click read this
  // as the record on show.
  current_ = n;
  lines_ = ViewLines(n);
  recordChanged();
}

void LinksLogic::RefreshLinks(const std::string& displayId) {
  // Does nothing while the window is hidden, so refreshes from elsewhere cost no server calls
  // then.
  if (!files_ || !visible()) return;
  const std::string n = files_->DisplayToRecordNumber(displayId);
  // Rebuilds the whole structure from its top record when one is known. root_ is read here and
  // then cleared inside BuildTree, which is why BuildTree copies its argument first.
  BuildTree(root_.empty() ? n : root_);
  // The first node in pre-order with that number becomes the selection. If none matches, the
  // selection and identifier that BuildTree chose stay.
  for (LinkNode* node : Nodes()) {
    if (node->recordNumber != n) continue;
    selected_ = node;
    identifier_ = displayId;
    treeChanged();
    ShowRecord(n);
    return;
  }
}

void LinksLogic::Forget() {
  // Drops the session and all tree state, then announces both changes so the window shows nothing.
  files_ = nullptr;
  selected_ = nullptr;
  roots_.clear();
  root_.clear();
  current_.clear();
  lines_.clear();
  identifier_.clear();
  treeChanged();
  recordChanged();
}

// ---- tree actions ----

void LinksLogic::Click(LinkNode* node) {
  // A null node is ignored. The identifier takes the display form of the node's number.
  if (!node) return;
  selected_ = node;
  identifier_ = display(node->recordNumber);
  ShowRecord(node->recordNumber);
}

void LinksLogic::DoubleClick(LinkNode* node) {
  if (!node || !files_ || !host_) return;
  // Toggles the record's membership in the local collection; nodes without an id of at least 1, or
  // with no collection, are left alone.
  const int id = node->recordNumber.empty() ? 0 : files_->RecordNumberToId(node->recordNumber);
  session::LMcollection* c = host_->LocalCollection();
  if (id < 1 || !c) return;
  if (c->Contains(id)) {
    c->Remove(id);
    node->picture = kPictureOutside;
    const int first = c->First();
    // After a removal, the local tab moves to the first remaining id, or to an empty key when the
    // collection is now empty.
    host_->ShowLocalAt(first ? std::to_string(first) : std::string(), false);
  } else {
    c->Add(id);
    node->picture = kPictureInCollection;
    host_->ShowLocalAt(std::to_string(id), false);
  }
  // The picture shows what the file really holds, and a failure is reported once.
  node->picture = c->Contains(id) ? kPictureInCollection : kPictureOutside;
  session::ReportCollectionError(c);
  if (view_.nodeChanged) view_.nodeChanged(node);
  // The record is drawn again, because its collection line may have appeared or gone.
  ShowRecord(current_);
  host_->OdswiezPrzegladarki();
}

std::vector<LinksPopupEntry> LinksLogic::RightButton() {
  if (!selected_ || !files_) return {};
  // Selects the node again so the record view matches the record whose menu is built.
  Click(selected_);
  const std::string& n = selected_->recordNumber;
  if (n.empty()) return {};
  session::ZuvaRecordPtr entry = files_->First(Classic() ? 1 : 21, 1, n, files_->PresentationFormat());
  // Menu entries come from the commands in the record's presentation entry; a record without that
  // entry gives none.
  return entry ? PopupEntriesOf(entry->item(7)) : std::vector<LinksPopupEntry>{};
}

void LinksLogic::Search(const std::string& text) {
  const std::vector<LinkNode*> nodes = Nodes();
  if (nodes.empty()) return;
  std::size_t start = 0;
  // Without a selection the start stays at 0, so the search begins at the second node and checks
  // the first one last.
  for (std::size_t i = 0; i < nodes.size(); ++i)
    if (nodes[i] == selected_) start = i;
  const std::string wanted = upper(text);
  // Example: with 5 nodes and the selection at index 3, the order is 4, 0, 1, 2, 3. The match is
  // case-insensitive through the upper converter. An empty text matches the very next node.
  for (std::size_t k = 1; k <= nodes.size(); ++k) {
    LinkNode* node = nodes[(start + k) % nodes.size()];
    if (upper(node->caption).find(wanted) == std::string::npos) continue;
    selected_ = node;
    // Unlike Click, the identifier here is the number with its leading blanks removed, not the
    // display form.
    identifier_ = trimLeft(node->recordNumber);
    treeChanged();
    ShowRecord(node->recordNumber);
    return;
  }
}

void LinksLogic::GoTo() {
  // The window closes only when the host has found the record.
  if (host_ && host_->IdzDoRekordu(identifier_)) close();
}

void LinksLogic::OpenRecord() {
  if (identifier_.empty()) return;
  // The form letter comes from the identifier field, which the window fills from Edit1 just before
  // the call.
  open_record_of_form(FormLetterOf(identifier_, Classic()), identifier_);
}

void LinksLogic::DeleteRecord() {
  if (!selected_ || selected_->recordNumber.empty()) return;
  // A copy, because the selected node can be destroyed during the pruning below.
  const std::string n = selected_->recordNumber;
  // Nothing changes in the tree unless delete_record reports success.
  if (!delete_record(display(n))) return;
  // Every node of that record goes, with what hangs under it.
  std::function<void(std::vector<std::unique_ptr<LinkNode>>&)> prune =
      [&](std::vector<std::unique_ptr<LinkNode>>& list) {
        for (auto it = list.begin(); it != list.end();) {
          if ((*it)->recordNumber == n) {
            // Erasing a node also frees its whole subtree. A match among the roots empties that
            // root's branch too.
            it = list.erase(it);
          } else {
            prune((*it)->children);
            ++it;
          }
        }
      };
  prune(roots_);
  selected_ = nullptr;
  treeChanged();
  bool left = false;
  // The window closes when no node with a number is left, and also when no node at all is left.
  for (LinkNode* node : Nodes()) left = left || !node->recordNumber.empty();
  if (!left) close();
}

void LinksLogic::AddRecord() {
  if (!selected_) return;
  std::string made;
  // An empty result means no record was made, and the tree stays as it is.
  create_linked_record(selected_->recordNumber, made);
  if (made.empty()) return;
  auto node = std::make_unique<LinkNode>();
  node->recordNumber = made;
  // The new node is added locally with a fixed caption and the outside picture, without reading it
  // back from the server.
  node->caption = "Nowy rekord";
  node->picture = kPictureOutside;
  node->parent = selected_;
  selected_->children.push_back(std::move(node));
  treeChanged();
}

void LinksLogic::ShowOpenRecords() { show_open_records(); }

void LinksLogic::RemoveFromLinks() {
  if (!selected_ || selected_->recordNumber.empty()) return;
  std::string error;
  // Detaches the record from its parent on the server. The shown tree is not rebuilt here.
  set_record_parent(selected_->recordNumber, kNoParent, error);
  if (!error.empty()) session::ShowError(error);
}

void LinksLogic::AddLinks() {
  if (!selected_ || !files_ || !host_) return;
  session::LMcollection* c = host_->LocalCollection();
  // An empty or missing collection is refused before any question is asked.
  if (!c || c->Count() == 0) {
    session::ShowError("Kolekcja jest pusta!");
    return;
  }
  const std::string question = "Kolekcja zawiera "_cp + std::to_string(c->Count()) + " rekordów.\r\r"_cp +
                               "Czy rzeczywiście dołączyć je do struktury?"_cp;
  if (session::AskYesNo(question) != session::ID_YES) return;
  const std::string parent = selected_->recordNumber;
  // A record never becomes its own parent or the parent of one of its ancestors: the new parent
  // and every record above it are refused as a server refusal would be.
  const std::set<std::string> above = ancestorsOf(parent);
  std::vector<int> ids;
  // The ids are collected first and then handled one by one. Each refused record is reported
  // separately, by its id.
  for (int id = c->First(); id; id = c->Next(id)) ids.push_back(id);
  for (int id : ids) {
    const std::string record = files_->IdToRecordNumber(id);
    std::string error;
    if (above.count(session::TrimBlanks(record)))
      error = "-";
    else
      set_record_parent(record, parent, error);
    if (!error.empty()) session::ShowError("Rokord "_cp + std::to_string(id) + " został odrzucony"_cp);
  }
  // Rebuilt around the new parent, so the attached records appear under it.
  BuildTree(parent);
}

std::set<std::string> LinksLogic::ancestorsOf(const std::string& recordNumber) const {
  std::set<std::string> chain;
  // A blank number has no chain and gives an empty set.
  if (session::TrimBlanks(recordNumber).empty()) return chain;
  std::string at = recordNumber;
  // Collects the record and each record above it, trimmed. It stops at the top, at a missing
  // entry, at a number already held, or after kMaxDepth + 1 numbers.
  while (chain.insert(session::TrimBlanks(at)).second && chain.size() <= kMaxDepth) {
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
  TEdycja* edit = CurrentEditClient();
  // Sorting needs an open edit client; without one, nothing happens.
  if (!edit) return;
  const std::string n = selected_->recordNumber;
  std::string error;
  {
    Hourglass hourglass;
    // The hourglass is scoped so it ends before any error message is shown.
    edit->edit_request_sort(n, sortName, error);
  }
  if (!error.empty()) {
    session::ShowError(error);
    return;
  }
  // Rebuilt around the sorted record so its new order of components shows.
  BuildTree(n);
}

// ---- link commands ----

void LinksLogic::link_action(const std::string& command) {
  if (!files_) return;
  // Parsed as a command clicked in the record view. Kinds not handled below do nothing.
  const LinkCommand c = ParseLinkCommand(command, LinkHost::LinksRecordView);
  switch (c.kind) {
    case LinkKind::Picture: {
      ShowServerPicture(files_->Client(), c.arg1);
      return;
    }
    case LinkKind::Attachment: {
      if (current_.empty()) return;
      // An attachment is fetched into the temporary folder. A JPG is shown in the picture viewer,
      // and any other file is opened with an external program.
      const std::string file = TemporaryFolder() + TemporaryFileName(c.arg2);
      if (!session::TBlobChange::instance().FetchBlob(files_->Client(), current_, c.arg1, file)) return;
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
      session::RunProgram(c.arg1, forms::quote_argument(Settings().programFolder),
                          c.hasFolder ? c.arg2 : std::string(), kShowMode);
      return;
    case LinkKind::ReaderService:
      // After the dialog reports a change, the tabs are refreshed with the current record's
      // display number, and the record is drawn again.
      if (reader_action_dialog(*files_, command)) {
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
      // The window closes first, whatever the tab switch then does.
      close();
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
      // On a non-classic server the argument is an index prefix replaced by that index's name;
      // when several indexes match, the last one wins. An unknown prefix is passed on as it is.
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
  // Only reports and operations can come from the popup menu; every other kind is ignored.
  const LinkCommand c = ParseLinkCommand(command, LinkHost::LinksMenu);
  if (c.kind == LinkKind::Report) RunReport(c.arg1, c.arg2);
  else if (c.kind == LinkKind::Operation) RunOperation(c.arg1, c.arg2);
}

void LinksLogic::RunReport(const std::string& name, const std::string& values) {
  if (!files_) return;
  const session::zuva_report* report = nullptr;
  for (const auto& r : files_->Reports()) {
    // Only table reports that have a parameter form are found; the first one with the name is
    // used.
    if (r.lan == "TABELA" && !r.noParameterForm && r.nam == name) {
      report = &r;
      break;
    }
  }
  if (!report) return;
  // reportValues_ keeps the last accepted values from one run to the next, merged with those
  // carried by the command.
  reportValues_ = PolaczParametry(reportValues_, values);
  const std::string formFile = ZapiszParametry(report->par);
  std::string result;
  forms::TOknoParametrow::instance().run_file(report->nam, formFile, result, reportValues_);
  // An empty result means the parameter form was cancelled, and nothing is run.
  if (result.empty()) return;
  reportValues_ = result;
  // One fixed file name, written over on each run.
  const std::string resultFile = TemporaryFolder() + "raport.tmp";
  bool ok = false;
  {
    Hourglass hourglass;
    ok = files_->Client().ReportWithParameters(report->id, result, resultFile);
  }
  // A table report: the report runner shows it in the table preview.
  if (ok) PokazWynikZestawienia(*report, resultFile);
}

void LinksLogic::RunOperation(const std::string& name, const std::string& values) {
  if (!files_) return;
  const session::zuva_programm* program = nullptr;
  for (const auto& p : files_->Programs()) {
    // Only programs with an empty opt field qualify. The name may match either nam or cal, and the
    // first match wins.
    if (p.opt.empty() && (p.nam == name || p.cal == name)) {
      program = &p;
      break;
    }
  }
  if (!program) return;
  const session::zuva_programm chosen = *program;
  const std::string start = files_->Client().ProgramParameters(chosen.id);
  // A non-empty answer with no '|' in it is taken as an error text.
  if (!start.empty() && start.find('|') == std::string::npos) {
    // Not starting values but the server's (or the connection's) reason why not.
    session::ShowError(start);
    return;
  }
  std::string parameters = start + values;
  // The form is offered again after each failure until the server returns an empty result, meaning
  // success, or the form is cancelled.
  for (;;) {
    // The form and its actions are written where the program may write: the working folder.
    if (!forms::run_server_form(chosen.nam, TemporaryFolder(), chosen.par, parameters, chosen.act)) return;
    std::string result;
    files_->Client().RunServerProgram(chosen.id, parameters, "", result);
    if (result.empty()) {
      // On success the whole structure is rebuilt around the current record.
      RefreshLinks(current_.empty() ? std::string() : display(current_));
      return;
    }
    session::ShowError(result);
  }
}

// ---- menu entries ----

SortItem::SortItem(const std::string& name, QObject* parent)
    : QAction(platform::toQt(name), parent), sortName(name) {
  // The sort name is kept in the action, so its triggered slot can hand it to LinksLogic::Sort.
  setObjectName("SortItem");
}

TMyItem::TMyItem(const std::string& caption, std::string cmd, QObject* parent)
    : QAction(platform::toQt(caption), parent), command(std::move(cmd)) {
  // The command is kept in the action for menu_action when the entry is chosen.
  setObjectName("TMyItem");
}

// ---- the window ----

namespace {

// The main window's tab layer as the links window's host.
class TabsLinksHost : public LinksMainHost {
 public:
  // With no tabs set, every call does nothing and returns null, false or 0.
  Zakladki* tabs = nullptr;
  session::LMcollection* LocalCollection() override { return tabs ? tabs->LocalCollection() : nullptr; }
  void ShowLocalAt(const std::string& key, bool select) override {
    if (tabs) tabs->ShowLocalAt(key, select);
  }
  void ActivateLocalTab() override {
    if (tabs) tabs->ActivateLocalTab();
  }
  void OdswiezPrzegladarki() override {
    if (tabs) tabs->OdswiezPrzegladarki();
  }
  void OdswiezZakladki(const std::string& oldId, const std::string& newId) override {
    if (tabs) tabs->OdswiezZakladki(oldId, newId);
  }
  bool IdzDoRekordu(const std::string& id) override { return tabs && tabs->IdzDoRekordu(id); }
  void PokazWZakladce(const std::string& caption, const std::string& key) override {
    if (tabs) tabs->PokazWZakladce(caption, key);
  }
  // The pixel height of a cell in the first built sheet of kind 1 that has a browser. It is 0
  // otherwise, and ShowLinks then leaves the record view's height alone.
  int LocalCellHeight() override {
    if (!tabs) return 0;
    for (my_sheet* s : tabs->Sheets())
      if (s->kind() == 1 && s->built() && s->browser()) return s->browser()->cellPixelHeight();
    return 0;
  }
};

TabsLinksHost& tabsHost() {
  // One host shared by the window and the entry points; SetLinksMainWindow fills in its tabs.
  static TabsLinksHost host;
  return host;
}

QPushButton* button(QWidget* parent, QLayout* layout, const char* name, const std::string& text,
                    const std::string& hint = {}) {
  auto* b = new QPushButton(platform::toQt(text), parent);
  b->setObjectName(name);
  if (!hint.empty()) b->setToolTip(platform::toQt(hint));
  layout->addWidget(b);
  return b;
}

// Read from the program folder on every call. A missing or unreadable file gives an empty icon.
QIcon nodeIcon(const char* file) {
  const QPixmap pixmap(platform::toQt(Settings().programFolder) + QString::fromLatin1(file));
  return pixmap.isNull() ? QIcon() : QIcon(pixmap);
}

}  // namespace

TOknoPowiazan& TOknoPowiazan::instance() {
  static TOknoPowiazan* window = new TOknoPowiazan;  // made once, kept for the whole run
  return *window;
}

TOknoPowiazan::TOknoPowiazan() : QMainWindow(nullptr) {
  setObjectName("TOknoPowiazan");
  setWindowTitle(platform::toQt("Schemat powiązań"_cp));
  resize(640, 600);

  auto* centre = new QWidget(this);
  auto* column = new QVBoxLayout(centre);
  auto* top = new QHBoxLayout;
  Edit1 = new QLineEdit(centre);
  Edit1->setObjectName("Edit1");
  top->addWidget(Edit1);
  IdzButton = button(centre, top, "IdzButton", "Idź do"_cp, "Wyszukaj podany rekord");
  Edit2 = new QLineEdit(centre);
  Edit2->setObjectName("Edit2");
  top->addWidget(Edit2);
  SzukajButton = button(centre, top, "SzukajButton", "Wyszukaj", "Wyszukaj tekst w powiązaniach"_cp);
  column->addLayout(top);

  ToolPanel = new QWidget(centre);
  ToolPanel->setObjectName("ToolPanel");
  auto* tools = new QHBoxLayout(ToolPanel);
  tools->setContentsMargins(0, 0, 0, 0);
  OtworzButton = button(ToolPanel, tools, "OtworzButton", "Otwórz rekord"_cp);
  UsunButton = button(ToolPanel, tools, "UsunButton", "Usuń rekord"_cp);
  PokazButton = button(ToolPanel, tools, "PokazButton", "Pokaż otwarte rekordy"_cp);
  DodajButton = button(ToolPanel, tools, "DodajButton", "Dodaj rekord");
  tools->addStretch(1);
  column->addWidget(ToolPanel);

  TreeView1 = new QTreeWidget(centre);
  TreeView1->setObjectName("TreeView1");
  TreeView1->setHeaderHidden(true);
  // Filters the viewport, because right-button releases arrive there rather than at the tree
  // widget.
  TreeView1->viewport()->installEventFilter(this);
  column->addWidget(TreeView1, 1);
  ScrollBox1 = new QScrollArea(centre);
  ScrollBox1->setObjectName("ScrollBox1");
  ScrollBox1->setWidgetResizable(false);
  // Filtered so that a change in width redraws the record view.
  ScrollBox1->installEventFilter(this);
  column->addWidget(ScrollBox1);
  setCentralWidget(centre);

  RekordMenu = menuBar()->addMenu(platform::toQt("&Rekord"));
  RekordMenu->setObjectName("RekordMenu");
  Otworz1 = RekordMenu->addAction(platform::toQt("&Otwórz"_cp));
  Otworz1->setObjectName("Otworz1");
  Dodaj1 = RekordMenu->addAction("&Dodaj");
  Dodaj1->setObjectName("Dodaj1");
  Usun1 = RekordMenu->addAction(platform::toQt("&Usuń"_cp));
  Usun1->setObjectName("Usun1");
  StrukturaMenu = menuBar()->addMenu("&Struktura");
  StrukturaMenu->setObjectName("StrukturaMenu");
  DodajPowiazania1 = StrukturaMenu->addAction(platform::toQt("Dodaj powiązania"_cp));
  DodajPowiazania1->setObjectName("DodajPowiazania1");
  UsunZPowiazan1 = StrukturaMenu->addAction(platform::toQt("Usuń z powiązań"_cp));
  UsunZPowiazan1->setObjectName("UsunZPowiazan1");
  SortujMenu = StrukturaMenu->addMenu(platform::toQt("Sortuj składniki"_cp));
  SortujMenu->setObjectName("SortujMenu");
  OperacjaMenu = menuBar()->addMenu("Operacja");
  OperacjaMenu->setObjectName("OperacjaMenu");
  PopupMenu1 = new QMenu(this);
  PopupMenu1->setObjectName("PopupMenu1");

  LinksLogic::View view;
  // The logic reaches the window only through these callbacks. nodeChanged updates one icon
  // without rebuilding the tree.
  view.treeChanged = [this] { syncTree(); };
  view.nodeChanged = [this](LinkNode* node) {
    if (QTreeWidgetItem* item = ItemOf(node)) item->setIcon(0, nodeIcon(node->picture == kPictureOutside ? "pow-pust.bmp" : "pow-kole.bmp"));
  };
  view.recordChanged = [this] { syncRecord(); };
  view.close = [this] { close(); };
  view.visible = [this] { return isVisible(); };
  logic_.SetView(std::move(view));

  // Each handler runs only while the session is still current, otherwise the window forgets its
  // state and hides; any std::exception is shown as an error.
  auto on = [this](auto* sender, auto signal, std::function<void()> fn) {
    connect(sender, signal, this, [this, fn] {
      if (SessionAlive()) guarded(fn);
    });
  };
  on(IdzButton, &QPushButton::clicked, [this] {
    // The identifier is read from Edit1 at click time, so a number typed there replaces the one of
    // the selected node.
    logic_.IdentifierField() = platform::fromQt(Edit1->text());
    logic_.GoTo();
  });
  on(SzukajButton, &QPushButton::clicked, [this] { logic_.Search(platform::fromQt(Edit2->text())); });
  on(Edit2, &QLineEdit::returnPressed, [this] { logic_.Search(platform::fromQt(Edit2->text())); });
  auto open = [this] {
    logic_.IdentifierField() = platform::fromQt(Edit1->text());
    logic_.OpenRecord();
  };
  on(OtworzButton, &QPushButton::clicked, open);
  on(Otworz1, &QAction::triggered, open);
  on(UsunButton, &QPushButton::clicked, [this] { logic_.DeleteRecord(); });
  on(Usun1, &QAction::triggered, [this] { logic_.DeleteRecord(); });
  on(DodajButton, &QPushButton::clicked, [this] { logic_.AddRecord(); });
  on(Dodaj1, &QAction::triggered, [this] { logic_.AddRecord(); });
  on(PokazButton, &QPushButton::clicked, [this] { logic_.ShowOpenRecords(); });
  on(DodajPowiazania1, &QAction::triggered, [this] { logic_.AddLinks(); });
  on(UsunZPowiazan1, &QAction::triggered, [this] { logic_.RemoveFromLinks(); });
  connect(TreeView1, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
    // Finds the node of the clicked item by a linear search of items_.
    if (SessionAlive()) guarded([&] {
      for (auto& [node, it] : items_)
        if (it == item) logic_.Click(const_cast<LinkNode*>(node));
    });
  });
  connect(TreeView1, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
    if (SessionAlive()) guarded([&] {
      for (auto& [node, it] : items_)
        if (it == item) {
          logic_.DoubleClick(const_cast<LinkNode*>(node));
          return;
        }
    });
  });
  // Visibility of the operation menu is checked again every time it is about to open.
  connect(OperacjaMenu, &QMenu::aboutToShow, this, [this] { updateOperationMenu(); });
  // Starts in state 0, the most restricted view.
  SetAccess(0);
}

QTreeWidgetItem* TOknoPowiazan::ItemOf(const LinkNode* node) const {
  // Linear search; a null or unknown node gives null.
  for (const auto& [n, item] : items_)
    if (n == node) return item;
  return nullptr;
}

void TOknoPowiazan::syncTree() {
  syncing_ = true;
  // The whole widget tree is rebuilt from the logic's roots, and the item map is rebuilt with it.
  TreeView1->clear();
  items_.clear();
  // Loaded from the program's folder when a tree is first built (again while they are missing).
  static QIcon pictures[2];
  // Index 0 is the in-collection icon and index 1 the outside one. Each is loaded once it is
  // found, so a missing file is retried on the next build.
  if (pictures[0].isNull()) pictures[0] = nodeIcon("pow-kole.bmp");
  if (pictures[1].isNull()) pictures[1] = nodeIcon("pow-pust.bmp");
  std::function<void(LinkNode*, QTreeWidgetItem*)> add = [&](LinkNode* node, QTreeWidgetItem* parent) {
    auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(TreeView1);
    item->setText(0, platform::toQt(node->caption));
    item->setIcon(0, pictures[node->picture == kPictureOutside ? 1 : 0]);
    items_.emplace_back(node, item);
    for (auto& c : node->children) add(c.get(), item);
    // Each item is expanded after its children are added, so the whole tree opens fully.
    item->setExpanded(true);
  };
  for (const auto& r : logic_.Roots()) add(r.get(), nullptr);
  // The selection is made current and scrolled into view; there is none when no node is selected.
  if (QTreeWidgetItem* item = ItemOf(logic_.Selected())) {
    TreeView1->setCurrentItem(item);
    TreeView1->scrollToItem(item);
  }
  syncIdentifier();
  syncing_ = false;
}

void TOknoPowiazan::syncIdentifier() { Edit1->setText(platform::toQt(logic_.IdentifierField())); }

void TOknoPowiazan::syncRecord() {
  syncIdentifier();
  drawRecord();
}

void TOknoPowiazan::drawRecord() {
  // Remembers the width used, so the resize filter and ShowLinks redraw only when the width has
  // changed.
  drawnWidth_ = ScrollBox1->width();
  const std::vector<std::string> lines = logic_.Lines();
  forms::render_view(&lines, ScrollBox1, [this](const std::string& action) {
    // The view may be drawn again by the command; it runs after the click has been handled.
    QMetaObject::invokeMethod(
        this, [this, action] {
          if (SessionAlive()) guarded([&] { logic_.link_action(action); });
        },
        Qt::QueuedConnection);
  });
}

void TOknoPowiazan::ShowLinks(session::zuva_files& files, const std::string& recordNumber, const std::string& kind) {
  logic_.SetSession(&files);
  SetAccess(access_);  // "&Struktura" follows the kind of the session's server
  if (!logic_.ShowLinks(files, recordNumber, kind)) return;
  TreeView1->setFocus();
  // The record view is given the height of a local tab cell when one is known.
  if (const int h = tabsHost().LocalCellHeight(); h > 0) ScrollBox1->setFixedHeight(h);
  setWindowTitle(platform::toQt(logic_.Caption()));
  show();
  raise();
  // The view was drawn before the window had its size: it is drawn again at its real width.
  if (QLayout* l = centralWidget()->layout()) l->activate();
  if (ScrollBox1->width() != drawnWidth_) drawRecord();
  if (QTreeWidgetItem* item = ItemOf(logic_.Selected())) TreeView1->scrollToItem(item);
}

bool TOknoPowiazan::SessionAlive() {
  session::zuva_files* s = logic_.Session();
  // True only when the window's session is the current one. A window that never had a session also
  // gets false, so its actions do nothing.
  if (s && s == session::CurrentSession()) return true;
  if (s) {
    logic_.Forget();
    hide();
  }
  return false;
}

bool TOknoPowiazan::classic() const {
  // Falls back to the current session, so the access state can be set before any ShowLinks.
  const session::zuva_files* s = logic_.Session() ? logic_.Session() : session::CurrentSession();
  return s && s->Kind() == session::DatabaseKind::Zuva1;
}

void TOknoPowiazan::SetAccess(int state) {
  const std::optional<LinksAccessView> v = LinksAccessOf(state, classic());
  // An unknown state changes nothing and is not stored.
  if (!v) return;
  access_ = state;
  ToolPanel->setVisible(v->toolPanel);
  for (QPushButton* b : {OtworzButton, UsunButton, PokazButton, DodajButton}) b->setEnabled(v->buttonsEnabled);
  StrukturaMenu->menuAction()->setVisible(v->structureVisible);
  StrukturaMenu->setEnabled(v->structureEnabled);
  StrukturaMenu->menuAction()->setEnabled(v->structureEnabled);
  RekordMenu->menuAction()->setVisible(v->recordVisible);
  RekordMenu->menuAction()->setEnabled(v->recordEnabled);
  RekordMenu->setEnabled(v->recordEnabled);
  if (v->rebuildSorts) rebuildSorts();
  // The operation menu is shown only when the state allows it and it already has actions.
  OperacjaMenu->menuAction()->setVisible(v->operationAllowed && !OperacjaMenu->actions().isEmpty());
}

void TOknoPowiazan::updateOperationMenu() {
  const std::optional<LinksAccessView> v = LinksAccessOf(access_, classic());
  OperacjaMenu->menuAction()->setVisible(v && v->operationAllowed && !OperacjaMenu->actions().isEmpty());
}

void TOknoPowiazan::rebuildSorts() {
  for (QAction* a : SortujMenu->actions()) {
    SortujMenu->removeAction(a);
    // Old entries are deleted later, once control returns to the event loop, not while a signal
    // may still be running.
    a->deleteLater();
  }
  session::zuva_files* files = logic_.Session() ? logic_.Session() : session::CurrentSession();
  const std::vector<std::string> names = files ? files->ComponentSortOrders() : std::vector<std::string>{};
  for (const std::string& name : names) {
    auto* item = new SortItem(name, SortujMenu);
    connect(item, &QAction::triggered, this, [this, item] {
      if (SessionAlive()) guarded([&] { logic_.Sort(item->sortName); });
    });
    SortujMenu->addAction(item);
  }
  // With no sort orders, the submenu stays but is disabled.
  SortujMenu->setEnabled(!names.empty());
}

void TOknoPowiazan::SetListFont(const std::string& name, int size) {
  for (QWidget* w : {static_cast<QWidget*>(TreeView1), static_cast<QWidget*>(ScrollBox1)}) {
    QFont f = w->font();
    // An empty name or a size of 0 keeps that part of the current font.
    if (!name.empty()) f.setFamily(platform::toQt(name));
    if (size != 0) f.setPointSize(size);
    w->setFont(f);
  }
}

void TOknoPowiazan::popupAt(const QPoint& globalPos) {
  // Entries from the previous popup are removed and deleted later, then the menu is rebuilt for
  // the selected node.
  for (QAction* a : PopupMenu1->actions()) {
    PopupMenu1->removeAction(a);
    a->deleteLater();
  }
  const std::vector<LinksPopupEntry> entries = logic_.RightButton();
  for (const LinksPopupEntry& e : entries) {
    auto* item = new TMyItem(e.caption, e.command, PopupMenu1);
    connect(item, &QAction::triggered, this, [this, item] {
      if (SessionAlive()) guarded([&] { logic_.menu_action(item->command); });
    });
    PopupMenu1->addAction(item);
  }
  // No entries, no menu.
  if (!entries.empty()) PopupMenu1->popup(globalPos);
}

bool TOknoPowiazan::eventFilter(QObject* watched, QEvent* event) {
  if (watched == ScrollBox1 && event->type() == QEvent::Resize) {
    // A new width wraps the lines already fetched anew; nothing is asked of the server.
    if (ScrollBox1->width() != drawnWidth_) drawRecord();
    // Returns false, so the scroll area still handles its own resize.
    return false;
  }
  if (watched == TreeView1->viewport() && event->type() == QEvent::MouseButtonRelease) {
    auto* m = static_cast<QMouseEvent*>(event);
    if (m->button() == Qt::RightButton) {
      if (SessionAlive()) guarded([&] { popupAt(m->globalPosition().toPoint()); });
      // The release is consumed, so the tree does not handle it further.
      return true;
    }
  }
  return QMainWindow::eventFilter(watched, event);
}

// ---- entry points ----

void SetLinksMainWindow(Zakladki* tabs) {
  tabsHost().tabs = tabs;
  TOknoPowiazan& w = TOknoPowiazan::instance();
  // With no tabs, the logic loses its host, and collection and tab actions do nothing.
  w.Logic().SetHost(tabs ? &tabsHost() : nullptr);
  if (tabs)
    tabs->SetLinksOperationMenu(w.OperacjaMenu, [&w] { return platform::fromQt(w.Edit1->text()); });
}

void set_links_access(int state) { TOknoPowiazan::instance().SetAccess(state); }

void show_links(session::zuva_files& files, const std::string& recordNumber, const std::string& kind) {
  TOknoPowiazan::instance().ShowLinks(files, recordNumber, kind);
}

void refresh_links(const std::string& displayId) {
  TOknoPowiazan& w = TOknoPowiazan::instance();
  // A stale session makes the window forget its state and hide instead of refreshing.
  if (w.SessionAlive()) w.Logic().RefreshLinks(displayId);
}

// The format that the parent-chain build uses for captions and child entries.
void set_links_tree_format(std::int32_t formatId) { TOknoPowiazan::instance().Logic().SetTreeFormat(formatId); }

void set_links_font(const std::string& fontName, int size) { TOknoPowiazan::instance().SetListFont(fontName, size); }

}  // namespace windows
