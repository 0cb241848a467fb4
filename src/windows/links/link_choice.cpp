/*
 * Builds the link choice window: LinkChoiceLogic reads a record's links tree and then the selected
 * record's view or structure through the session, and reports each change to a LinkChoiceView,
 * which TWyborPowiazan implements by rebuilding its Qt trees and record view. Each entry point
 * sets the callbacks, then show clears the old state, build reads the tree, and showRecord reads
 * the record or its structure. A read that meets a broken connection returns false and leaves what
 * is shown. In import mode requests go through the caller's runner, and a false answer forgets the
 * session and closes the window. Widget signals run through guarded, so a std::exception becomes
 * an error box instead of leaving the slot.
 */
#include "windows/links/link_choice.h"
#include "windows/common/errors_once.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <algorithm>
#include <QScrollArea>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <exception>
#include <functional>

#include "forms/form_engine.h"
#include "forms/form_pictures.h"
#include "forms/record_view.h"
#include "platform/codepage.h"
#include "platform/message_dialog.h"
#include "session/coder.h"
#include "session/message_boxes.h"
#include "session/text_utils.h"
#include "session/zuva_files.h"
#include "windows/common/record_view_width.h"
#include "windows/links/links_tree_widget.h"

namespace windows {

namespace {

using platform::literals::operator""_cp;

// The record view's height in design units.
constexpr int kRecordViewHeight = 50;

// Whether a record number reads as a decimal number other than 0 (leading blanks allowed).
bool namesRecord(const std::string& recordNumber) {
  // Leading blanks are skipped; an empty or all-blank number gives false, and "  007" starts the
  // digit check at index 2.
  std::size_t at = recordNumber.find_first_not_of(' ');
  if (at == std::string::npos) return false;
  // One sign is allowed, but a sign alone reaches the end and gives false.
  if (recordNumber[at] == '+' || recordNumber[at] == '-') ++at;
  if (at == recordNumber.size()) return false;
  bool nonZero = false;
  for (; at < recordNumber.size(); ++at) {
    const unsigned char c = static_cast<unsigned char>(recordNumber[at]);
    // Any other character rejects the whole number, a trailing blank included, so "12 " gives
    // false.
    if (c < '0' || c > '9') return false;
    // Only the digits decide: "000" gives false and "010" gives true.
    nonZero = nonZero || c != '0';
  }
  return nonZero;
}

// The window's wait cursor for one scope.
class Busy {
 public:
  // The wait cursor is set on construction and restored on destruction, so each return path out of
  // build restores it; copying is deleted so each set has exactly one restore.
  explicit Busy(LinkChoiceView& view) : view_(view) { view_.Busy(true); }
  ~Busy() { view_.Busy(false); }
  Busy(const Busy&) = delete;
  Busy& operator=(const Busy&) = delete;

 private:
  LinkChoiceView& view_;
};

// Only std::exception is caught and shown; other exception types pass through unchanged.
template <typename Fn>
void guarded(Fn fn) {
  try {
    fn();
  } catch (const std::exception& e) {
    session::ShowError(e.what());
  }
}

}  // namespace

int LinkChoicePicture(const std::string& recordNumber, bool serverTree) {
  // The || binds tighter than ?:, so a server tree always gets kPictureOutside; "0" outside it
  // gets kPictureNone.
  return serverTree || namesRecord(recordNumber) ? kPictureOutside : kPictureNone;
}

// ---- the program's own boxes and cursor ----

void LinkChoiceView::ShowError(const std::string& text) { session::ShowError(text); }
void LinkChoiceView::ShowMessage(const std::string& text) { platform::showPlainMessage(text); }
void LinkChoiceView::Busy(bool on) {
  // Qt override cursors stack, so each set needs one restore; Busy keeps them paired.
  if (on) QApplication::setOverrideCursor(Qt::WaitCursor);
  else QApplication::restoreOverrideCursor();
}

// ---- LinkChoiceLogic ----

LinkChoiceView& LinkChoiceLogic::view() const {
  // Shared by every logic without a view: its change notifications draw nothing, but its boxes and
  // cursor still show.
  static LinkChoiceView programs;  // the program's own boxes and cursor, drawing nothing
  return view_ ? *view_ : programs;
}

// False without a session; it picks index 1 or 21 for the record reads.
bool LinkChoiceLogic::classic() const { return files_ && files_->Kind() == session::DatabaseKind::Zuva1; }

std::string LinkChoiceLogic::display(const std::string& recordNumber) const {
  // Without a session, or for an empty number, the number is returned unchanged.
  return files_ && !recordNumber.empty() ? files_->RecordNumberToDisplay(recordNumber) : recordNumber;
}

std::vector<std::string> LinkChoiceLogic::StructureValues() const {
  std::vector<std::string> values;
  for (const PickerNode& n : structure_) values.push_back(n.value);
  return values;
}

// The import callbacks are cleared so ones left from an import showing cannot fire, and HasFetch
// and HasConvert turn false; the result of show is dropped.
void LinkChoiceLogic::ShowBrowse(session::zuva_files& files, const std::string& recordNumber, const std::string& kind,
                                 LinkTakeCallback take, LinkGoToCallback goTo) {
  take_ = std::move(take);
  goTo_ = std::move(goTo);
  fetch_ = nullptr;
  convert_ = nullptr;
  run_ = nullptr;
  show(files, recordNumber, kind, Mode::Browse);
}

bool LinkChoiceLogic::ShowImport(session::zuva_files& files, const std::string& recordNumber, const std::string& kind,
                                 LinkImportCallback convert, LinkImportCallback fetch, LinkRequestRunner run) {
  // The browse callbacks are cleared; the result of show decides in show_links_for_import whether
  // the window appears.
  take_ = nullptr;
  goTo_ = nullptr;
  fetch_ = std::move(fetch);
  convert_ = std::move(convert);
  run_ = std::move(run);
  return show(files, recordNumber, kind, Mode::Import);
}

void LinkChoiceLogic::ShowStructure(session::zuva_files& files, const std::string& recordNumber,
                                    const std::string& kind, LinkTakeCallback take, LinkGoToCallback goTo,
                                    std::int32_t structureFormat) {
  take_ = std::move(take);
  goTo_ = std::move(goTo);
  fetch_ = nullptr;
  convert_ = nullptr;
  run_ = nullptr;
  // Stored before show, because build goes on through showRecord to buildStructure, which reads
  // it.
  structureFormat_ = structureFormat;
  show(files, recordNumber, kind, Mode::Structure);
}

bool LinkChoiceLogic::show(session::zuva_files& files, const std::string& recordNumber, const std::string& kind,
                           Mode mode) {
  // The selection points into the roots, so it is cleared before they are freed.
  tree_.selected = nullptr;
  tree_.roots.clear();
  tree_.lines.clear();
  structure_.clear();
  mode_ = mode;
  // The session is set before build, which reads it through files_.
  files_ = &files;
  linksFormat_ = files.FormatIdOfType(kind);
  return build(recordNumber);
}

bool LinkChoiceLogic::ask(const std::function<void()>& requests) {
  if (!run_) {
    // Without a runner the requests run in place on the calling thread and always count as
    // answered.
    requests();
    return true;
  }
  // The runner may run the requests on a worker: they touch the session and what they are given.
  const LinkRequestRunner run = run_;
  if (run(requests)) return true;
  // Reported by the runner: nothing more is asked, drawn or said.
  ForgetSession();
  view().Close();
  return false;
}

// Without a session it is false; otherwise the answer comes from a fresh ErrorsOnce on the
// session's client.
bool LinkChoiceLogic::connectionLost() { return files_ && ErrorsOnce(files_->Client()).broken(); }

bool LinkChoiceLogic::build(const std::string& recordNumber) {
  // A tree that could not be read is not shown as an empty one: on a broken connection its text
  // once, and what is shown stays.
  if (connectionLost()) return false;
  // Made before the requests, so that broken() is checked for them afterwards.
  ErrorsOnce once(files_->Client());
  Busy busy(view());
  start_ = recordNumber;
  // The tree format of the session shown, which need not be the main window's.
  treeFormat_ = files_->FormatIdOfType("drzewo");
  LinksTree tree;
  // The tree's messages are shown once every request has been answered: a request that failed is
  // no inconsistency of the catalogue.
  std::vector<std::string> errors;
  // Copies of the session reference and the formats, so the requests, which may run on a worker,
  // use no member of the logic.
  session::zuva_files& files = *files_;
  const std::int32_t linksFormat = linksFormat_, treeFormat = treeFormat_;
  // The tree is built into a local: tree_ is replaced only after a full answer, so a failed
  // request leaves the old tree showing.
  if (!ask([&] {
        tree = BuildLinksTree(files, recordNumber, linksFormat, treeFormat, LinkChoicePicture,
                              [&errors](const std::string& text) { errors.push_back(text); });
      }))
    return false;
  // On a broken connection the collected messages are dropped as well.
  if (once.broken()) return false;
  for (const std::string& text : errors) view().ShowError(text);
  // The identifier field is set to the display form of the start record, and after the redraw the
  // start record is read as the current one.
  tree_.Take(std::move(tree));
  tree_.identifier = display(recordNumber);
  view().TreeChanged();
  return showRecord(recordNumber);
}

bool LinkChoiceLogic::showRecord(const std::string& n) {
  // A record that could not be read is not shown as an empty one: the view stays as it was.
  if (connectionLost()) return false;
  if (mode_ == Mode::Structure) {
    // In structure mode the current record is set first and no record-view lines are read.
    tree_.current = n;
    return buildStructure(n);
  }
  std::vector<std::string> lines;
  // Without a session, or for an empty number, the lines stay empty and the record view is
  // cleared.
  if (files_ && !n.empty()) {
    session::zuva_files& files = *files_;
    ErrorsOnce once(files.Client());
    const int index = classic() ? 1 : 21;
    if (!ask([&] {
          session::ZuvaRecordPtr entry = files.First(index, 1, n, files.PresentationFormat());
          // A missing entry leaves the lines empty; otherwise its item 7 is split into them.
          if (entry) session::SplitLines(lines, entry->item(7));
        }))
      return false;
    // Current record and lines are left as they were when the connection broke.
    if (once.broken()) return false;
  }
  tree_.current = n;
  tree_.lines = std::move(lines);
  view().RecordChanged();
  return true;
}

bool LinkChoiceLogic::buildStructure(const std::string& n) {
  // A negative format reads nothing, keeps the structure shown, and counts as success.
  if (structureFormat_ < 0) return true;
  std::vector<PickerNode> structure;
  if (files_ && !n.empty()) {
    ErrorsOnce once(files_->Client());
    // This read runs directly on the calling thread and does not go through ask.
    session::ZuvaRecordPtr entry = files_->First(classic() ? 1 : 21, 1, n, structureFormat_);
    // The structure shown stays when it could not be read.
    if (once.broken()) return false;
    if (entry) {
      std::vector<std::string> rows;
      session::SplitLines(rows, entry->item(7));
      structure = ParseStructureRows(rows);
    }
  }
  // Empty when there is no session, the number is empty, or no entry was found.
  structure_ = std::move(structure);
  view().StructureChanged();
  return true;
}

void LinkChoiceLogic::ForgetSession() {
  // Mode and formats are kept; session, callbacks and read state are cleared, and all three
  // notifications then empty the widgets.
  files_ = nullptr;
  take_ = nullptr;
  goTo_ = nullptr;
  fetch_ = nullptr;
  convert_ = nullptr;
  run_ = nullptr;
  tree_.Clear();
  start_.clear();
  structure_.clear();
  view().TreeChanged();
  view().RecordChanged();
  view().StructureChanged();
}

void LinkChoiceLogic::Click(LinkNode* node) {
  // Ignored for a null node, with no session, or on a broken connection.
  if (!node || !files_ || connectionLost()) return;
  // Selection and identifier move before the record is read, so they move even when that read
  // fails.
  tree_.selected = node;
  tree_.identifier = display(node->recordNumber);
  view().SelectionChanged();
  showRecord(node->recordNumber);
}

void LinkChoiceLogic::Search(const std::string& text) {
  if (!files_) return;
  // Only a match found by the tree's search is clicked, which reads its record.
  if (LinkNode* node = tree_.NextMatch(text)) Click(node);
}

void LinkChoiceLogic::GoTo() {
  if (!goTo_) return;
  // The callback may close the window, which forgets nothing; a copy keeps it alive meanwhile.
  const LinkGoToCallback goTo = goTo_;
  // The window closes only when the callback answers true.
  if (goTo(tree_.identifier)) view().Close();
}

void LinkChoiceLogic::Take(int node) {
  // The range check comes before the callback check, so the message shows even without a take
  // callback.
  if (node < 0 || node >= int(structure_.size())) {
    view().ShowMessage("Najpierw trzeba zaznaczyć wiersz"_cp);
    return;
  }
  if (!take_) return;
  const LinkTakeCallback take = take_;
  // The value handed back is the node's value; a true answer closes the window.
  if (take(structure_[std::size_t(node)].value)) view().Close();
}

void LinkChoiceLogic::Fetch() {
  if (fetch_) {
    const LinkImportCallback fetch = fetch_;
    // The identifier field, set from Edit1 by the button handler, is passed on; the window stays
    // open.
    fetch(tree_.identifier);
  }
}

void LinkChoiceLogic::Convert() {
  if (convert_) {
    const LinkImportCallback convert = convert_;
    convert(tree_.identifier);
  }
}

// ---- TWyborPowiazan ----

namespace {

QPushButton* button(QWidget* parent, QLayout* layout, const char* name, const std::string& text) {
  auto* b = new QPushButton(platform::toQt(text), parent);
  b->setObjectName(name);
  // The button is not auto-default; it is placed in the given layout and owned by parent.
  b->setAutoDefault(false);
  layout->addWidget(b);
  return b;
}

QIcon picture(const char* file) {
  const QImage image = forms::try_form_picture(file);
  // A missing or unreadable image gives a null icon.
  return image.isNull() ? QIcon() : QIcon(QPixmap::fromImage(image));
}

}  // namespace


// The layout from top to bottom is the fields row, the import panel, the links tree, the record
// view and the structure panel; the tree and the structure panel take the extra height.
TWyborPowiazan::TWyborPowiazan() : QWidget(nullptr, Qt::Window) {
  setObjectName("TWyborPowiazan");
  setWindowTitle(platform::toQt("Powiązania rekordów ZUVA"_cp));
  resize(560, 520);

  auto* column = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  Edit1 = new QLineEdit(this);
  Edit1->setObjectName("Edit1");
  top->addWidget(Edit1);
  IdzButton = button(this, top, "IdzButton", "Idź do"_cp);
  Edit2 = new QLineEdit(this);
  Edit2->setObjectName("Edit2");
  top->addWidget(Edit2);
  SzukajButton = button(this, top, "SzukajButton", "Wyszukaj");
  column->addLayout(top);

  ImportPanel = new QWidget(this);
  ImportPanel->setObjectName("ImportPanel");
  auto* imports = new QHBoxLayout(ImportPanel);
  imports->setContentsMargins(0, 0, 0, 0);
  PobierzButton = button(ImportPanel, imports, "PobierzButton", "Pobierz");
  KonwertujButton = button(ImportPanel, imports, "KonwertujButton", "Konwertuj");
  imports->addStretch(1);
  column->addWidget(ImportPanel);

  Powiazania = new QTreeWidget(this);
  Powiazania->setObjectName("powiazania");
  Powiazania->setHeaderHidden(true);
  column->addWidget(Powiazania, 1);
  ScrollBox1 = new QScrollArea(this);
  ScrollBox1->setObjectName("ScrollBox1");
  // The rendered view keeps its own size inside the scroll area; recordWidth_ calls drawRecord
  // again when the width changes.
  ScrollBox1->setWidgetResizable(false);
  recordWidth_ = new RecordViewWidth(ScrollBox1, [this] { drawRecord(); });
  column->addWidget(ScrollBox1);

  StructurePanel = new QWidget(this);
  StructurePanel->setObjectName("StructurePanel");
  auto* structure = new QHBoxLayout(StructurePanel);
  structure->setContentsMargins(0, 0, 0, 0);
  StructureTree = new QTreeWidget(StructurePanel);
  StructureTree->setObjectName("StructureTree");
  StructureTree->setHeaderHidden(true);
  structure->addWidget(StructureTree, 1);
  OKButton = new QPushButton("OK", StructurePanel);
  OKButton->setObjectName("OKButton");
  OKButton->setAutoDefault(false);
  structure->addWidget(OKButton, 0, Qt::AlignBottom);
  column->addWidget(StructurePanel, 1);

  // Set only after all widgets exist, since notifications from the logic reach them.
  logic_.SetView(this);

  auto on = [this](auto* sender, auto signal, std::function<void()> fn) {
    // Each handler is copied into the slot and runs through guarded.
    connect(sender, signal, this, [fn] { guarded(fn); });
  };
  on(IdzButton, &QPushButton::clicked, [this] {
    // What the user typed in Edit1 is what the go-to callback receives.
    logic_.IdentifierField() = platform::fromQt(Edit1->text());
    logic_.GoTo();
  });
  on(SzukajButton, &QPushButton::clicked, [this] { logic_.Search(platform::fromQt(Edit2->text())); });
  on(Edit2, &QLineEdit::returnPressed, [this] { logic_.Search(platform::fromQt(Edit2->text())); });
  on(PobierzButton, &QPushButton::clicked, [this] {
    logic_.IdentifierField() = platform::fromQt(Edit1->text());
    logic_.Fetch();
  });
  on(KonwertujButton, &QPushButton::clicked, [this] {
    logic_.IdentifierField() = platform::fromQt(Edit1->text());
    logic_.Convert();
  });
  on(OKButton, &QPushButton::clicked, [this] { logic_.Take(selectedStructureNode()); });
  auto nodeOf = [this](QTreeWidgetItem* item) -> LinkNode* {
    // A linear search of items_; an item not found gives null, which Click ignores.
    for (auto& [node, it] : items_)
      if (it == item) return const_cast<LinkNode*>(node);
    return nullptr;
  };
  connect(Powiazania, &QTreeWidget::itemClicked, this, [this, nodeOf](QTreeWidgetItem* item) {
    guarded([&] { logic_.Click(nodeOf(item)); });
  });
  // A double click goes to the record (the links window's own toggles the local collection).
  connect(Powiazania, &QTreeWidget::itemDoubleClicked, this, [this, nodeOf](QTreeWidgetItem* item) {
    guarded([&] {
      // Only items of known nodes go on; the identifier comes from Edit1 as with "Idź do".
      if (!nodeOf(item)) return;
      logic_.IdentifierField() = platform::fromQt(Edit1->text());
      logic_.GoTo();
    });
  });
  connect(StructureTree, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
    guarded([&] {
      if (!item) return;
      // Made current so that selectedStructureNode returns its index.
      StructureTree->setCurrentItem(item);
      logic_.Take(selectedStructureNode());
    });
  });
}

QTreeWidgetItem* TWyborPowiazan::ItemOf(const LinkNode* node) const {
  // A linear search; a node not in items_ gives null.
  for (const auto& [n, item] : items_)
    if (n == node) return item;
  return nullptr;
}

int TWyborPowiazan::selectedStructureNode() const {
  QTreeWidgetItem* item = StructureTree->currentItem();
  // The item must be both current and selected; its index in StructureNodes was stored by
  // syncStructure.
  if (!item || !item->isSelected()) return -1;
  return item->data(0, Qt::UserRole).toInt();
}

void TWyborPowiazan::syncTree() {
  // items_ is cleared together with the widget items it points to, then refilled by ShowLinkNodes.
  Powiazania->clear();
  items_.clear();
  if (!logic_.Roots().empty() && !picturesLoaded_) {
    // Loaded the first time a tree is built; a picture that cannot be loaded leaves its nodes
    // without one.
    pictures_[0] = picture("pow-kole.bmp");
    pictures_[1] = picture("pow-pust.bmp");
    picturesLoaded_ = true;
  }
  ShowLinkNodes(Powiazania, logic_.Roots(), pictures_, items_);
  if (QTreeWidgetItem* item = ItemOf(logic_.Selected())) {
    Powiazania->setCurrentItem(item);
    Powiazania->scrollToItem(item);
  }
  // The identifier field is refreshed from the logic on each sync.
  Edit1->setText(platform::toQt(logic_.IdentifierField()));
}

// The box is shown over this window rather than over the program.
void TWyborPowiazan::ShowMessage(const std::string& text) { platform::showPlainMessageOver(text, this); }

void TWyborPowiazan::SelectionChanged() {
  if (QTreeWidgetItem* item = ItemOf(logic_.Selected())) {
    Powiazania->setCurrentItem(item);
    Powiazania->scrollToItem(item);
  }
  Edit1->setText(platform::toQt(logic_.IdentifierField()));
}

void TWyborPowiazan::syncRecord() {
  Edit1->setText(platform::toQt(logic_.IdentifierField()));
  // The record view is redrawn through recordWidth_, at the scroll area's current width.
  recordWidth_->draw();
}

void TWyborPowiazan::drawRecord() {
  // The lines are copied from the logic before rendering.
  const std::vector<std::string> lines = logic_.Lines();
  // Drawn without a link callback: the view's links do nothing here.
  forms::render_view(&lines, ScrollBox1, {});
}

void TWyborPowiazan::syncStructure() {
  Edit1->setText(platform::toQt(logic_.IdentifierField()));
  StructureTree->clear();
  std::vector<QTreeWidgetItem*> items;
  const std::vector<PickerNode>& nodes = logic_.StructureNodes();
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    const PickerNode& n = nodes[i];
    // A parent index must be lower than its child's, since items[parent] must already exist; for
    // parents -1, 0, 0 the tree has one root with two children.
    auto* item = n.parent < 0 ? new QTreeWidgetItem(StructureTree) : new QTreeWidgetItem(items[std::size_t(n.parent)]);
    item->setText(0, platform::toQt(n.caption));
    // The stored index is what Take later uses to pick the value.
    item->setData(0, Qt::UserRole, int(i));
    items.push_back(item);
  }
  StructureTree->expandAll();
}

void TWyborPowiazan::ShowOver(QWidget* caller) {
  const bool structure = logic_.CurrentMode() == LinkChoiceLogic::Mode::Structure;
  const bool import = logic_.CurrentMode() == LinkChoiceLogic::Mode::Import;
  // The record view shows except in structure mode, the structure panel only in it, and the import
  // panel only in import mode.
  ScrollBox1->setVisible(!structure);
  ScrollBox1->setFixedHeight(forms::scaled(kRecordViewHeight));
  StructurePanel->setVisible(structure);
  ImportPanel->setVisible(import);
  // Each import button is enabled only in import mode with its callback given.
  PobierzButton->setEnabled(import && logic_.HasFetch());
  KonwertujButton->setEnabled(import && logic_.HasConvert());
  // The buttons and fields follow the form engine's font height and scale.
  QFont f = font();
  forms::set_font_height(f, forms::scaled(forms::form_settings().fontHeight));
  setFont(f);

  // The window is reparented only when the caller changes; the old caller's event filter is
  // removed first.
  if (caller != caller_) {
    if (caller_) caller_->removeEventFilter(this);
    const QRect placed = geometry();
    // A window of its own over the caller: a modal caller does not block what is its own.
    setParent(caller, Qt::Window);
    // setParent hides the widget, and the geometry is restored so the window stays where it was.
    setGeometry(placed);
    caller_ = caller;
    if (caller_) caller_->installEventFilter(this);
  }
  // The first showing is centred over the caller; later ones keep where the user put the window.
  if (!placed_ && caller) {
    QRect r(QPoint(0, 0), size());
    r.moveCenter(caller->frameGeometry().center());
    if (const QScreen* screen = caller->screen()) {
      const QRect area = screen->availableGeometry();
      // Clamped into the screen's free area: a 560-wide window centred at x 100 on a screen
      // starting at 0 is moved from -180 to 0.
      r.moveLeft(std::max(area.left(), std::min(r.left(), area.right() - r.width())));
      r.moveTop(std::max(area.top(), std::min(r.top(), area.bottom() - r.height())));
    }
    move(r.topLeft());
  }
  show();
  // Set after the first showing, so later calls keep the user's placement.
  placed_ = true;
  raise();
  activateWindow();
  // The record view was drawn before the window had its size: drawn again at its real width.
  if (QLayout* l = layout()) l->activate();
  recordWidth_->follow();
  if (QTreeWidgetItem* item = ItemOf(logic_.Selected())) Powiazania->scrollToItem(item);
}

void TWyborPowiazan::release() {
  // Nothing to undo without a caller or a parent.
  if (!caller_ && !parentWidget()) return;
  if (caller_) caller_->removeEventFilter(this);
  caller_ = nullptr;
  const QRect placed = geometry();
  // The window is left with no parent, so a caller freed later does not take it along; its
  // geometry is kept.
  setParent(nullptr, Qt::Window);
  setGeometry(placed);
}

void TWyborPowiazan::CloseWindow() {
  // Hidden before release, which hides it again through setParent.
  hide();
  release();
}

void TWyborPowiazan::ForgetSession() {
  // The logic's notifications empty the widgets before the window closes.
  logic_.ForgetSession();
  CloseWindow();
}

void TWyborPowiazan::closeEvent(QCloseEvent* event) {
  // The close is accepted, then the window hides and gives up its caller.
  event->accept();
  CloseWindow();
}

bool TWyborPowiazan::eventFilter(QObject* watched, QEvent* event) {
  // A caller that goes away takes the window down with it, never along with it.
  if (watched == caller_ && event->type() == QEvent::Hide) CloseWindow();
  return QWidget::eventFilter(watched, event);
}

void TWyborPowiazan::SetListFont(const std::string& name, int size) {
  for (QWidget* w : {static_cast<QWidget*>(Powiazania), static_cast<QWidget*>(ScrollBox1),
                     static_cast<QWidget*>(StructureTree)}) {
    QFont f = w->font();
    // An empty name keeps the family and a size of 0 keeps the size, for each of the three
    // widgets.
    if (!name.empty()) f.setFamily(platform::toQt(name));
    if (size != 0) f.setPointSize(size);
    w->setFont(f);
  }
}

// ---- entry points ----

void show_links_window(TWyborPowiazan& w, QWidget* caller, session::zuva_files& files, const std::string& recordNumber,
                       const std::string& kind, LinkTakeCallback take, LinkGoToCallback goTo) {
  w.Logic().ShowBrowse(files, recordNumber, kind, std::move(take), std::move(goTo));
  // The window is always shown, even when building the tree failed.
  w.ShowOver(caller);
}

void show_links_for_import(TWyborPowiazan& w, QWidget* caller, session::zuva_files& files, const std::string& recordNumber,
                           const std::string& kind, LinkImportCallback convert, LinkImportCallback fetch,
                           LinkRequestRunner run) {
  // Shown only when every request was answered; otherwise the runner has reported the failure.
  if (w.Logic().ShowImport(files, recordNumber, kind, std::move(convert), std::move(fetch), std::move(run)))
    w.ShowOver(caller);
}

void show_links_structure(TWyborPowiazan& w, QWidget* caller, session::zuva_files& files, const std::string& recordNumber,
                          const std::string& kind, LinkTakeCallback take, LinkGoToCallback goTo,
                          std::int32_t structureFormat) {
  w.Logic().ShowStructure(files, recordNumber, kind, std::move(take), std::move(goTo), structureFormat);
  // Shown whatever the tree and structure reads returned.
  w.ShowOver(caller);
}


}  // namespace windows
