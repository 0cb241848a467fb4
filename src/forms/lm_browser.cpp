/*
 * Shows the entries of an LMserwer as a column of cells (LMklatka), each laid out from the entry's
 * markup rows, with navigation buttons along the panel's right edge. LMBrowser keeps cells_ in
 * top-to-bottom order and fills them from the source's first, next, prior and last keys, an empty
 * key meaning no entry. Every navigation runs inside an OperationScope. Within that scope, cells
 * removed while the source was readable are only hidden, so if the connection fails during the
 * operation the earlier cells and geometry return. A click selects the cell's key; links,
 * pictures, checks and double clicks hand an action to the source through the event queue. Freeing
 * is deferred while a cell's mouse handler runs.
 */
#include "forms/lm_browser.h"
#include "platform/user_actions.h"

#include <set>

#include <QApplication>
#include <QBitmap>
#include <QMouseEvent>
#include <QPalette>
#include <QScrollBar>
#include <QStyle>

#include <cmath>
#include <exception>

#include "forms/form_engine.h"
#include "forms/markup_layout.h"
#include "forms/markup_pictures.h"
#include "platform/codepage.h"
#include "platform/window_thread.h"
#include "platform/graphics.h"
#include "platform/message_dialog.h"
#include "session/worker_state.h"

namespace forms {

namespace {

// Engine code run from an event handler must not end the program: a failure is shown and the
// handler returns.
template <typename F>
void Guarded(F&& f) {
  try {
    f();
  } catch (const std::exception& e) {
    platform::showPlainMessage(e.what());
  } catch (...) {
    platform::showPlainMessage("?");
  }
}

}  // namespace

// The folder is held in form_settings; cell layout and the button glyphs both read their pictures
// from it.
void SetPictureFolder(const std::string& folder) { form_settings().browserPictureFolder = folder; }
const std::string& PictureFolder() { return form_settings().browserPictureFolder; }

int ScrollBarWidth() {
  // Measured on the first call only; later style changes are not seen.
  static const int width = QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  return width;
}

// ---- controls inside a cell -------------------------------------------------------------------

LMtext::LMtext(LMklatka* f, QWidget* parent) : QLabel(parent), father(f) {
  setObjectName("LMtext");
  setTextFormat(Qt::PlainText);
  setMargin(0);
  setIndent(0);
}

LMlink::LMlink(LMklatka* f, QWidget* parent, std::string a)
    : QLabel(parent), father(f), action(std::move(a)) {
  setObjectName("LMlink");
  setTextFormat(Qt::PlainText);
  setMargin(0);
  setIndent(0);
  setCursor(Qt::PointingHandCursor);
}

// Hands the link's action over with its cell's key; nothing happens once the cell has no browser.
void LMlink::LMdown() {
  if (father->browser) father->browser->HandOver(father->key(), action);
}

void LMlink::mousePressEvent(QMouseEvent* e) {
  e->accept();
  // Accepting the press keeps it from reaching the cell beneath, so clicking a control does not
  // also select the cell.
  if (e->button() == Qt::LeftButton) Guarded([&] { LMdown(); });
}

LMimage::LMimage(LMklatka* f, QWidget* parent, std::string a)
    : QLabel(parent), father(f), action(std::move(a)) {
  setObjectName("LMimage");
  setCursor(Qt::PointingHandCursor);
}

void LMimage::LMdown() {
  // A picture with an empty action does nothing when clicked.
  if (!action.empty() && father->browser) father->browser->HandOver(father->key(), action);
}

void LMimage::mousePressEvent(QMouseEvent* e) {
  e->accept();
  if (e->button() == Qt::LeftButton) Guarded([&] { LMdown(); });
}

LMcheck::LMcheck(LMklatka* f, QWidget* parent, std::string n)
    : QLabel(parent), father(f), name(std::move(n)) {
  setObjectName("LMcheck");
  setCursor(Qt::PointingHandCursor);
}

// A check hands over its name rather than an action; its shown state is set from source->checked
// in draw and RefreshChecks.
void LMcheck::LMdown() {
  if (father->browser) father->browser->HandOver(father->key(), name);
}

void LMcheck::mousePressEvent(QMouseEvent* e) {
  e->accept();
  if (e->button() == Qt::LeftButton) Guarded([&] { LMdown(); });
}

// ---- the cell ---------------------------------------------------------------------------------

LMklatka::LMklatka(LMBrowser* b, QWidget* panel) : QScrollArea(panel), browser(b) {
  setObjectName("LMklatka");
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  // The content keeps the size its layout gives it, so a layout taller than the cell scrolls
  // vertically; it never scrolls sideways.
  setWidgetResizable(false);
  setFocusPolicy(Qt::NoFocus);
  viewport()->setAutoFillBackground(true);
}

// The colour goes on both the area and its viewport, because the viewport fills its own
// background.
void LMklatka::paintColour(std::uint32_t colour) {
  shownColour_ = colour;
  QPalette pal = palette();
  const QColor c = platform::colorFromBGR(colour);
  pal.setColor(QPalette::Window, c);
  pal.setColor(QPalette::Base, c);
  setPalette(pal);
  viewport()->setPalette(pal);
}

// The cell stays hidden while it is rebuilt. The background returns to white unless the layout
// names another, and the previous content is freed through the event loop rather than at once.
void LMklatka::draw(const std::string& key) {
  key_ = key;
  hide();
  background_ = 0xFFFFFF;
  checklist.clear();
  if (QWidget* old = takeWidget()) {
    old->hide();
    old->deleteLater();
  }
  auto* content = new QWidget;
  content->setObjectName("LMzawartosc");
  content->setAutoFillBackground(false);

  LMserwer* source = browser->source();
  // With no source, no rows, or empty rows, the cell stays blank with 1 x 1 content.
  std::optional<std::vector<std::string>> lines = source ? source->rows(key) : std::nullopt;
  if (lines && !lines->empty()) {
    const std::unique_ptr<MarkupMeasurer> measurer = makeMarkupMeasurer(font());
    MarkupLayoutOptions opt;
    opt.target = MarkupTarget::Cell;
    // The layout uses the cell's current width, so a cell needs its geometry before draw is
    // called, as makeCell does.
    opt.width = width();
    opt.scrollBarWidth = ScrollBarWidth();
    opt.fontHeight = MarkupFontHeight(font());
    opt.filePicture = [](const std::string& file) {
      return BrowserPictureCache().cached_picture(PictureFolder(), file);
    };
    const MarkupLayout layout = LayoutMarkup(*lines, opt, *measurer);
    FontMeasurer fonts(font());
    for (const MarkupItem& item : layout.items) {
      QLabel* control = nullptr;
      switch (item.kind) {
        case MarkupItem::Kind::Text:
        case MarkupItem::Kind::Link: {
          QLabel* label = item.kind == MarkupItem::Kind::Text
                              ? static_cast<QLabel*>(new LMtext(this, content))
                              : new LMlink(this, content, item.action);
          label->setFont(fonts.fontFor(item.font));
          QPalette pal = label->palette();
          pal.setColor(QPalette::WindowText, platform::colorFromBGR(item.colour));
          label->setPalette(pal);
          label->setText(platform::toQt(item.text));
          control = label;
          break;
        }
        case MarkupItem::Kind::Picture:
        case MarkupItem::Kind::InlinePicture:
          control = new LMimage(this, content, item.action);
          break;
        case MarkupItem::Kind::Check: {
          auto* check = new LMcheck(this, content, item.action);
          checklist.push_back(check);
          control = check;
          break;
        }
      }
      // Any item carrying an image gets it as a pixmap, text and link labels included.
      if (!item.image.isNull()) control->setPixmap(QPixmap::fromImage(item.image));
      control->setGeometry(item.rect);
      // A check is visible only while the source reports it as checked. source is non-null here
      // because the rows came from it.
      if (auto* check = qobject_cast<LMcheck*>(control))
        check->setVisible(source->checked(key_, check->name));
    }
    if (layout.background) background_ = *layout.background;
    content->resize(std::max(layout.right, 1), std::max(layout.bottom, 1));
    if (!layout.error.empty()) browser->ReportDrawError(layout.error);
  } else {
    content->resize(1, 1);
  }
  setWidget(content);
  // Only a non-empty key equal to the browser's selection is drawn as marked.
  select(!key_.empty() && key_ == browser->SelectedKey);
  show();
}

// Marking clears the lowest byte of the BGR value: white 0xFFFFFF becomes 0xFFFF00.
void LMklatka::select(bool marked) { paintColour(marked ? (background_ & 0xFFFF00) : background_); }

void LMklatka::LMclick() {
  if (browser) browser->SelectKey(key_);
}

void LMklatka::LMdouble() {
  if (browser) browser->HandOver(key_, "*");
}

void LMklatka::mousePressEvent(QMouseEvent* e) {
  e->accept();
  // pressed_ makes a release count as a click only after a left press on this same cell.
  if (e->button() == Qt::LeftButton) pressed_ = true;
}

void LMklatka::mouseReleaseEvent(QMouseEvent* e) {
  e->accept();
  if (e->button() != Qt::LeftButton || !pressed_) return;
  pressed_ = false;
  // A click is a press and a release over the cell; mouse events reach it through its viewport.
  if (!viewport()->rect().contains(e->position().toPoint()) || !browser) return;
  // HandlerScope raises handlerDepth_, so any cell freed during the click, this one included, is
  // deleted later instead of at once.
  LMBrowser::HandlerScope scope(browser);
  Guarded([&] { LMclick(); });
}

void LMklatka::mouseDoubleClickEvent(QMouseEvent* e) {
  e->accept();
  pressed_ = false;  // the release that ends a double click is no click of its own
  if (e->button() != Qt::LeftButton || !browser) return;
  LMBrowser::HandlerScope scope(browser);
  Guarded([&] { LMdouble(); });
}

// ---- navigation buttons -----------------------------------------------------------------------

namespace {

// A glyph is drawn transparent where it has the colour of its bottom-left pixel.
QIcon GlyphIcon(const QImage& image) {
  if (image.isNull()) return {};
  QPixmap pixmap = QPixmap::fromImage(image);
  // Each pixel with that exact colour is masked out.
  const QColor transparent = image.pixelColor(0, image.height() - 1);
  pixmap.setMask(QBitmap::fromImage(image.createMaskFromColor(transparent.rgb(), Qt::MaskInColor)));
  return QIcon(pixmap);
}

}  // namespace

LMbutton::LMbutton(LMBrowser* b, QWidget* panel, const char* name, const char* bitmap, int top)
    : QToolButton(panel), br(b) {
  setObjectName(name);
  setFocusPolicy(Qt::NoFocus);
  // 17 x 17 at the panel's right edge; cells are 19 pixels narrower than the panel, leaving a
  // 2-pixel gap.
  setGeometry(panel->width() - 17, top, 17, 17);
  const QImage glyph = BrowserPictureCache().cached_picture(PictureFolder(), bitmap);
  if (!glyph.isNull()) {
    setIcon(GlyphIcon(glyph));
    // The icon is drawn at most 13 x 13 inside the button.
    setIconSize(QSize(std::min(glyph.width(), 13), std::min(glyph.height(), 13)));
  }
  show();
}

void LMbutton::LMdown() { LMClick(); }

void LMbutton::mousePressEvent(QMouseEvent* e) {
  QToolButton::mousePressEvent(e);
  // The base handler runs first, so the button shows as pressed before the click is handled.
  if (e->button() == Qt::LeftButton) Guarded([&] { LMdown(); });
}

LMtimer::LMtimer(LMrepeatable* b) : QTimer(b), button(b) {
  setInterval(50);
  connect(this, &QTimer::timeout, this, [this] { Guarded([&] { time_out(); }); });
}

// LMdown sets counter to 10, so the first 10 ticks (about 500 ms at 50 ms each) only count down;
// after that, each tick clicks. The timer stops during the click and restarts after it, so the
// next interval is counted from the click's end.
void LMtimer::time_out() {
  if (counter > 0) {
    --counter;
    return;
  }
  stop();
  button->LMClick();
  start();
}

LMrepeatable::LMrepeatable(LMBrowser* b, QWidget* panel, const char* name, const char* bitmap,
                           int top)
    : LMbutton(b, panel, name, bitmap, top), ti(new LMtimer(this)) {}

// The first click happens on the press itself; the timer then repeats it while the button is held.
void LMrepeatable::LMdown() {
  LMClick();
  ti->counter = 10;
  ti->start();
}

void LMrepeatable::LMup() { ti->stop(); }

// A left release ends the repeating.
void LMrepeatable::mouseReleaseEvent(QMouseEvent* e) {
  QToolButton::mouseReleaseEvent(e);
  if (e->button() == Qt::LeftButton) LMup();
}

void LMtoselect::LMClick() { br->ToSelection(); }
void LMhome::LMClick() { br->ToHome(); }
void LMend::LMClick() { br->ToEnd(); }
void LMpgup::LMClick() { br->PageUp(); }
void LMgora::LMClick() { br->LineUp(); }
void LMdol::LMClick() { br->LineDown(); }
void LMpgdn::LMClick() { br->PageDown(); }

// ---- the browser ------------------------------------------------------------------------------

LMBrowser::HandlerScope::HandlerScope(LMBrowser* b) : browser(b) { ++b->handlerDepth_; }
LMBrowser::HandlerScope::~HandlerScope() {
  if (browser) --browser->handlerDepth_;
}

// Only the outermost scope records state; nested scopes just count depth. While the source is
// readable it notes each cell with its geometry, plus count_, h_ and design_, for operationEnded
// to restore.
LMBrowser::OperationScope::OperationScope(LMBrowser* b) : browser(b) {
  if (b->operationDepth_++ > 0) return;
  b->keepRemoved_ = b->source() && b->source_->readable();
  b->before_.clear();
  b->removed_.clear();
  if (!b->keepRemoved_) return;
  for (LMklatka* cell : b->cells_) b->before_.push_back({cell, cell->geometry()});
  b->beforeCount_ = b->count_;
  b->beforeH_ = b->h_;
  b->beforeDesign_ = b->design_;
}

// Errors gathered during the operation are taken out of the list before they are shown, once each,
// at the end of the outermost scope.
LMBrowser::OperationScope::~OperationScope() {
  if (--browser->operationDepth_ > 0) return;
  browser->operationEnded();
  std::vector<std::string> errors;
  errors.swap(browser->pendingErrors_);
  for (const std::string& text : errors) platform::showPlainMessage(text);
}

int ScaledCellHeight(int height, const QFont& listFont) {
  // A line of a cell: the layout's line step and one pixel of the cell's frame.
  const long line = platform::roundHalfEven(std::abs(MarkupFontHeight(listFont)) * 1.3) + 1;
  if (line <= 1) return std::max(1, height);
  return std::max(1, int(std::ceil(double(height) * double(line) / 13.0)));
}

// source is dereferenced here, so it must be non-null. The first ToHome runs inside an
// OperationScope; the buttons are made after the cells.
LMBrowser::LMBrowser(QWidget* panel, LMserwer* source, std::int16_t cellHeight, QObject* parent)
    : QObject(parent), panel_(panel), source_(source), sourceAlive_(source->lifetime()) {
  setObjectName("LMBrowser");
  // A height below one pixel would divide by zero in the geometry.
  design_ = std::max<int>(1, cellHeight);
  h_ = ScaledCellHeight(design_, panel_ ? panel_->font() : QFont());
  OperationScope op(this);
  computeGeometry();
  ToHome();
  makeButtons();
}

LMBrowser::~LMBrowser() {
  if (!panel_) return;  // the panel took the cells and buttons with it
  for (LMklatka* cell : cells_) freeCell(cell);
  for (LMklatka* cell : removed_) freeCell(cell);
  cells_.clear();
  removeButtons();
}

int LMBrowser::panelHeight() const { return panel_ ? panel_->height() : 0; }

void LMBrowser::computeGeometry() {
  const int H = panelHeight();
  // Cells that fit at h_ plus a 2-pixel gap, plus two more to cover partly shown cells while
  // scrolling. With H = 401 and h_ = 38: 400 / 40 + 2 = 12. width_ leaves 19 pixels for the
  // buttons.
  count_ = std::clamp((H - 1) / (h_ + 2) + 2, 2, 32767);
  width_ = (panel_ ? panel_->width() : 0) - 19;
}

LMklatka* LMBrowser::makeCell(const std::string& key, int top) {
  auto* cell = new LMklatka(this, panel_);
  // Geometry is set before draw, which lays out for the cell's width.
  cell->setGeometry(0, top, std::max(width_, 0), h_);
  cell->draw(key);
  return cell;
}

void LMBrowser::operationEnded() {
  // The previous state comes back only when the source was readable at the start but is not now.
  // Cells made during the operation are freed, and the kept ones return to their places.
  const bool restore = keepRemoved_ && source() && !source_->readable();
  keepRemoved_ = false;
  if (restore) {
    std::set<LMklatka*> old;
    for (const Shown& s : before_) old.insert(s.cell);
    for (LMklatka* cell : cells_)
      if (!old.count(cell)) freeCell(cell);
    for (LMklatka* cell : removed_)
      if (!old.count(cell)) freeCell(cell);
    cells_.clear();
    for (const Shown& s : before_) {
      s.cell->setGeometry(s.geometry);
      s.cell->show();
      cells_.push_back(s.cell);
    }
    count_ = beforeCount_;
    h_ = beforeH_;
    design_ = beforeDesign_;
  } else {
    for (LMklatka* cell : removed_) freeCell(cell);
  }
  before_.clear();
  removed_.clear();
}

void LMBrowser::removeCell(LMklatka* cell) {
  // Hidden cells are kept so operationEnded can either bring them back or free them.
  if (keepRemoved_) {
    cell->hide();
    removed_.push_back(cell);
    return;
  }
  freeCell(cell);
}

void LMBrowser::freeCell(LMklatka* cell) {
  if (handlerDepth_ > 0) {
    // A cell's own mouse handler may be running: free it once that has returned.
    cell->hide();
    cell->deleteLater();
  } else {
    delete cell;
  }
}

void LMBrowser::removeAllCells() {
  for (LMklatka* cell : cells_) removeCell(cell);
  cells_.clear();
}

void LMBrowser::makeButtons() {
  if (!panel_) return;
  const int H = panelHeight();
  // Four buttons hang from the top at 17-pixel steps and three are placed up from the panel's
  // bottom, so their positions depend on the panel height.
  buttons_.push_back(new LMtoselect(this, panel_, "LMtoselect", "toselect.bmp", 0));
  buttons_.push_back(new LMhome(this, panel_, "LMhome", "totop.bmp", 17));
  buttons_.push_back(new LMpgup(this, panel_, "LMpgup", "pgup.bmp", 34));
  buttons_.push_back(new LMgora(this, panel_, "LMgora", "up.bmp", 51));
  buttons_.push_back(new LMdol(this, panel_, "LMdol", "dn.bmp", H - 51));
  buttons_.push_back(new LMpgdn(this, panel_, "LMpgdn", "pgdn.bmp", H - 34));
  buttons_.push_back(new LMend(this, panel_, "LMend", "toend.bmp", H - 17));
}

void LMBrowser::removeButtons() {
  for (LMbutton* b : buttons_) {
    if (handlerDepth_ > 0) {
      b->hide();
      b->deleteLater();
    } else {
      delete b;
    }
  }
  buttons_.clear();
}

void LMBrowser::ReportDrawError(const std::string& text) {
  // Outside an operation the error is shown at once. Inside one, a repeat of the same text is
  // dropped and the rest wait for the end of the outermost scope.
  if (operationDepth_ == 0) {
    platform::showPlainMessage(text);
    return;
  }
  for (const std::string& e : pendingErrors_)
    if (e == text) return;
  pendingErrors_.push_back(text);
}

namespace {

// Runs a handed-over action; while a long operation runs (the action came out of the queue
// inside its wait) it is kept until the operation has ended, as it may ask for the connection.
void runHandedOver(QObject* context, LMserwer* source, std::weak_ptr<const void> alive,
                   const std::string& key, const std::string& command) {
  // An expired lifetime means the source was destroyed after the action was queued.
  // DeferWhileWorker returning true means it has taken the same call to rerun later.
  if (alive.expired()) return;
  if (session::DeferWhileWorker(context, [context, source, alive, key, command] {
        runHandedOver(context, source, alive, key, command);
      }))
    return;
  // The click's own action, run once the click has been handled: one action of the user's.
  platform::UserAction userAction;
  Guarded([&] { source->action(key, command); });
}

}  // namespace

// key and command are copied into the queued call, so they outlive the cell that handed them over.
// The action never runs inside the click handler itself.
void LMBrowser::HandOver(const std::string& key, const std::string& command) {
  if (!source()) return;
  LMserwer* source = source_;
  std::weak_ptr<const void> alive = source_->lifetime();
  platform::runQueued(this, [this, source, alive, key, command] {
    runHandedOver(this, source, alive, key, command);
  });
}

// Makes no source reads. Surplus cells are freed from the bottom, and missing ones are added blank
// without draw, so the cells keep what they show. The buttons are rebuilt because they follow the
// panel height.
void LMBrowser::relayoutKeepingCells() {
  removeButtons();
  h_ = ScaledCellHeight(design_, panel_ ? panel_->font() : QFont());
  computeGeometry();
  while (int(cells_.size()) > count_) {
    freeCell(cells_.back());
    cells_.pop_back();
  }
  for (std::size_t i = 0; i < cells_.size(); ++i)
    cells_[i]->setGeometry(0, int(i) * (h_ + 2), std::max(width_, 0), h_);
  while (int(cells_.size()) < count_) {
    auto* blank = new LMklatka(this, panel_);
    blank->setGeometry(0, int(cells_.size()) * (h_ + 2), std::max(width_, 0), h_);
    blank->show();
    cells_.push_back(blank);
  }
  makeButtons();
}

// When the source cannot be read, the user is told through sayUnreadable and the navigation does
// nothing.
bool LMBrowser::canRead() {
  if (source_->readable()) return true;
  source_->sayUnreadable();
  return false;
}

void LMBrowser::ToHome() {
  if (!source() || !canRead()) return;
  OperationScope op(this);
  removeAllCells();
  std::string key = source_->first();
  for (int i = 0; i < count_; ++i) {
    cells_.push_back(makeCell(key, i * (h_ + 2)));
    // next is not called after the last cell, so exactly count_ keys are asked for.
    if (i + 1 < count_) key = source_->next(key);
  }
}

void LMBrowser::ToEnd() {
  if (!source() || !canRead()) return;
  OperationScope op(this);
  removeAllCells();
  const int H = panelHeight();
  std::string key = source_->last();
  int i = 0;
  for (;;) {
    // Filled from the bottom up: cell i's top is H - (i + 1)(h_ + 2) + 2, so the last entry's
    // bottom meets the panel's bottom. With H = 400 and h_ = 38, the tops are 362, 322, and so on.
    cells_.insert(cells_.begin(), makeCell(key, H - (i + 1) * (h_ + 2) + 2));
    ++i;
    if (i == count_) break;
    key = source_->prior(key);
    if (key.empty()) break;
  }
  if (i < count_) {
    // The entries ran out first: show them from the top, blank cells below.
    for (int k = 0; k < i; ++k) cells_[std::size_t(k)]->move(0, k * (h_ + 2));
    for (int k = i; k < count_; ++k) cells_.push_back(makeCell(std::string(), k * (h_ + 2)));
  }
}

void LMBrowser::LineDown() {
  if (!source() || !canRead()) return;
  OperationScope op(this);
  if (cells_.empty()) return;
  const int H = panelHeight();
  LMklatka* probe = cells_.back();
  // The probe is the last cell that starts inside the panel. If it is blank the end is shown and
  // nothing moves.
  if (H < probe->y() && cells_.size() > 1) probe = cells_[cells_.size() - 2];
  if (probe->key().empty()) return;
  for (LMklatka* c : cells_) c->move(0, c->y() - 10);
  LMklatka* last = cells_.back();
  // After the 10-pixel scroll, once the last cell's bottom is inside the panel, the top cell is
  // dropped and a cell for the next key is added 2 pixels below.
  if (last->y() + h_ < H) {
    removeCell(cells_.front());
    cells_.erase(cells_.begin());
    cells_.push_back(makeCell(source_->next(last->key()), last->y() + h_ + 2));
  }
}

void LMBrowser::LineUp() {
  if (!source() || !canRead()) return;
  OperationScope op(this);
  if (cells_.empty()) return;
  LMklatka* first = cells_.front();
  // Scrolling stops when the first cell is blank and still at least partly visible; a blank cell
  // wholly above the panel lets it continue.
  if (first->key().empty() && first->y() + first->height() >= 0) return;
  for (LMklatka* c : cells_) c->move(0, c->y() + 10);
  first = cells_.front();
  // Once the first cell's top passes 0, the bottom cell is dropped and a cell for the prior key is
  // added above with a 2-pixel gap.
  if (first->y() > 0) {
    removeCell(cells_.back());
    cells_.pop_back();
    cells_.insert(cells_.begin(), makeCell(source_->prior(first->key()), first->y() - h_ - 2));
  }
}

void LMBrowser::PageDown() {
  if (!source() || !canRead()) return;
  OperationScope op(this);
  // A blank last cell means the end is already shown. Otherwise the last cell becomes the first,
  // at y = 2, and the rest are filled with the keys that follow it.
  if (cells_.empty() || cells_.back()->key().empty()) return;
  LMklatka* keep = cells_.back();
  for (std::size_t i = 0; i + 1 < cells_.size(); ++i) removeCell(cells_[i]);
  cells_.assign(1, keep);
  keep->move(0, 2);
  for (int i = 1; i < count_; ++i) {
    LMklatka* prev = cells_.back();
    cells_.push_back(makeCell(source_->next(prev->key()), prev->y() + prev->height() + 2));
  }
}

void LMBrowser::PageUp() {
  if (!source() || !canRead()) return;
  OperationScope op(this);
  if (cells_.empty() || cells_.front()->key().empty()) return;
  // Cells for prior keys are added above one at a time, each dropping the bottom cell, until
  // count_ - 1 are added or a blank one shows the entries ran out.
  int n = 0;
  for (;;) {
    LMklatka* first = cells_.front();
    LMklatka* added = makeCell(source_->prior(first->key()), first->y() - first->height() - 2);
    cells_.insert(cells_.begin(), added);
    removeCell(cells_.back());
    cells_.pop_back();
    ++n;
    if (n >= count_ - 1 || added->key().empty()) break;
  }
  LMklatka* first = cells_.front();
  // With entries left, base equals the old first cell's top, so the new first cell takes its
  // place. At the start, base = 12 - h_ leaves 10 pixels of the blank cell showing: with h_ = 38,
  // its top is at -26.
  const int base = !first->key().empty() ? first->y() + n * (first->height() + 2) : 12 - h_;
  for (std::size_t i = 0; i < cells_.size(); ++i) cells_[i]->move(0, base + int(i) * (h_ + 2));
}

void LMBrowser::ShowAt(const std::string& key) {
  if (!source() || !canRead()) return;
  OperationScope op(this);
  removeAllCells();
  const int H = panelHeight();
  // The key's cell is centred: with H = 400 and h_ = 38 its top is 181. Cells for prior keys are
  // added above it until one lies wholly above the panel.
  int top = (H - h_) / 2;
  std::string k = key;
  bool ranOut = false;
  for (;;) {
    cells_.insert(cells_.begin(), makeCell(k, top));
    top -= h_ + 2;
    if (top + h_ < 0) break;
    k = source_->prior(k);
    if (k.empty()) {
      ranOut = true;
      break;
    }
  }
  // When the entries run out first, the column is moved to start at the top.
  if (ranOut)
    for (std::size_t i = 0; i < cells_.size(); ++i) cells_[i]->move(0, int(i) * (h_ + 2));
  std::string after = key;
  while (int(cells_.size()) < count_) {
    LMklatka* prev = cells_.back();
    after = source_->next(after);
    cells_.push_back(makeCell(after, prev->y() + h_ + 2));
  }
}

void LMBrowser::Redraw() {
  if (!source() || !canRead()) return;
  OperationScope op(this);
  // Each cell is replaced in place by a newly drawn one with the same key and top.
  for (LMklatka*& cell : cells_) {
    const std::string key = cell->key();
    const int top = cell->y();
    removeCell(cell);
    cell = makeCell(key, top);
  }
}

void LMBrowser::SetCellHeight(int given) {
  if (!source() || !canRead()) return;
  OperationScope op(this);
  if (given <= 25) return;  // in given pixels, so the floor scales with the font too
  design_ = given;
  const int height = ScaledCellHeight(given, panel_ ? panel_->font() : QFont());
  const int H = panelHeight();
  // count_ is recomputed for the new height; width_ stays as it was.
  count_ = std::clamp((H - 1) / (height + 2) + 2, 2, 32767);
  h_ = height;
  if (cells_.empty()) return;
  int top = cells_.front()->y();
  // The top cell keeps its position unless it would lie wholly above the panel; then it is moved
  // so 2 pixels of it show.
  if (top + height < 0) top = 2 - height;
  for (std::size_t i = 0; i < cells_.size(); ++i)
    cells_[i]->setGeometry(0, top + int(i) * (height + 2), std::max(width_, 0), height);
  while (int(cells_.size()) > count_) {
    removeCell(cells_.back());
    cells_.pop_back();
  }
  while (int(cells_.size()) < count_) {
    LMklatka* prev = cells_.back();
    cells_.push_back(makeCell(source_->next(prev->key()), prev->y() + height + 2));
  }
}

// Only the checks' visibility changes; there is no layout and no readability check.
void LMBrowser::RefreshChecks() {
  if (!source()) return;
  OperationScope op(this);
  for (LMklatka* cell : cells_)
    for (LMcheck* check : cell->checklist)
      check->setVisible(source_->checked(cell->key(), check->name));
}

void LMBrowser::Rebuild() {
  if (!source()) return;
  // A resize while a long operation holds the connection: the cells stay as they are and the
  // browser is rebuilt once, when the operation has ended.
  if (rebuildKept_) return;
  if (session::DeferWhileWorker(this, [this] {
        rebuildKept_ = false;
        Rebuild();
      })) {
    rebuildKept_ = true;
    return;
  }
  // Laid out again on a connection that has failed, the cells would all be blank: they keep what
  // they show and only follow the new size, cells added at the end blank.
  if (!source_->readable()) {
    relayoutKeepingCells();
    return;
  }
  OperationScope op(this);
  // The first shown key is kept, so the list starts from the same entry at the new size.
  std::string key = cells_.empty() ? std::string() : cells_.front()->key();
  removeAllCells();
  removeButtons();
  h_ = ScaledCellHeight(design_, panel_ ? panel_->font() : QFont());  // the font may have changed
  computeGeometry();
  for (int i = 0; i < count_; ++i) {
    cells_.push_back(makeCell(key, i * (h_ + 2)));
    if (i + 1 < count_) key = source_->next(key);
  }
  makeButtons();
}

void LMBrowser::ToSelection() {
  if (!source()) return;
  // The selected entry is shown centred; with no selection nothing moves.
  if (!SelectedKey.empty()) ShowAt(SelectedKey);
}

void LMBrowser::SelectKey(const std::string& key) {
  if (!source()) return;
  const std::string previous = SelectedKey;
  for (LMklatka* cell : cells_) {
    // Only shown cells are repainted, the old selection unmarked and the new one marked. Unlike
    // HandOver, the "!" action reaches the source directly, not through the queue.
    if (!previous.empty() && cell->key() == previous) cell->select(false);
    if (!key.empty() && cell->key() == key) cell->select(true);
  }
  SelectedKey = key;
  if (!key.empty()) source_->action(key, "!");
}

}  // namespace forms
