/*
 * Implements three modal picker dialogs and the cell list one of them draws with. TOknoListy
 * offers a list or tree of choices parsed from text. It returns at once when zero or one item can
 * be chosen, and otherwise returns the stored value of the double-clicked cell or node.
 * TSmallBrowser shows a tabbed browser over the session's indexes: run fills the tabs and history,
 * useIndex builds a fresh source and LMBrowser for each tab, and the source's action callback
 * feeds clicks back into the history combo, the structure tree or a link command.
 * TOknoListyZamowien wraps one LMBrowser over an order-list source whose chosen hook accepts the
 * dialog. Browsers and sources live only for one use and are freed once exec returns.
 */
#include "windows/lookups/picker_windows.h"
#include "windows/common/picker_calls.h"
#include "catalogue/settings_loader.h"

#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPalette>
#include <QPushButton>
#include <QTabBar>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <optional>

#include "forms/lm_browser.h"
#include "forms/picture_viewer.h"
#include "forms/record_view.h"
#include "platform/codepage.h"
#include "platform/graphics.h"
#include "platform/message_dialog.h"
#include "session/run_program.h"
#include "session/wait_window.h"
#include "session/zuva_files.h"
#include "catalogue/link_commands.h"
#include "windows/common/server_picture.h"
#include "catalogue/index_source.h"
#include "windows/common/errors_once.h"

namespace windows {

using platform::literals::operator""_cp;

namespace {

// The modal result with which the link choice window's hand-back text closes the record picker.
constexpr int kHandedBack = 8;
// The show mode programs of "@" links are started with (shown normally).
constexpr int kShowMode = 5;

// The parent widget takes ownership of the button, so callers never delete it.
QPushButton* button(const std::string& text, const char* name, QWidget* parent) {
  auto* b = new QPushButton(platform::toQt(text), parent);
  b->setObjectName(name);
  // Enter belongs to the search field, not to a default button.
  b->setAutoDefault(false);
  return b;
}

// The tree items of parsed nodes (parents always come before their children).
std::vector<QTreeWidgetItem*> fillTree(QTreeWidget* tree, const std::vector<PickerNode>& nodes) {
  std::vector<QTreeWidgetItem*> items;
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    const PickerNode& n = nodes[i];
    // Relies on the parsed order: a child's parent index must name an item already pushed, so a
    // node with parent 1 hangs under items[1]. A negative parent makes a top-level item.
    auto* item = n.parent < 0 ? new QTreeWidgetItem(tree) : new QTreeWidgetItem(items[std::size_t(n.parent)]);
    item->setText(0, platform::toQt(n.caption));
    // The node's position is kept as user data so that a double click can map the item back to
    // values_, which is filled in the same order.
    item->setData(0, Qt::UserRole, int(i));
    items.push_back(item);
  }
  tree->expandAll();
  return items;
}

}  // namespace

// ---- TListBrowser ----

TListCell::TListCell(TListBrowser* b, int i, QWidget* parent) : QScrollArea(parent), browser(b), index(i) {
  setObjectName("LMklatka");
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setAutoFillBackground(true);
  viewport()->setAutoFillBackground(true);
  mark(false);
}

void TListCell::mark(bool marked) {
  QPalette p = viewport()->palette();
  // Marking clears the low byte of the stored value, so the default 0xFFFFFF becomes 0xFFFF00
  // while the cell is selected.
  p.setColor(QPalette::Window, platform::colorFromBGR(marked ? (background & 0xFFFF00) : background));
  viewport()->setPalette(p);
  // The rendered content widget gets the same palette so that its area matches the viewport's
  // color.
  if (widget()) widget()->setPalette(p);
}

void TListCell::mousePressEvent(QMouseEvent* e) {
  // Accepting keeps the press from reaching the enclosing scroll area, including for other
  // buttons.
  e->accept();
  if (e->button() != Qt::LeftButton) return;
  // The cell is marked before the callback runs, so the owner already sees the highlight when it
  // handles "!n".
  browser->Select(index);
  browser->Click("!" + std::to_string(index));
}

void TListCell::mouseDoubleClickEvent(QMouseEvent* e) {
  e->accept();
  if (e->button() != Qt::LeftButton) return;
  // A double click is preceded by a press, so the owner receives "!n" before "*n".
  browser->Click("*" + std::to_string(index));
}

TListBrowser::TListBrowser(QScrollArea* box, Callback callback, int cellWidth, int cellHeight)
    : box_(box),
      callback_(std::move(callback)),
      cellWidth_(std::max(cellWidth, 1)),
      // Given for the original's screen font, as every list's cell height.
      cellHeight_(forms::ScaledCellHeight(cellHeight, box->font())) {
  content_ = new QWidget;
  content_->setObjectName("ListContent");
  // The content starts with zero height and grows by one cell height for each AddCell.
  content_->resize(cellWidth_, 0);
  // The content is not resized with the box, so it keeps the height computed from the cell count
  // and the box scrolls over it.
  box_->setWidgetResizable(false);
  box_->setWidget(content_);
}

TListBrowser::~TListBrowser() {
  // The scroll box frees its content with every cell in it.
  if (box_ && box_->widget() == content_) {
    QWidget* content = box_->takeWidget();
    content->hide();
    // The cells are children of the content and go with it; deletion waits for the event loop.
    content->deleteLater();
  }
}

void TListBrowser::AddCell(const std::vector<std::string>& lines) {
  // The index equals the count before the push, so cells are numbered in the order they are added.
  // With a 40-pixel cell, the third cell (index 2) sits at y 80 and the content grows to 120.
  const int index = static_cast<int>(cells_.size());
  auto* cell = new TListCell(this, index, content_);
  cell->setGeometry(0, index * cellHeight_, cellWidth_, cellHeight_);
  content_->resize(cellWidth_, (index + 1) * cellHeight_);
  // Link actions inside the rendered lines reach the same callback as cell clicks.
  forms::render_view(&lines, cell, [this](const std::string& action) { Click(action); });
  // A selection made before this cell existed is shown as soon as the cell is added.
  cell->mark(index == selected_);
  cell->show();
  cells_.push_back(cell);
}

void TListBrowser::Select(int index) {
  // Out-of-range old or new indexes are skipped, so Select(-1) only unmarks the current cell.
  if (selected_ >= 0 && selected_ < int(cells_.size())) cells_[std::size_t(selected_)]->mark(false);
  selected_ = index;
  if (index >= 0 && index < int(cells_.size())) cells_[std::size_t(index)]->mark(true);
}

void TListBrowser::Click(const std::string& text) {
  // With an empty callback the click is dropped.
  if (callback_) callback_(text);
}

// ---- TOknoListy ----


TOknoListy::TOknoListy() {
  setObjectName("TOknoListy");
  setWindowTitle(platform::toQt("Wybór z listy"_cp));
  ScrollBox = new QScrollArea(this);
  ScrollBox->setObjectName("ScrollBox");
  ScrollBox->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  Tree = new QTreeWidget(this);
  Tree->setObjectName("Tree");
  Tree->setHeaderHidden(true);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(ScrollBox);
  layout->addWidget(Tree);
  resize(480, 400);
  // Only a double click picks a node; a single click just moves the current item.
  connect(Tree, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) { nodeDoubleClicked(item); });
}

void TOknoListy::cellClicked(const std::string& text) {
  // Only texts that CellIndexOf reads with the '*' marker choose a value; an index past values_ is
  // ignored and the window stays open.
  if (const auto index = CellIndexOf(text, '*')) {
    if (*index < int(values_.size())) {
      result_ = values_[std::size_t(*index)];
      accept();
    }
  }
}

void TOknoListy::nodeDoubleClicked(QTreeWidgetItem* item) {
  if (!item) return;
  const int index = item->data(0, Qt::UserRole).toInt();
  // Nodes with an empty value cannot be chosen, and the window stays open.
  if (index < 0 || index >= int(values_.size()) || values_[std::size_t(index)].empty()) return;
  result_ = values_[std::size_t(index)];
  accept();
}

std::string TOknoListy::chooseFromList(const std::string& items, const std::string& defaultValue) {
  Tree->hide();
  ScrollBox->show();
  // The previous browser is dropped before parsing, so its cells are gone even when no window
  // opens.
  browser_.reset();
  values_.clear();
  const std::vector<ListChoiceItem> list = ParseListChoice(items);
  // With no items the default comes back at once; with exactly one item its value comes back
  // without a window.
  if (list.empty()) return defaultValue;
  if (list.size() == 1) return list.front().value;
  // The layout is activated first so that ScrollBox->width() gives the laid-out width the cells
  // are sized from.
  layout()->activate();
  browser_ = std::make_unique<TListBrowser>(
      ScrollBox, [this](const std::string& text) { cellClicked(text); }, ScrollBox->width() - 21, 40);
  for (const ListChoiceItem& item : list) {
    values_.push_back(item.value);
    browser_->AddCell(item.lines);
  }
  // The result is reset to the default so that a value from an earlier run cannot carry over.
  result_ = defaultValue;
  const int r = exec();
  browser_.reset();
  // Any rejection, such as Escape or closing the window, returns the default.
  return r == QDialog::Accepted ? result_ : defaultValue;
}

std::string TOknoListy::chooseFromTree(const std::string& tree, const std::string& defaultValue) {
  ScrollBox->hide();
  Tree->show();
  Tree->clear();
  values_.clear();
  const TreeChoice choice = ParseTreeChoice(tree, defaultValue);
  // ParseTreeChoice counts the choosable nodes: with none the default comes back, and with one its
  // value comes back, both without a window.
  if (choice.choosable == 0) return defaultValue;
  if (choice.choosable == 1) return choice.lastValue;
  const std::vector<QTreeWidgetItem*> items = fillTree(Tree, choice.nodes);
  for (const PickerNode& n : choice.nodes) values_.push_back(n.value);
  // The node matching the default, if any, starts out as the current item.
  if (choice.defaultNode >= 0) Tree->setCurrentItem(items[std::size_t(choice.defaultNode)]);
  result_ = defaultValue;
  const int r = exec();
  // The tree is cleared after the run so that stale items are not shown the next time.
  Tree->clear();
  return r == QDialog::Accepted ? result_ : defaultValue;
}

// ---- TSmallBrowser ----


TSmallBrowser::TSmallBrowser(const ProgramSettings& settings, LinkChoiceCalls& linkChoice)
    : settings_(settings), linkChoice_(linkChoice) {
  setObjectName("TSmallBrowser");
  setWindowTitle(platform::toQt("Wybierz rekord"));
  MainMenu = new QMenuBar(this);
  MainMenu->setObjectName("MainMenu");
  // The format menu is shown but has no entries of its own.
  MainMenu->addMenu(platform::toQt("Format"))->setObjectName("Format");
  History = new QComboBox(this);
  History->setObjectName("History");
  History->setEditable(false);
  History->setMinimumContentsLength(12);
  SearchField = new QLineEdit(this);
  SearchField->setObjectName("SearchField");
  SzukajButton = button("Szukaj", "SzukajButton", this);
  IdzDoButton = button("Idź do"_cp, "IdzDoButton", this);
  BrowserTabs = new QTabBar(this);
  BrowserTabs->setObjectName("BrowserTabs");
  BrowserTabs->setExpanding(false);
  BrowserPanel = new QWidget(this);
  BrowserPanel->setObjectName("BrowserPanel");
  // Resizes of the panel are caught in eventFilter so the browser can rebuild itself.
  BrowserPanel->installEventFilter(this);
  BottomPanel = new QWidget(this);
  BottomPanel->setObjectName("BottomPanel");
  StructureTree = new QTreeWidget(BottomPanel);
  StructureTree->setObjectName("StructureTree");
  StructureTree->setHeaderHidden(true);
  OKButton = button("OK", "OKButton", BottomPanel);

  auto* top = new QHBoxLayout;
  top->addWidget(History, 1);
  top->addWidget(SearchField, 1);
  top->addWidget(SzukajButton);
  top->addWidget(IdzDoButton);
  auto* bottom = new QHBoxLayout(BottomPanel);
  bottom->setContentsMargins(0, 2, 0, 2);
  bottom->addWidget(StructureTree, 1);
  bottom->addWidget(OKButton, 0, Qt::AlignBottom);
  auto* layout = new QVBoxLayout(this);
  layout->setMenuBar(MainMenu);
  layout->addLayout(top);
  layout->addWidget(BrowserTabs);
  layout->addWidget(BrowserPanel, 1);
  layout->addWidget(BottomPanel);
  resize(600, 520);

  connect(SzukajButton, &QPushButton::clicked, this, [this] { SzukajClick(); });
  connect(SearchField, &QLineEdit::returnPressed, this, [this] { SzukajClick(); });
  connect(OKButton, &QPushButton::clicked, this, [this] { OKClick(); });
  connect(BrowserTabs, &QTabBar::currentChanged, this, [this](int index) {
    // filling_ is set around tab changes made in code, so that only the user's tab changes reach
    // useIndex through tabChanged.
    if (!filling_) tabChanged(index);
  });
  connect(StructureTree, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
    // In Record mode the tree is hidden and double clicks do nothing. In Structure mode the node
    // becomes current, and pickStructureNode reads it after exec.
    if (mode_ != Mode::Structure || !item) return;
    StructureTree->setCurrentItem(item);
    accept();
  });
}

std::string TSmallBrowser::historyText() const {
  // Empty when the history has no current entry; OKClick treats that as nothing selected.
  return History->currentIndex() < 0 ? std::string() : platform::fromQt(History->currentText());
}

void TSmallBrowser::pushHistory(const std::string& identifier) {
  const QString id = platform::toQt(identifier);
  const int at = History->findText(id, Qt::MatchExactly | Qt::MatchCaseSensitive);
  // If the text is already first, nothing moves. If it is found further down, it is moved to the
  // front; if it is missing (-1), it is inserted. For example, [A,B,C] with C pushed becomes
  // [C,A,B].
  if (at != 0) {
    if (at > 0) History->removeItem(at);
    History->insertItem(0, id);
  }
  History->setCurrentIndex(0);
}

void TSmallBrowser::freeBrowser() {
  // The browser is deleted before the source it reads from.
  delete browser_;
  browser_ = nullptr;
  source_.reset();
}

bool TSmallBrowser::useIndex(int indexNumber) {
  // An index that could not be read is not shown as an empty list: on a broken connection (or one
  // that breaks while the new list reads its rows) its text once, and the list shown stays under
  // its own tab.
  std::optional<ErrorsOnce> once;
  // Connection errors are watched only when a session is set.
  if (files_) once.emplace(files_->Client());
  // Moves the tab back to the list still shown without rerunning tabChanged, and reports failure.
  auto keepShown = [this] {
    filling_ = true;
    BrowserTabs->setCurrentIndex(shownIndex_);
    filling_ = false;
    return false;
  };
  // If the connection is already broken while a list is shown, that list is kept. With no list
  // yet, a new one is built anyway.
  if (browser_ && once && once->broken()) return keepShown();
  auto source = std::make_unique<zuva_serwer>(
      *files_, [this](char code, const std::string& text, const std::string& key) { action(code, text, key); },
      indexNumber);
  auto* browser = new forms::LMBrowser(BrowserPanel, source.get(), 60, this);
  // This is checked again after the new browser has read its rows. On failure the browser is
  // deleted, and its source is then freed by the unique_ptr on return.
  if (browser_ && once && once->broken()) {
    delete browser;
    return keepShown();
  }
  // The old pair is freed only once the new one is known to be usable.
  freeBrowser();
  source_ = std::move(source);
  browser_ = browser;
  shownIndex_ = indexNumber;
  return true;
}

void TSmallBrowser::showAndSelect(const std::string& key) {
  if (!browser_ || key.empty()) return;
  browser_->ShowAt(key);
  browser_->SelectKey(key);
}

int TSmallBrowser::run(session::zuva_files& files, const std::string& start) {
  files_ = &files;
  // The first character of the start text, or a space, is the expected record kind that
  // KindAcceptable checks.
  expected_ = start.empty() ? ' ' : start[0];
  handBack_.clear();
  // The tabs are refilled with one tab per session index while filling_ is set, so the removals
  // and additions do not trigger useIndex.
  filling_ = true;
  while (BrowserTabs->count() > 0) BrowserTabs->removeTab(0);
  for (const auto& index : files.Indexes()) BrowserTabs->addTab(platform::toQt(index->Name()));
  BrowserTabs->setCurrentIndex(0);
  History->clear();
  filling_ = false;
  // The layout is activated so that BrowserPanel has its real size before the browser is built
  // inside it.
  layout()->activate();
  useIndex(0);
  // A start text of two or more characters is pushed as history and located in the first index. A
  // one-character start only sets the expected kind.
  if (start.size() >= 2) {
    pushHistory(start);
    showAndSelect(source_->locate(start));
  }
  // The structure tree opens for the record selected at the start, if any.
  if (mode_ == Mode::Structure) buildStructureTree();
  OKButton->setFocus();
  const int result = exec();
  // After exec the tabs are emptied and files_ is cleared, so any later source callbacks into
  // action are ignored.
  freeBrowser();
  filling_ = true;
  while (BrowserTabs->count() > 0) BrowserTabs->removeTab(0);
  filling_ = false;
  files_ = nullptr;
  return result;
}

std::string TSmallBrowser::pickRecord(session::zuva_files& files, const std::string& start) {
  mode_ = Mode::Record;
  StructureTree->hide();
  StructureTree->clear();
  values_.clear();
  // The panel height is the button height plus the layout's 2-pixel top and bottom margins.
  BottomPanel->setFixedHeight(OKButton->sizeHint().height() + 4);
  const int result = run(files, start);
  // Accepted returns the first history entry, which is the last identifier pushed; any other
  // result returns the start text.
  return result == QDialog::Accepted ? platform::fromQt(History->currentText()) : start;
}

std::string TSmallBrowser::pickStructureNode(session::zuva_files& files, const std::string& formatType,
                                             const std::string& start) {
  mode_ = Mode::Structure;
  StructureTree->show();
  StructureTree->clear();
  values_.clear();
  BottomPanel->setFixedHeight(100);
  // A negative format id makes buildStructureTree leave the tree empty.
  structureFormat_ = files.FormatIdOfType(formatType);
  const int result = run(files, start);
  std::string value;
  if (result == QDialog::Accepted) {
    if (QTreeWidgetItem* item = StructureTree->currentItem()) {
      const int index = item->data(0, Qt::UserRole).toInt();
      if (index >= 0 && index < int(values_.size())) value = values_[std::size_t(index)];
    }
  } else if (result == kHandedBack) {
    value = handBack_;
  }
  StructureTree->clear();
  values_.clear();
  return value;
}

void TSmallBrowser::buildStructureTree() {
  StructureTree->clear();
  values_.clear();
  if (structureFormat_ < 0 || !browser_ || !source_ || !source_->Cursor()) return;
  const std::string key = browser_->SelectedKey;
  if (key.empty()) return;
  session::zuva_order* cursor = source_->Cursor();
  // The cursor's format is switched only for this read and then restored, so the list keeps
  // showing its own format.
  const std::int32_t saved = cursor->FormatId();
  cursor->SetFormatId(structureFormat_);
  const auto rows = source_->rows(key);
  cursor->SetFormatId(saved);
  if (!rows) return;
  const std::vector<PickerNode> nodes = ParseStructureRows(*rows);
  // values_ is filled in node order, matching the user data fillTree stores.
  for (const PickerNode& n : nodes) values_.push_back(n.value);
  fillTree(StructureTree, nodes);
}

void TSmallBrowser::action(char code, const std::string& text, const std::string& key) {
  if (!files_) return;
  // '!' is a click and '*' a double click from the browser; both push the row's text into the
  // history.
  if (code == '!' || code == '*') {
    pushHistory(text);
    // In Structure mode a click only rebuilds the tree for the newly selected record and never
    // closes the window.
    if (mode_ == Mode::Structure) {
      buildStructureTree();
      return;
    }
    if (code == '*') {
      // In Record mode a double click accepts only a record whose kind matches expected_.
      if (!KindAcceptable(*files_, expected_, text)) {
        platform::showPlainMessage("Rodzaj wskazanego rekordu nie jest odpowiedni");
        return;
      }
      accept();
    }
    return;
  }
  // Link commands arrive with code 'L'; any other code is ignored.
  if (code == 'L') linkCommand(text, key);
}

void TSmallBrowser::linkCommand(const std::string& command, const std::string& key) {
  const LinkCommand c = ParseLinkCommand(command, LinkHost::Picker);
  switch (c.kind) {
    case LinkKind::Picture: {
      ShowServerPicture(files_->Client(), c.arg1, settings_.workingFolder);
      return;
    }
    case LinkKind::Program:
      // The folder argument is passed only when the command carries one.
      session::RunProgram(c.arg1, std::string(), c.hasFolder ? c.arg2 : std::string(), kShowMode);
      return;
    case LinkKind::TabSwitch: {
      const int index = IndexOfLinkName(*files_, c.arg1);
      if (index < 0) return;
      // The tab is moved under filling_ so that tabChanged does not run useIndex a second time.
      filling_ = true;
      BrowserTabs->setCurrentIndex(index);
      filling_ = false;
      // If the connection is broken, useIndex has already restored the tab and nothing is
      // searched.
      if (!useIndex(index)) return;
      // Not found: the new browser already shows the index from its first entry.
      showAndSelect(source_->search(c.arg2));
      return;
    }
    case LinkKind::Links: {
      // Without a source or a record number for the row, no link window opens.
      const std::string n = source_ ? source_->record_number(key) : std::string();
      if (n.empty()) return;
      // The row is selected so that the list matches the record whose links are shown.
      browser_->SelectKey(key);
      auto take = [this](const std::string& text) { return takeCallback(text); };
      auto goTo = [this](const std::string& identifier) { return goToCallback(identifier); };
      // Shown over the picker, whose modality would otherwise keep every click from it.
      if (mode_ == Mode::Structure)
        linkChoice_.show_links_structure(this, *files_, n, c.arg2, take, goTo, structureFormat_);
      else
        linkChoice_.show_links_window(this, *files_, n, c.arg2, take, goTo);
      return;
    }
    default:
      return;
  }
}

bool TSmallBrowser::takeCallback(const std::string& text) {
  // Calls made while the picker is not shown are refused.
  if (!isVisible()) return false;
  handBack_ = text;
  if (text.empty()) return false;
  // handBack_ is stored even when empty, but only a non-empty text ends the dialog with
  // kHandedBack.
  done(kHandedBack);
  return true;
}

bool TSmallBrowser::goToCallback(const std::string& identifier) {
  if (!isVisible() || !source_) return false;
  // In Record mode, going to an identifier picks it and closes the picker once its kind passes.
  if (mode_ == Mode::Record) {
    // The kind check of "OK" and of a double click: a script that asked for one kind of record
    // never gets another.
    if (!KindAcceptable(*files_, expected_, identifier)) {
      platform::showPlainMessage("Rodzaj wskazanego rekordu nie jest odpowiedni");
      return false;
    }
    pushHistory(identifier);
    accept();
    return false;
  }
  // In Structure mode the identifier only moves and selects the list; an identifier that cannot be
  // located is refused.
  const std::string key = source_->locate(identifier);
  if (key.empty()) return false;
  showAndSelect(key);
  return true;
}

void TSmallBrowser::SzukajClick() {
  if (!source_) return;
  // Whatever key the search returns is shown and selected; showAndSelect ignores an empty key.
  showAndSelect(source_->search(platform::fromQt(SearchField->text())));
}

void TSmallBrowser::OKClick() {
  if (mode_ == Mode::Record) {
    // Record mode needs a history entry whose kind passes the same check as a double click.
    const std::string id = historyText();
    if (id.empty()) {
      platform::showPlainMessage("Najpierw trzeba zaznaczyć rekord"_cp);
      return;
    }
    if (files_ && !KindAcceptable(*files_, expected_, id)) {
      platform::showPlainMessage("Rodzaj wskazanego rekordu nie jest odpowiedni");
      return;
    }
  } else if (!StructureTree->currentItem() || !StructureTree->currentItem()->isSelected()) {
    platform::showPlainMessage("Najpierw trzeba zaznaczyć wiersz"_cp);
    return;
  }
  accept();
}

void TSmallBrowser::tabChanged(int index) {
  // After switching indexes, the record last pushed to the history is located again in the new
  // index.
  if (!files_ || !useIndex(index)) return;
  const std::string id = historyText();
  if (!id.empty()) showAndSelect(source_->locate(id));
}

void TSmallBrowser::keyPressEvent(QKeyEvent* e) {
  // Page and arrow keys that reach the dialog scroll the browser. Other keys keep QDialog's
  // handling, such as Escape to reject.
  if (browser_) {
    switch (e->key()) {
      case Qt::Key_PageUp: browser_->PageUp(); return;
      case Qt::Key_PageDown: browser_->PageDown(); return;
      case Qt::Key_Up: browser_->LineUp(); return;
      case Qt::Key_Down: browser_->LineDown(); return;
      default: break;
    }
  }
  QDialog::keyPressEvent(e);
}

bool TSmallBrowser::eventFilter(QObject* watched, QEvent* e) {
  // The browser rebuilds itself whenever its panel is resized.
  if (watched == BrowserPanel && e->type() == QEvent::Resize && browser_) browser_->Rebuild();
  return QDialog::eventFilter(watched, e);
}

void TSmallBrowser::changeEvent(QEvent* e) {
  // Reactivating the picker closes the link choice window.
  if (e->type() == QEvent::ActivationChange && isActiveWindow()) linkChoice_.CloseLinkChoice();
  QDialog::changeEvent(e);
}

void TSmallBrowser::done(int result) {
  // Accept, reject and done(kHandedBack) all come through here, so the link choice window always
  // closes with the picker.
  linkChoice_.CloseLinkChoice();
  QDialog::done(result);
}

// ---- TOknoListyZamowien ----


TOknoListyZamowien::TOknoListyZamowien() {
  setObjectName("TOknoListyZamowien");
  setWindowTitle(platform::toQt("Zamknięte zamówienia"_cp));
  setWindowFlag(Qt::WindowStaysOnTopHint);
  ListPanel = new QWidget(this);
  ListPanel->setObjectName("ListPanel");
  ListPanel->installEventFilter(this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(ListPanel);
  resize(360, 400);
}

bool TOknoListyZamowien::eventFilter(QObject* watched, QEvent* e) {
  if (watched == ListPanel && e->type() == QEvent::Resize && browser_) browser_->Rebuild();
  return QDialog::eventFilter(watched, e);
}

std::string TOknoListyZamowien::pickOrderList(session::zuva_files& files, const std::string& defaultName) {
  source_ = std::make_unique<zam_server>(files);
  source_->SetName(defaultName);
  // The source's chosen hook is what accepts this dialog.
  source_->chosen = [this] { accept(); };
  layout()->activate();
  browser_ = new forms::LMBrowser(ListPanel, source_.get(), 24, this);
  const int result = exec();
  // The name is read before the source is freed.
  const std::string name = result == QDialog::Accepted ? source_->Name() : defaultName;
  // The browser is deleted before the source it reads from.
  delete browser_;
  browser_ = nullptr;
  source_.reset();
  return name;
}

}  // namespace windows
