/*
 * Implements the authority-file lookups: two list data sources over session index cursors, a class
 * holding the authority-file window's decisions without widgets, and the two dialogs that wire a
 * line edit, an LMBrowser and buttons to them. Typing seeks a key through the source and positions
 * the browser; selections, double clicks and links come back through the source's owner callback
 * into sourceAction. The program-wide KHWGuard character is set while a window changes its own
 * search field or selects an entry, so the text and selection handlers skip those changes. Record
 * buttons store a call in pending_ and close the window, and Run makes that call after exec
 * returns.
 */
#include "windows/lookups/authority_windows.h"

#include "platform/user_actions.h"
#include "windows/common/errors_once.h"
#include "platform/hourglass.h"

#include <QApplication>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <set>
#include <utility>

#include "forms/lm_browser.h"
#include "platform/codepage.h"
#include "platform/graphics.h"
#include "session/message_boxes.h"
#include "session/record_id.h"
#include "session/text_utils.h"
#include "session/worker_state.h"
#include "windows/common/editor_calls.h"

namespace windows {

using platform::literals::operator""_cp;

namespace {

// Sets the guard for the life of the scope and blanks it afterwards.
struct GuardScope {
  // Sets the shared guard for the life of the scope.
  explicit GuardScope(char c) { KHWGuard() = c; }
  // Blanks the guard rather than restoring the previous value, so an inner scope that ends inside
  // an outer one leaves the guard blank for the rest of the outer scope.
  ~GuardScope() { KHWGuard() = ' '; }
};

using Hourglass = platform::Hourglass;

// Builds a cursor over one index (name, code, sub type, key prefix) on the session's client and
// ties it to the session's "KHW" format, so both data sources and the exact lookup read entries in
// that format.
std::unique_ptr<session::zuva_order> makeCursor(session::zuva_files& files, const std::string& name, int code,
                                                std::int32_t subType, const std::string& prefix) {
  auto cursor = std::make_unique<session::zuva_order>(&files.Client(), name, code, subType, prefix);
  cursor->SetFormatId(khw_format(files));
  return cursor;
}

// Page Up, Page Down, Up and Down move the list; true when the key was one of them.
bool moveList(forms::LMBrowser* browser, const QKeyEvent* key) {
  // Without a browser the key is not consumed and reaches the line edit as usual; a true result
  // makes the event filter swallow the key so the edit's caret does not move as well.
  if (!browser) return false;
  switch (key->key()) {
    case Qt::Key_PageUp: browser->PageUp(); return true;
    case Qt::Key_PageDown: browser->PageDown(); return true;
    case Qt::Key_Up: browser->LineUp(); return true;
    case Qt::Key_Down: browser->LineDown(); return true;
    default: return false;
  }
}

// A link text "name|text" of an authority entry: true with the text when the name is the wanted one.
bool linkTo(const std::string& command, const std::string& name, std::string& text) {
  // CutAt splits the command into the name before the separator and the text after it, or gives
  // nothing when it cannot.
  const auto cut = session::CutAt(command);
  // A command with no separator, or one naming another authority, is not a link here, so the
  // caller takes no action.
  if (!cut || cut->first != name) return false;
  text = cut->second;
  return true;
}

}  // namespace

// Only the first occurrence of the tag is read. Example: name "find" and a text holding ESC
// "&find=Warszawa" CR gives "Warszawa"; with no SUB or CR after the tag the value runs to the end
// of the text, and a tag followed at once by a terminator gives true with an empty value.
bool row_parameter(const std::string& name, const std::string& text, std::string& value) {
  const std::string tag = "\x1B&" + name + "=";
  const std::size_t at = text.find(tag);
  if (at == std::string::npos) return false;
  const std::size_t start = at + tag.size();
  const std::size_t end = text.find_first_of("\x1A\r", start);
  value = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
  return true;
}

// A function-local static, so both windows share one guard that exists before its first use; blank
// means no window change is in progress.
char& KHWGuard() {
  static char guard = ' ';
  return guard;
}

namespace {
constexpr int kStartCellHeight = 30;
}

// Starts at 30; scale writes the browser's height back here, so the next authority-file window of
// the run opens at the same height.
int& KHWCellHeight() {
  static int height = kStartCellHeight;
  return height;
}

// Gives the scope the start height whatever earlier scaling left in the slot.
ScopedKhwCellHeight::ScopedKhwCellHeight() : ScopedSlot(KHWCellHeight(), kStartCellHeight) {}

// Example: code 22 gives key item 4 and content item 5, the same pair the search dialog's source
// uses on a non-classic session, and code 9 gives 3 and 4 as on a classic one.
KhwItems khw_items_of_code(int indexCode) {
  switch (indexCode) {
    case 9: return {3, 4};
    case 22: return {4, 5};
    case 40:
    case 51: return {2, 3};
    // Other authority indexes: the heading right after the key, the display text where the
    // session's index rules put it for that code.
    default: return {2, session::DataItemPosition(indexCode, 3)};
  }
}

// Looked up on each call, so the cursors always use the session's current "KHW" format.
std::int32_t khw_format(const session::zuva_files& files) { return files.FormatIdOfType("KHW"); }

// --- the search dialog's data source ---

namespace khw_tcp {

KHWserwer::KHWserwer(session::zuva_files& files, std::string authorityPrefix, Owner owner)
    : files_(files), prefix_(std::move(authorityPrefix)), owner_(std::move(owner)) {
  // A classic (Zuva1) session uses index 9 with a blank appended to the prefix and items 3 and 4;
  // any other uses index 22 with the prefix as given and items 4 and 5. Example: prefix "A" gives
  // the cursor prefix "A " on a classic session and "A" otherwise.
  const bool classic = files.Kind() == session::DatabaseKind::Zuva1;
  cursor_ = classic ? makeCursor(files, "KHW", 9, 2, prefix_ + " ") : makeCursor(files, "KHW", 22, 2, prefix_);
  keyItem_ = classic ? 3 : 4;
  contentItem_ = classic ? 4 : 5;
}

// Item 1 of an entry is the key the browser passes back; a missing entry gives an empty key, which
// every method of this source treats as no entry.
std::string KHWserwer::keyOf(const session::TZuvaRecord* entry) const { return entry ? entry->item(1) : std::string(); }

std::string KHWserwer::first() { return keyOf(cursor_->First()); }
std::string KHWserwer::last() { return keyOf(cursor_->Last()); }

// The one cursor is moved by every method, so next first finds the key again; an empty key or one
// no longer found gives an empty result.
std::string KHWserwer::next(const std::string& key) {
  if (key.empty() || !cursor_->Find(key)) return {};
  return keyOf(cursor_->Next());
}

std::string KHWserwer::prior(const std::string& key) {
  if (key.empty() || !cursor_->Find(key)) return {};
  return keyOf(cursor_->Prev());
}

// Returns nullopt for a missing entry so the caller can tell it from an entry whose content yields
// no lines.
std::optional<std::vector<std::string>> KHWserwer::rows(const std::string& key) {
  if (key.empty() || !cursor_->Find(key)) return std::nullopt;
  std::vector<std::string> lines;
  session::SplitLines(lines, cursor_->Current()->item(contentItem_));
  return lines;
}

// Without an owner, selections, double clicks and links are dropped.
void KHWserwer::action(const std::string& key, const std::string& command) {
  if (owner_) owner_(key, command);
}

std::string KHWserwer::Seek(const std::string& text) { return keyOf(cursor_->Seek(text)); }

// The heading is the key item (3 or 4), not item 1, which holds the key the browser works with.
bool KHWserwer::KeyItem(const std::string& key, std::string& heading) {
  if (key.empty() || !cursor_->Find(key)) return false;
  heading = cursor_->Current()->item(keyItem_);
  return true;
}

// Lets the browser ask whether the connection still works before reading, and have the client
// report it once it is broken.
bool KHWserwer::readable() { return !files_.Client().Broken(); }

void KHWserwer::sayUnreadable() { files_.Client().SayIfBroken(); }

}  // namespace khw_tcp

// --- the authority-file window's data source ---

namespace khw_tcp_new {

// The item numbers are fixed here from the first index and kept when a tab change swaps the
// cursor.
KHWserwer::KHWserwer(session::zuva_files& files, const session::zuva_KHW_index& index, KhwItems items, Owner owner)
    : files_(files), items_(items), owner_(std::move(owner)) {
  SetIndex(index);
}

// Replacing the cursor frees the previous one, so an entry pointer obtained through Entry before
// this call must not be used after it.
void KHWserwer::SetIndex(const session::zuva_KHW_index& index) {
  cursor_ = makeCursor(files_, index.nam, index.tab, index.ind, index.pre);
}

std::string KHWserwer::keyOf(const session::TZuvaRecord* entry) const { return entry ? entry->item(1) : std::string(); }

std::string KHWserwer::first() { return keyOf(cursor_->First()); }
std::string KHWserwer::last() { return keyOf(cursor_->Last()); }

// Positions the cursor through Entry, so an empty or vanished key gives an empty result as in the
// search dialog's source.
std::string KHWserwer::next(const std::string& key) {
  if (!Entry(key)) return {};
  return keyOf(cursor_->Next());
}

std::string KHWserwer::prior(const std::string& key) {
  if (!Entry(key)) return {};
  return keyOf(cursor_->Prev());
}

std::optional<std::vector<std::string>> KHWserwer::rows(const std::string& key) {
  const session::TZuvaRecord* entry = Entry(key);
  if (!entry) return std::nullopt;
  std::vector<std::string> lines;
  session::SplitLines(lines, entry->item(items_.content));
  return lines;
}

void KHWserwer::action(const std::string& key, const std::string& command) {
  if (owner_) owner_(key, command);
}

std::string KHWserwer::Seek(const std::string& text) { return keyOf(cursor_->Seek(text)); }

// The returned entry belongs to the cursor and is read through it; callers use it at once, before
// the next call that moves the cursor.
const session::TZuvaRecord* KHWserwer::Entry(const std::string& key) {
  if (key.empty() || !cursor_->Find(key)) return nullptr;
  return cursor_->Current();
}

bool KHWserwer::readable() { return !files_.Client().Broken(); }

void KHWserwer::sayUnreadable() { files_.Client().SayIfBroken(); }

}  // namespace khw_tcp_new

// --- identifiers of authority records ---

std::vector<std::string> authority_record_ids(
    bool classic, const std::string& fileId, int firstIndexCode, const std::string& heading,
    const std::function<session::ZuvaRecordPtr()>& first,
    const std::function<session::ZuvaRecordPtr(const session::TZuvaRecord&)>& next,
    const std::function<std::string(const std::string&)>& display) {
  std::vector<std::string> ids;
  // On a classic session only a file whose first index has code 9 is searched this way; any other
  // gives no identifiers.
  if (classic && firstIndexCode != 9) return ids;
  // The file's letter, which non-classic entries carry in item 2.
  const std::string letter = fileId.substr(0, 1);
  std::set<std::string> seen;
  int walked = 0;
  for (session::ZuvaRecordPtr e = first(); e; e = next(*e)) {
    // The walk stops at the first key (item 1) seen twice or at the entry after the
    // kMaxAuthorityRecords-th, keeping the identifiers gathered so far.
    if (++walked > kMaxAuthorityRecords || !seen.insert(e->item(1)).second) break;
    if (!classic) {
      // Non-classic: the run of matching entries ends at the first with another letter or another
      // heading in item 6. Example: letter "A" and item 3 "123" give display("A123").
      if (e->item(2) != letter || e->item(6) != heading) break;
      ids.push_back(display(e->item(2) + e->item(3)));
    } else if (e->item(3) == heading) {
      // Classic: the file id plus up to six characters of item 2 after its first. Example: file id
      // "A" and item 2 "X0001234" give "A000123"; an empty item 2 adds nothing.
      ids.push_back(fileId + e->item(2).substr(std::min<std::size_t>(1, e->item(2).size()), 6));
    } else if (e->item(3).size() <= 25) {
      break;  // a longer heading was cut by the index and may still be followed by ours
    }
  }
  return ids;
}

std::vector<std::string> authority_record_ids(session::zuva_files& files, const session::zuva_KHW& file,
                                              const std::string& heading) {
  // Without an index there is no prefix to search by, so nothing is found.
  if (file.indexes.empty()) return {};
  const bool classic = files.Kind() == session::DatabaseKind::Zuva1;
  // Classic sessions walk both steps by prefix plus heading; the others start by it and continue
  // by the heading alone.
  const std::string ph = file.indexes.front().pre + heading;
  // The lambdas capture the locals by reference, which holds because the walk calls them only
  // during this call.
  return authority_record_ids(
      classic, file.id, file.indexes.front().tab, heading,
      [&] { return classic ? files.First(9, 2, ph, 0) : files.First(21, 5, ph, 0); },
      [&](const session::TZuvaRecord& e) { return classic ? files.Next(2, &e, ph, 0) : files.Next(2, &e, heading, 0); },
      [&](const std::string& n) { return files.RecordNumberToDisplay(n); });
}

// Each call captures the editor by reference, so the returned calls must not be used after the
// editor is gone.
KhwRecordCalls khw_editor_calls(EditorCalls& editor) {
  KhwRecordCalls calls;
  calls.has_form = [&editor](const std::string& form) { return editor.has_form(form); };
  calls.open_record = [&editor](const std::string& form, const std::string& id) {
    editor.open_record_of_form(form, id);
  };
  calls.delete_record = [&editor](const std::string& id) { return editor.delete_record(id); };
  calls.new_record = [&editor](const std::string& form) { editor.new_record_of_form(form, nullptr); };
  calls.show_open_records = [&editor] { editor.show_open_records(); };
  return calls;
}

// --- the authority-file window's decisions ---

KhwFileLogic::KhwFileLogic(session::zuva_files& files, const session::zuva_KHW& file, char mode)
    : files_(files), file_(file), mode_(mode) {
  // Without indexes the items stay at their defaults, key 4 and content 5.
  if (!file.indexes.empty()) items_ = khw_items_of_code(file.indexes.front().tab);
}

KhwFileLogic::Selection KhwFileLogic::Select(const session::TZuvaRecord& entry) const {
  Selection s;
  const std::string& content = entry.item(items_.content);
  // The open list stays empty when the entry's content has no "open" parameter.
  row_parameter("open", content, s.openList);
  // Example: content without a "find" parameter and key item "Warszawa" gives the search text
  // "Warszawa".
  if (!row_parameter("find", content, s.searchText)) s.searchText = entry.item(items_.key);
  // Mode 'F' takes the found heading only from the "full" parameter, mode 'K' from "key" or else
  // the key item, and any other mode leaves it empty.
  if (mode_ == 'F') {
    row_parameter("full", content, s.found);
  } else if (mode_ == 'K') {
    row_parameter("key", content, s.found);
    if (s.found.empty()) s.found = entry.item(items_.key);
  }
  return s;
}

// The identifiers named in the open list are used as they stand; only when no non-empty one is
// left does the lookup by heading run.
std::vector<std::string> KhwFileLogic::Identifiers(const std::string& openList, const std::string& heading) const {
  std::vector<std::string> ids = session::SplitBars(openList, session::BarList::Terminated, session::BarTrim::Blanks);
  ids.erase(std::remove(ids.begin(), ids.end(), std::string()), ids.end());
  if (!ids.empty()) return ids;
  return authority_record_ids(files_, file_, heading);
}

// The scale function is copied into each lambda, so the caller's object need not outlive the
// buttons; parent as the context ends the connections with it.
void AddScaleButtons(QWidget* parent, QBoxLayout* row, QPushButton*& plus, QPushButton*& minus,
                     const std::function<void(double)>& scale) {
  plus = new QPushButton("+", parent);
  plus->setObjectName("PlusButton");
  minus = new QPushButton("-", parent);
  minus->setObjectName("MinusButton");
  for (QPushButton* b : {plus, minus}) {
    b->setFixedWidth(28);
    row->addWidget(b);
  }
  QObject::connect(plus, &QPushButton::clicked, parent, [scale] { scale(1.25); });
  QObject::connect(minus, &QPushButton::clicked, parent, [scale] { scale(0.8); });
}

// Both buttons start disabled and nothing here connects their clicks.
void AddTakeOverButtons(QWidget* parent, QBoxLayout* row, QToolButton*& pobierz, QToolButton*& konwertuj) {
  pobierz = new QToolButton(parent);
  pobierz->setObjectName("PobierzButton");
  pobierz->setText(platform::toQt("Pobierz"));
  konwertuj = new QToolButton(parent);
  konwertuj->setObjectName("KonwertujButton");
  konwertuj->setText(platform::toQt("Konwertuj"));
  for (QToolButton* b : {pobierz, konwertuj}) {
    b->setEnabled(false);
    row->addWidget(b);
  }
}

int KhwFileLogic::ScaledHeight(int height, double factor) {
  return static_cast<int>(platform::roundHalfEven(height * factor));
}

// --- the search dialog ---

TOknoKHW::TOknoKHW(session::zuva_files& files, const std::string& authorityPrefix, QWidget* parent)
    : QDialog(parent), files_(files) {
  setObjectName("TOknoKHW");
  setWindowTitle(platform::toQt("Szukaj"));
  auto* layout = new QVBoxLayout(this);
  auto* label = new QLabel(platform::toQt("Podaj początkowy fragment szukanego hasła:"_cp), this);
  label->setObjectName("Label1");
  layout->addWidget(label);
  Edit1 = new QLineEdit(this);
  Edit1->setObjectName("Edit1");
  layout->addWidget(Edit1);
  Panel1 = new QWidget(this);
  Panel1->setObjectName("Panel1");
  Panel1->setMinimumSize(420, 320);
  layout->addWidget(Panel1, 1);
  auto* ok = new QPushButton("OK", this);
  ok->setObjectName("Button1");
  layout->addWidget(ok, 0, Qt::AlignRight);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  // Lets the arrow and page keys typed in the search field move the list instead.
  Edit1->installEventFilter(this);
  // The list is built for the panel's size, so the dialog keeps the size it opens with.
  resize(460, 440);
  // Fixing the size after resize keeps the list the browser builds over Panel1 matching the panel.
  setFixedSize(size());
  layout->activate();

  // Made after the layout is activated, so Panel1 has its final size when the browser is built
  // over it; the owner lambda routes list actions back to sourceAction.
  source_ = std::make_unique<khw_tcp::KHWserwer>(
      files, authorityPrefix, [this](const std::string& key, const std::string& command) { sourceAction(key, command); });
  browser_ = new forms::LMBrowser(Panel1, source_.get(), 25, this);
  connect(Edit1, &QLineEdit::textChanged, this, [this] { searchChanged(); });
}

void TOknoKHW::setSearchText(const std::string& text) { Edit1->setText(platform::toQt(text)); }

// Raised only when the text really changed, as the toolkit the windows were made for does.
void TOknoKHW::searchChanged() {
  const std::string text = platform::fromQt(Edit1->text());
  // shownText_ is updated even when the guard is set, so text filled in by the window itself is
  // not seeked again when it reaches here unchanged.
  if (text == shownText_) return;
  shownText_ = text;
  if (KHWGuard() != ' ') return;
  seekAndShow(text);
}

// Selecting under guard 'C' makes any "!" action reaching sourceAction meanwhile leave the search
// field alone; an empty key selects nothing and moves no view.
void TOknoKHW::seekAndShow(const std::string& text) {
  const std::string key = source_->Seek(text);
  {
    GuardScope guard('C');
    browser_->SelectKey(key);
  }
  if (!key.empty()) browser_->ShowAt(key);
}

void TOknoKHW::sourceAction(const std::string& key, const std::string& command) {
  std::string heading, text;
  // A selection fills the search field only when no window change is in progress; guard 'L' makes
  // the resulting text change skip its seek.
  if (command == "!") {
    if (KHWGuard() == ' ' && source_->KeyItem(key, heading)) {
      GuardScope guard('L');
      setSearchText(heading);
    }
  } else if (!command.empty() && command[0] == '*') {
    if (source_->KeyItem(key, heading)) {
      GuardScope guard('L');
      setSearchText(heading);
    }
    accept();
  } else if (linkTo(command, source_->AuthorityPrefix(), text)) {
    // A reference to another heading: it is selected as a click would, so its heading fills the
    // search field.
    const std::string found = source_->Seek(text);
    browser_->SelectKey(found);
    if (!found.empty()) browser_->ShowAt(found);
  }
}

bool TOknoKHW::eventFilter(QObject* watched, QEvent* event) {
  // Only key presses in the search field are checked; consumed keys never reach the edit.
  if (watched == Edit1 && event->type() == QEvent::KeyPress && moveList(browser_, static_cast<QKeyEvent*>(event)))
    return true;
  return QDialog::eventFilter(watched, event);
}

std::string TOknoKHW::Run(const std::string& startText) {
  // A failing seek leaves the client broken, which the next line checks.
  const std::string key = source_->Seek(startText);
  // A seek that found the connection broken has said so; the window stays closed.
  if (files_.Client().Broken()) return {};
  if (!key.empty()) {
    browser_->SelectKey(key);
    browser_->ShowAt(key);
  }
  // The guard is blanked so the fill below goes through searchChanged and seeks the start text
  // again, with shownText_ still empty.
  KHWGuard() = ' ';
  setSearchText(startText);
  Edit1->setFocus();
  const bool ok = exec() == QDialog::Accepted;
  // The result is the search field's text, not the entry key.
  return ok ? platform::fromQt(Edit1->text()) : std::string();
}

// --- the authority-file window ---

TOknoKHWNowe::TOknoKHWNowe(session::zuva_files& files, const session::zuva_KHW& file, char mode,
                           const KhwRecordCalls& calls, QWidget* parent)
    : QDialog(parent), files_(files), logic_(files, file, mode), calls_(calls) {
  setObjectName("TOknoKHWNowe");
  setWindowTitle(platform::toQt(file.nam));
  auto* layout = new QVBoxLayout(this);

  auto* top = new QHBoxLayout;
  auto* searchGroup = new QGroupBox(platform::toQt("Początek szukanego hasła"_cp), this);
  searchGroup->setObjectName("GroupBox1");
  auto* searchLayout = new QHBoxLayout(searchGroup);
  Edit1 = new QLineEdit(searchGroup);
  Edit1->setObjectName("Edit1");
  searchLayout->addWidget(Edit1);
  top->addWidget(searchGroup, 1);
  // Each record button gets a style icon, a one-letter text and a hint as its tooltip.
  auto makeButton = [this, top](const char* name, const std::string& hint, const char* text, QStyle::StandardPixmap icon) {
    auto* b = new QToolButton(this);
    b->setObjectName(name);
    b->setText(text);
    b->setIcon(style()->standardIcon(icon));
    b->setToolTip(platform::toQt(hint));
    top->addWidget(b);
    return b;
  };
  OpenButton = makeButton("OpenButton", "Otwórz rekord wzorcowy"_cp, "O", QStyle::SP_DialogOpenButton);
  DeleteButton = makeButton("DeleteButton", "Usuń rekord wzorcowy"_cp, "U", QStyle::SP_TrashIcon);
  ShowOpenButton = makeButton("ShowOpenButton", "Pokaż otwarte rekordy"_cp, "P", QStyle::SP_FileDialogDetailedView);
  AddButton = makeButton("AddButton", "Dodaj rekord wzorcowy"_cp, "D", QStyle::SP_FileIcon);
  SmallerButton = new QPushButton("-", this);
  SmallerButton->setObjectName("SmallerButton");
  SmallerButton->setToolTip(platform::toQt("Zmiejsz"));
  LargerButton = new QPushButton("+", this);
  LargerButton->setObjectName("LargerButton");
  LargerButton->setToolTip(platform::toQt("Powiększ"_cp));
  for (QPushButton* b : {SmallerButton, LargerButton}) {
    b->setFixedWidth(28);
    // Not auto-default, so Enter in the search field does not press these buttons.
    b->setAutoDefault(false);
    top->addWidget(b);
  }
  layout->addLayout(top);

  PageControl1 = new QTabBar(this);
  PageControl1->setObjectName("PageControl1");
  // One tab per index in file order, so a tab's position is its index's position in file.indexes,
  // which tabChanged relies on.
  for (const session::zuva_KHW_index& index : file.indexes) PageControl1->addTab(platform::toQt(index.nam));
  layout->addWidget(PageControl1);
  Panel1 = new QWidget(this);
  Panel1->setObjectName("Panel1");
  Panel1->setMinimumSize(300, 150);
  layout->addWidget(Panel1, 1);

  auto* bottom = new QHBoxLayout;
  auto* foundGroup = new QGroupBox(platform::toQt("Znalezione hasło"_cp), this);
  foundGroup->setObjectName("GroupBox2");
  auto* foundLayout = new QHBoxLayout(foundGroup);
  Edit2 = new QLineEdit(foundGroup);
  Edit2->setObjectName("Edit2");
  Edit2->setReadOnly(true);
  foundLayout->addWidget(Edit2);
  bottom->addWidget(foundGroup, 1);
  auto* ok = new QPushButton("OK", this);
  ok->setObjectName("Button1");
  ok->setAutoDefault(false);
  bottom->addWidget(ok, 0, Qt::AlignBottom);
  layout->addLayout(bottom);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);

  Timer1 = new QTimer(this);
  Timer1->setObjectName("Timer1");
  // Repeats every 500 ms, but timerFired stops it first, so each pause in typing gives one seek.
  Timer1->setInterval(500);
  Timer1->setSingleShot(false);
  connect(Timer1, &QTimer::timeout, this, [this] { timerFired(); });

  // The record buttons are enabled only when a has_form call is given and accepts the file's form
  // name.
  const bool editable = static_cast<bool>(calls_.has_form) && calls_.has_form(logic_.FormName());
  for (QToolButton* b : {OpenButton, DeleteButton, ShowOpenButton, AddButton}) {
    b->setEnabled(editable);
    // The button is captured so recordButton can tell the four apart.
    connect(b, &QToolButton::clicked, this, [this, b] { recordButton(b); });
  }
  connect(SmallerButton, &QPushButton::clicked, this, [this] { scale(0.8); });
  connect(LargerButton, &QPushButton::clicked, this, [this] { scale(1.25); });
  Edit1->installEventFilter(this);
  // A resize of the panel rebuilds the list for its new size.
  Panel1->installEventFilter(this);
  // The panel has its final size before the list is built in it.
  resize(640, 520);
  layout->activate();

  // With no index no source or browser exists; each handler that uses them checks source_ or
  // browser_ first.
  if (!file.indexes.empty()) {
    Hourglass hourglass;
    source_ = std::make_unique<khw_tcp_new::KHWserwer>(
        files, file.indexes.front(), khw_items_of_code(file.indexes.front().tab),
        [this](const std::string& key, const std::string& command) { sourceAction(key, command); });
    // The list starts at the run-wide height, so earlier scaling carries over.
    browser_ = new forms::LMBrowser(Panel1, source_.get(), static_cast<std::int16_t>(KHWCellHeight()), this);
  }
  // Connected after the tabs are added, so adding them does not reach tabChanged.
  connect(PageControl1, &QTabBar::currentChanged, this, [this](int index) { tabChanged(index); });
  connect(Edit1, &QLineEdit::textChanged, this, [this] { searchChanged(); });
}

// Stops the timer before the members its handler uses are destroyed.
TOknoKHWNowe::~TOknoKHWNowe() { Timer1->stop(); }

void TOknoKHWNowe::setSearchText(const std::string& text) { Edit1->setText(platform::toQt(text)); }

void TOknoKHWNowe::searchChanged() {
  const std::string text = platform::fromQt(Edit1->text());
  if (text == shownText_) return;
  shownText_ = text;
  if (KHWGuard() != ' ') return;
  // Each keystroke restarts the 500 ms wait, so the seek happens only after typing pauses.
  Timer1->start();  // restarts a running one
}

void TOknoKHWNowe::timerFired() {
  Timer1->stop();
  // The type-ahead seek asks the connection: behind a running long operation it waits for its end.
  if (session::DeferWhileWorker(this, [this] { timerFired(); })) return;
  // The seek finishes the typing: one action of the user's, whose failure is said once.
  platform::UserAction typing;
  // Seeks the field's current text, which may have changed since the timer was started.
  seekAndShow(platform::fromQt(Edit1->text()));
}

void TOknoKHWNowe::seekAndShow(const std::string& text) {
  if (!source_) return;
  const std::string key = source_->Seek(text);
  {
    GuardScope guard('C');
    browser_->SelectKey(key);
  }
  if (!key.empty()) browser_->ShowAt(key);
}

void TOknoKHWNowe::tabChanged(int index) {
  const auto& indexes = logic_.File().indexes;
  // A position outside the file's indexes, such as -1, is ignored.
  if (!source_ || index < 0 || static_cast<std::size_t>(index) >= indexes.size()) return;
  Hourglass hourglass;
  // Item numbers are kept; the old cursor is freed, so the selected key is cleared and the list
  // restarts at the top.
  source_->SetIndex(indexes[static_cast<std::size_t>(index)]);
  browser_->SelectedKey.clear();
  browser_->ToHome();
}

void TOknoKHWNowe::sourceAction(const std::string& key, const std::string& command) {
  std::string text;
  // A selection and a double click both fill the fields; the double click then closes with accept,
  // so Run returns Edit2's heading.
  if (command == "!") {
    selectionHandler(key);
  } else if (!command.empty() && command[0] == '*') {
    selectionHandler(key);
    accept();
  } else if (source_ && linkTo(command, session::TrimBlanks(source_->Cursor().Prefix()), text)) {
    seekAndShow(text);
  }
}

void TOknoKHWNowe::selectionHandler(const std::string& key) {
  // Under guard 'L' nothing is filled; under 'C', from the window's own seek, the open list and
  // found heading are filled but the search field the user types in is left alone.
  if (KHWGuard() == 'L' || !source_) return;
  const session::TZuvaRecord* entry = source_->Entry(key);
  if (!entry) return;
  const KhwFileLogic::Selection s = logic_.Select(*entry);
  openList_ = s.openList;
  if (KHWGuard() == ' ') {
    GuardScope guard('L');
    setSearchText(s.searchText);
  }
  Edit2->setText(platform::toQt(s.found));
}

void TOknoKHWNowe::scale(double factor) {
  if (!browser_) return;
  // The browser's own height is read back after setting, and that is what the run keeps.
  browser_->SetCellHeight(KhwFileLogic::ScaledHeight(browser_->cellHeight(), factor));
  KHWCellHeight() = browser_->cellHeight();
}

void TOknoKHWNowe::recordButton(QToolButton* button) {
  // Copies are captured, so the stored call does not read the window's members when it runs.
  const KhwRecordCalls calls = calls_;
  const std::string form = logic_.FormName();
  if (button == AddButton) {
    pending_ = [calls, form] {
      if (calls.new_record) calls.new_record(form);
    };
  } else if (button == ShowOpenButton) {
    pending_ = [calls] {
      if (calls.show_open_records) calls.show_open_records();
    };
  } else {
    // Open and Delete need identifiers, from the open list or else the records behind the found
    // heading; with none an error is shown and the window stays open.
    const std::vector<std::string> ids = logic_.Identifiers(openList_, platform::fromQt(Edit2->text()));
    if (ids.empty()) {
      session::ShowError("Nie wskazano rekordu");
      return;
    }
    if (button == OpenButton) {
      pending_ = [calls, form, ids] {
        if (calls.open_record)
          for (const std::string& id : ids) calls.open_record(form, id);
      };
    } else {
      pending_ = [calls, ids] {
        if (calls.delete_record)
          for (const std::string& id : ids) calls.delete_record(id);
      };
    }
  }
  // Closes with reject, so Run returns an empty heading and then makes the stored call.
  reject();
}

bool TOknoKHWNowe::eventFilter(QObject* watched, QEvent* event) {
  if (watched == Edit1 && event->type() == QEvent::KeyPress && moveList(browser_, static_cast<QKeyEvent*>(event)))
    return true;
  // The first resize after Run is skipped, since the list was already built for the panel's size
  // in the constructor.
  if (watched == Panel1 && event->type() == QEvent::Resize && browser_) {
    if (skipFirstResize_)
      skipFirstResize_ = false;
    else
      browser_->Rebuild();
  }
  return QDialog::eventFilter(watched, event);
}

std::string TOknoKHWNowe::Run(const std::string& startText) {
  // Clears what a previous run's selection left.
  openList_.clear();
  Edit2->clear();
  if (source_ && !startText.empty()) {
    const std::string key = source_->Seek(startText);
    if (!key.empty()) {
      browser_->SelectKey(key);
      browser_->ShowAt(key);
    }
  }
  // A seek that found the connection broken has said so; the window stays closed.
  if (files_.Client().Broken()) return {};
  {
    // Filled under guard 'L', so the text change starts no timer; the seek above has already
    // positioned the list.
    GuardScope guard('L');
    setSearchText(startText);
  }
  skipFirstResize_ = true;
  Edit1->setFocus();
  // A session that failed while the window was being filled: nothing opens after the failure,
  // which its owner reports.
  if (files_.Client().Broken()) return {};
  const bool ok = exec() == QDialog::Accepted;
  // Stopped so no seek runs after the window has closed.
  Timer1->stop();
  const std::string result = ok ? platform::fromQt(Edit2->text()) : std::string();
  // The call is moved out and cleared before it runs, so it runs once and the window no longer
  // holds it; the result was taken before it.
  if (pending_) {
    std::function<void()> call = std::move(pending_);
    pending_ = nullptr;
    call();
  }
  return result;
}

// --- entry points ---

// On a broken connection, or one that breaks while the window reads its first rows, the
// connection's text once and no window.
std::string khw_file_dialog(session::zuva_files& files, const session::zuva_KHW& file, char mode,
                            const std::string& text, const KhwRecordCalls& calls) {
  // Checked before building the window and again after, since building reads the first rows and
  // can break the connection.
  ErrorsOnce once(files.Client());
  if (once.broken()) return {};
  TOknoKHWNowe window(files, file, mode, calls, QApplication::activeWindow());
  if (once.broken()) return {};
  return window.Run(text);
}

std::string khw_search_dialog(session::zuva_files& files, const std::string& text, const std::string& letter) {
  ErrorsOnce once(files.Client());
  if (once.broken()) return {};
  TOknoKHW dialog(files, letter, QApplication::activeWindow());
  if (once.broken()) return {};
  return dialog.Run(text);
}

std::string khw_exact_lookup(session::zuva_files& files, const std::string& formatType,
                             const std::string& prefix, const std::string& heading) {
  const std::int32_t format = files.FormatIdOfType(formatType);
  // A session without a format of this type has no entries to look up.
  if (format == 0) return {};
  const bool classic = files.Kind() == session::DatabaseKind::Zuva1;
  const int keyItem = classic ? 3 : 4;
  // The cursor's prefix is the prefix plus the heading, so its first entry is the nearest one;
  // only an exact heading match returns the item after the key item.
  session::zuva_order cursor(&files.Client(), "KHW", classic ? 9 : 22, 2, prefix + heading);
  cursor.SetFormatId(format);
  const session::TZuvaRecord* entry = cursor.First();
  return entry && entry->item(keyItem) == heading ? entry->item(keyItem + 1) : std::string();
}

}  // namespace windows
