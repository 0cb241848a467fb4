/*
 * Runs the catalogue card window and its page-choice print dialog. KartaKatalogowa builds TKarta3;
 * Start counts the cards in the text, switches the printer to the settings' orientation and shows
 * card 1. Each card is laid out with a measurer for the printer when there is one and for a
 * screen-resolution image otherwise, then previewed in batches of images, and "Ciąg dalszy" steps
 * to the next batch. The settings dialog's values are written to the file and the card is laid out
 * again, and printing goes through one PrintCommand per request: PrintAll prints every card, while
 * PrintCurrent lets TKarta5 pick pages of the current card. The printer's orientation is put back
 * at most once, on close or destruction.
 */
#include "printer/card_window.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QStatusBar>
#include <QVBoxLayout>
#include <algorithm>

#include "platform/codepage.h"
#include "platform/graphics.h"
#include "platform/message_dialog.h"
#include "platform/printing.h"
#include "printer/brevotan_printers.h"
#include "printer/card_correction_window.h"
#include "printer/card_pages.h"
#include "printer/card_settings.h"
#include "printer/card_settings_dialog.h"
#include "printer/report_pages.h"
#include "session/message_boxes.h"

namespace printer {

using platform::literals::operator""_cp;

namespace {

constexpr int kButtonWidth = 140;
constexpr int kButtonHeight = 25;
constexpr int kButtonGap = 6;
// Two button rows with gaps above, between and below them, plus 2 px: 2 * 25 + 3 * 6 + 2 = 70.
constexpr int kPanelHeight = 2 * kButtonHeight + 3 * kButtonGap + 2;
constexpr int kImageMargin = 15;  // the images' left and top in the scroll box
constexpr int kImageGap = 10;     // between stacked images

// Rounds half to even, so 2.5 gives 2 and 3.5 gives 4.
int rnd(double v) { return int(platform::roundHalfEven(v)); }

QPushButton* button(QWidget* parent, const char* name, const char* caption) {
  // Captions are UTF-8 literals, converted to CP1250 and then to a QString.
  auto* b = new QPushButton(platform::toQt(platform::utf8ToCp1250(caption)), parent);
  b->setObjectName(name);
  return b;
}

// Falls back to 96 when there is no primary screen and never returns less than 1, so divisions by
// the DPI stay defined.
int screenDpi() {
  double dpi = 96;
  if (auto* screen = QGuiApplication::primaryScreen()) dpi = screen->logicalDotsPerInchY();
  return std::max(1, rnd(dpi));
}

// A white monochrome image carrying the screen's resolution: the preview's canvas.
QImage previewCanvas(int dpi) {
  QImage image(1, 1, QImage::Format_Mono);
  // An inch is 0.0254 m: at 96 dpi, 96 / 0.0254 = 3779.5…, which rounds to 3780 dots per metre.
  const int dpm = rnd(dpi / 0.0254);
  image.setDotsPerMeterX(dpm);
  image.setDotsPerMeterY(dpm);
  return image;
}

}  // namespace

// A count below 5, 1 included, takes the first wording; 5 or more take the second.
std::string CardPrintQuestion(int n) {
  if (n < 5) return "Zostaną wydrukowane "_cp + std::to_string(n) + " karty katalogowe. Drukować?"_cp;
  return "Zostanie wydrukowane "_cp + std::to_string(n) + " kart katalogowych. Drukować?"_cp;
}

// Walks the pages in order: each page runs from start to the next line of kind 'C', and the
// following page starts just after it. There is one tick per page box, and a page is taken when
// its box is ticked or all is true. Example: kinds A B C A C with ticks {false, true}: page 0 ends
// at index 2, so the next start is 3, which is ticked and gives {3}.
std::vector<int> CardPagesToPrint(const std::vector<TLiniaKarty>& lines,
                                  const std::vector<bool>& ticks, bool all) {
  std::vector<int> starts;
  const int n = int(lines.size());
  int start = 0;
  for (bool ticked : ticks) {
    // Once start passes the last line of a non-empty card, the remaining ticks have no page and
    // are ignored.
    if (start >= n && n > 0) break;  // no such page
    if (ticked || all) starts.push_back(start);
    int end = start;
    while (end < n && lines[std::size_t(end)].kind != 'C') ++end;
    start = end + 1;
  }
  return starts;
}

// Up to 24 pages go four to a column; beyond that, about a sixth of the pages, rounded half to
// even: 30 pages give rnd(5.5) = 6, and 36 give rnd(6.5) = 6.
int CardPagesPerColumn(int pages) {
  if (pages <= 24) return 4;
  return std::max(1, rnd(pages / 6.0 + 0.5));
}

// ---------------------------------------------------------------------------------------------

TKarta5::TKarta5(const CardLayoutResult& card, int copies, Print onPrint, QWidget* owner)
    : QDialog(owner), card_(card), print_(std::move(onPrint)) {
  setObjectName("Karta5");
  setWindowTitle(platform::toQt("Drukowanie bieżącej karty"_cp));
  setModal(true);
  // The number of pages in the laid-out lines decides whether page boxes are shown at all.
  const int pages = ZliczStrony(card.lines, card.central);

  auto* label = new QLabel(platform::toQt("Wydrukować"_cp), this);
  label->move(16, 19);
  SpinEdit1 = new QSpinBox(this);
  SpinEdit1->setObjectName("SpinEdit1");
  SpinEdit1->setRange(1, 99);
  // The card's copies setting can reach 100, so it is clamped into the spin box's 1 to 99.
  SpinEdit1->setValue(std::clamp(copies, 1, 99));
  SpinEdit1->setGeometry(100, 15, 60, 24);
  auto* unit = new QLabel(QStringLiteral("egz."), this);
  unit->move(168, 19);

  CheckAll = new QCheckBox(QStringLiteral("Wszystkie karty"), this);
  CheckAll->setObjectName("CheckAll");
  int bottom = 50;
  // columns = ceil(pages / perColumn): 30 pages at 6 per column give 5 columns and a width of
  // max(400, 32 + 450) = 482.
  const int columns = pages > 1 ? (pages + CardPagesPerColumn(pages) - 1) / CardPagesPerColumn(pages) : 0;
  int width = std::max(400, 32 + columns * 90);
  if (pages > 1) {
    // The page boxes scroll when they are taller than the screen has room for, so that the
    // buttons stay on it.
    constexpr int kColumn = 90, kRow = 22, kTop = 52, kListTop = 48;
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName("ScrollKarty");
    scroll->setFrameShape(QFrame::NoFrame);
    auto* list = new QWidget;
    const int perColumn = CardPagesPerColumn(pages);
    for (int k = 0; k < pages; ++k) {
      auto* box = new QCheckBox(QStringLiteral("Karta %1").arg(k + 1), list);
      box->setObjectName(QStringLiteral("Karta%1").arg(k + 1));
      // Boxes fill each column top to bottom; kTop - kListTop turns the dialog-relative top of 52
      // into the list widget's coordinates, 4 px below its top.
      box->setGeometry(16 + (k / perColumn) * kColumn, kTop - kListTop + (k % perColumn) * kRow, kColumn - 4, 20);
      PageBoxes.push_back(box);
      // Ticking any page clears "Wszystkie karty".
      connect(box, &QCheckBox::toggled, this, [this](bool on) {
        if (on) CheckAll->setChecked(false);
      });
    }
    const int rows = std::min(pages, perColumn);
    CheckAll->setParent(list);
    CheckAll->setGeometry(16, kTop - kListTop + rows * kRow + 8, 200, 20);
    CheckAll->setChecked(true);
    // Ticking "Wszystkie karty" clears every page box, so the two choices stay exclusive.
    connect(CheckAll, &QCheckBox::toggled, this, [this](bool on) {
      if (!on) return;
      for (QCheckBox* box : PageBoxes) box->setChecked(false);
    });
    const int listHeight = CheckAll->geometry().bottom() + 12;
    list->resize(width, listHeight);
    scroll->setWidget(list);
    const QScreen* screen = QGuiApplication::primaryScreen();
    // The screen's available height less the list's top, the 25 px button row, the 12 px bottom
    // margin and a further 60 px; with no screen the whole list is shown.
    const int room = screen ? screen->availableGeometry().height() - kListTop - 25 - 12 - 60 : listHeight;
    // At least four rows stay visible however small the screen is. When the list is cut, the
    // dialog is widened by the scroll bar's width so the bar does not cover the boxes.
    const int shown = std::min(listHeight, std::max(4 * kRow, room));
    if (shown < listHeight) width += scroll->verticalScrollBar()->sizeHint().width();
    scroll->setGeometry(0, kListTop, width, shown);
    bottom = kListTop + shown;
  } else {
    CheckAll->hide();
  }
  ButtonPrint = new QPushButton(QStringLiteral("&Drukuj"), this);
  ButtonPrint->setObjectName("ButtonPrint");
  ButtonCancel = new QPushButton(QStringLiteral("&Rezygnuj"), this);
  ButtonCancel->setObjectName("ButtonCancel");
  // The buttons are right-aligned to the final width, just below the list.
  ButtonPrint->setGeometry(width - 2 * 96 - 16, bottom, 90, 25);
  ButtonCancel->setGeometry(width - 96 - 10, bottom, 90, 25);
  ButtonPrint->setDefault(true);
  setFixedSize(width, bottom + 25 + 12);
  connect(ButtonPrint, &QPushButton::clicked, this, [this] { print(); });
  connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
}

TKarta5::~TKarta5() = default;

void TKarta5::print() {
  std::vector<int> starts;
  if (PageBoxes.empty()) {
    starts = {0};
  } else {
    std::vector<bool> ticks;
    for (QCheckBox* box : PageBoxes) ticks.push_back(box->isChecked());
    starts = CardPagesToPrint(card_.lines, ticks, CheckAll->isChecked());
  }
  const int copies = SpinEdit1->value();
  // The choices are read before the dialog closes, and the callback prints after it; nothing is
  // printed when no page was chosen.
  accept();
  if (print_ && !starts.empty()) print_(starts, copies);
}

// ---------------------------------------------------------------------------------------------

TKarta3::TKarta3(BrevotanDefaultPrinter& printer, std::string settingsFolder, QWidget* owner)
    : QDialog(owner), printer_(printer), folder_(std::move(settingsFolder)) {
  setObjectName("Karta3");
  setWindowTitle(QStringLiteral("Karta katalogowa"));
  setModal(true);

  buttons_ = new QWidget(this);
  buttons_->setObjectName("Panel1");
  buttons_->setFixedHeight(kPanelHeight);
  Button1 = button(buttons_, "Button1", "&Drukuj");
  Button2 = button(buttons_, "Button2", "Drukuj &kartę");
  Button3 = button(buttons_, "Button3", "&Poprzednia karta");
  Button4 = button(buttons_, "Button4", "&Następna karta");
  Button7 = button(buttons_, "Button7", "&Zakończ");
  Button5 = button(buttons_, "Button5", "Ustaw drukarkę");
  Button6 = button(buttons_, "Button6", "Ustaw parametry karty");
  Button9 = button(buttons_, "Button9", "&Edytuj kartę");
  Button8 = button(buttons_, "Button8", "Ciąg dalszy");
  placeButtons();
  // Five buttons wide, 6 + 5 * (140 + 6) = 736 px, the least the window can shrink to.
  buttons_->setMinimumWidth(kButtonGap + 5 * (kButtonWidth + kButtonGap));

  ScrollBox1 = new QScrollArea(this);
  ScrollBox1->setObjectName("ScrollBox1");
  ScrollBox1->setBackgroundRole(QPalette::Dark);
  // The canvas keeps the size preview() gives it and scrolls inside the box.
  ScrollBox1->setWidgetResizable(false);
  canvas_ = new QWidget;
  canvas_->setObjectName("Canvas");
  ScrollBox1->setWidget(canvas_);

  StatusBar1 = new QStatusBar(this);
  StatusBar1->setObjectName("StatusBar1");
  StatusBar1->setSizeGripEnabled(false);
  panel1_ = new QLabel(StatusBar1);
  panel2_ = new QLabel(StatusBar1);
  panel1_->setTextFormat(Qt::PlainText);
  panel2_->setTextFormat(Qt::PlainText);
  StatusBar1->addWidget(panel1_, 1);
  StatusBar1->addWidget(panel2_);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(buttons_);
  column->addWidget(ScrollBox1, 1);
  column->addWidget(StatusBar1);

  connect(Button1, &QPushButton::clicked, this, [this] { PrintAll(); });
  connect(Button2, &QPushButton::clicked, this, [this] { PrintCurrent(); });
  connect(Button3, &QPushButton::clicked, this, [this] { PriorCard(); });
  connect(Button4, &QPushButton::clicked, this, [this] { NextCard(); });
  connect(Button5, &QPushButton::clicked, this, [this] { SetUpPrinter(); });
  connect(Button6, &QPushButton::clicked, this, [this] { SetCardParameters(); });
  connect(Button7, &QPushButton::clicked, this, [this] { reject(); });
  connect(Button8, &QPushButton::clicked, this, [this] { MoreOfCard(); });
  connect(Button9, &QPushButton::clicked, this, [this] { EditCard(); });

  // Read once here; afterwards only ApplySettings replaces the window's settings.
  settings_ = ReadCardSettingsFile(folder_);
  screenDpi_ = screenDpi();
}

// Puts the printer's orientation back unless done() has already done so.
TKarta3::~TKarta3() { restorePrinter(); }

void TKarta3::placeButtons() {
  // Two rows: the commands, then set-up and editing, "Ciąg dalszy" under "&Zakończ".
  auto at = [](QPushButton* b, int col, int row) {
    b->setGeometry(kButtonGap + col * (kButtonWidth + kButtonGap),
                   kButtonGap + row * (kButtonHeight + kButtonGap), kButtonWidth, kButtonHeight);
  };
  at(Button1, 0, 0);
  at(Button2, 1, 0);
  at(Button3, 2, 0);
  at(Button4, 3, 0);
  at(Button7, 4, 0);
  at(Button5, 0, 1);
  at(Button6, 1, 1);
  at(Button9, 2, 1);
  at(Button8, 4, 1);
}

void TKarta3::coverMore(bool cover) {
  // "&Zakończ" stretched down over "Ciąg dalszy" while there is no further batch.
  QRect r = Button7->geometry();
  // 2 * 25 + 6 = 56 px, the height of both rows.
  r.setHeight(cover ? 2 * kButtonHeight + kButtonGap : kButtonHeight);
  Button7->setGeometry(r);
  Button8->setVisible(!cover);
}

bool TKarta3::Start(std::vector<std::string> text) {
  cardCount_ = CountCards(text);
  // An empty text shows an error and returns false, and KartaKatalogowa then returns 0 without
  // opening the window.
  if (cardCount_ == 0) {
    session::ShowError("Pusta zawartość karty"_cp);
    return false;
  }
  text_ = std::move(text);
  current_ = 1;
  // The orientation is saved before it is changed so that restorePrinter can put it back. 2 is
  // asked for landscape and 1 otherwise; a false result means there is no printer, and printing
  // and set-up stay disabled.
  previousOrientation_ = printer_.Orientation();
  hasPrinter_ = printer_.SetOrientation(settings_.landscape ? 2 : 1);
  restored_ = false;
  Button1->setEnabled(hasPrinter_);
  Button2->setEnabled(hasPrinter_);
  Button5->setEnabled(hasPrinter_);
  // Starts with "&Zakończ" covering "Ciąg dalszy"; preview() uncovers it when another batch
  // follows.
  coverMore(true);
  measure();
  showCard();
  fitWindow(previewWidth_, false);
  return true;
}

void TKarta3::measure() {
  // The geometry uses the printer's resolution when there is a printer and the screen's otherwise.
  const int canvasDpi = hasPrinter_ ? printer_.Device().logicalDpiX() : screenDpi_;
  geo_ = MakeCardGeometry(settings_, screenDpi_, canvasDpi, hasPrinter_);
}

// The card is laid out with a measurer for the device it is meant for, but its preview width is
// always measured on a screen-resolution canvas.
void TKarta3::layOut(int n) {
  laid_ = {};
  if (hasPrinter_) {
    const FontCardMeasurer onPrinter(&printer_.Device());
    laid_ = LayOutCard(text_, n, settings_, geo_, onPrinter);
  } else {
    QImage canvas = previewCanvas(screenDpi_);
    const FontCardMeasurer onPreview(&canvas);
    laid_ = LayOutCard(text_, n, settings_, geo_, onPreview);
  }
  QImage canvas = previewCanvas(screenDpi_);
  const FontCardMeasurer onPreview(&canvas);
  previewWidth_ = MeasureCardPreview(laid_, settings_, geo_, onPreview).width;
}

void TKarta3::showCard() {
  // A card is always previewed from its first batch.
  layOut(current_);
  Button4->setEnabled(current_ < cardCount_);
  Button3->setEnabled(current_ > 1);
  preview(0);
}

void TKarta3::clearImages() {
  for (QLabel* image : images_) delete image;
  images_.clear();
}

void TKarta3::preview(int first) {
  QImage canvas = previewCanvas(screenDpi_);
  const FontCardMeasurer onPreview(&canvas);
  // PreviewCard renders the batch that starts at first. The images are stacked top to bottom, 15
  // px from the top left with 10 px between, and height follows the last label's bottom.
  const CardPreview shown =
      PreviewCard(laid_, settings_, geo_, first, current_, cardCount_, screenDpi_, onPreview);
  clearImages();
  int width = 0, height = 0;
  for (std::size_t k = 0; k < shown.images.size(); ++k) {
    const QImage& image = shown.images[k];
    auto* label = new QLabel(canvas_);
    label->setObjectName(QStringLiteral("Image%1").arg(k + 1));
    label->setPixmap(QPixmap::fromImage(image));
    label->setGeometry(kImageMargin, kImageMargin + int(k) * (image.height() + kImageGap),
                       image.width(), image.height());
    label->show();
    images_.push_back(label);
    width = std::max(width, image.width());
    height = label->geometry().bottom() + 1;
  }
  canvas_->resize(width + 2 * kImageMargin, height + kImageMargin);
  ScrollBox1->verticalScrollBar()->setValue(0);
  ScrollBox1->horizontalScrollBar()->setValue(0);
  // next_ is the start of the following batch and is negative on the last one; editing is offered
  // only then.
  next_ = shown.batch.next;
  batchFirst_ = first;
  Button8->setEnabled(next_ >= 0);
  Button9->setEnabled(next_ < 0);
  // This only uncovers "Ciąg dalszy"; Start, NextCard, PriorCard and the other callers cover it
  // again.
  if (next_ >= 0) coverMore(false);
  panel1_->setText(platform::toQt(shown.batch.status));
  panel2_->setText(platform::toQt(shown.batch.cardStatus));
  // A preview wider than the card geometry's W + 1 widens the window, which is then never shrunk
  // below its current size.
  if (previewWidth_ > geo_.W + 1) fitWindow(previewWidth_, true);
}

void TKarta3::fitWindow(int bitmapWidth, bool widened) {
  // 800 x 600 is assumed when there is no screen.
  QRect available(0, 0, 800, 600);
  if (QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen())
    available = s->availableGeometry();
  // The width is the preview plus 45, at least the button panel's; the height adds the panel, the
  // card height Ht, the status bar and 45. Both are capped by the available area less 16 px across
  // and 40 px down.
  const int scrollWidth = bitmapWidth + 45;
  int w = std::max(buttons_->minimumWidth(), scrollWidth + 2);
  if (widened) w = std::max(w, width());
  const int h = kPanelHeight + geo_.Ht + 1 + StatusBar1->sizeHint().height() + 45;
  // The frame takes a little of the available area too.
  w = std::min(w, available.width() - 16);
  const int fitH = std::min(widened ? std::max(h, height()) : h, available.height() - 40);
  resize(std::max(1, w), std::max(1, fitH));
}

int TKarta3::PageCount() const { return ZliczStrony(laid_.lines, laid_.central); }

QString TKarta3::Status1() const { return panel1_->text(); }
QString TKarta3::Status2() const { return panel2_->text(); }

void TKarta3::NextCard() {
  // Ignored at the last card, as the disabled button also ensures.
  if (current_ >= cardCount_) return;
  ++current_;
  coverMore(true);
  showCard();
}

void TKarta3::PriorCard() {
  if (current_ <= 1) return;
  --current_;
  coverMore(true);
  showCard();
}

void TKarta3::MoreOfCard() {
  // Does nothing when no batch follows.
  if (next_ < 0) return;
  preview(next_);
}

void TKarta3::SetUpPrinter() {
  printer_.SetTitle(kCardJobTitle);
  // A cancelled printer dialog leaves the layout as it was.
  if (!printer_.RunPrintDialog()) return;
  // The dialog may have chosen another printer: measure on its canvas and lay the card out again.
  measure();
  showCard();
}

void TKarta3::SetCardParameters() {
  // The controls show the file (or what could not be written to it); the fonts are the window's.
  CardSettings values = unsaved_ ? *unsaved_ : ReadCardSettingsFile(folder_);
  values.headingFont = settings_.headingFont;
  values.callNumberFont = settings_.callNumberFont;
  values.paragraphFont = settings_.paragraphFont;
  values.udcFont = settings_.udcFont;
  values.inventoryFont = settings_.inventoryFont;
  values.branchFont = settings_.branchFont;
  // Whether the card is central comes from the current layout.
  TKarta4 dialog(values, laid_.central, [this](const CardSettings& s) { ApplySettings(s); }, this);
  dialog.exec();
}

void TKarta3::ApplySettings(const CardSettings& chosen) {
  // The file gets what the window works with: the dialog's values pass the limits a file read
  // passes.
  CardSettings values = chosen;
  MendCardSettings(values);
  // unsaved_ holds values the file could not take, so the next dialog opens with them instead of
  // the file; a successful write clears it.
  unsaved_.reset();
  if (!WriteCardSettingsFile(folder_, values)) {
    unsaved_ = values;
    session::ShowError("Błąd zapisu pliku \""_cp + CardSettingsPath(folder_) + "\"");
  }
  // Without a printer the orientation cannot be set and the window goes on without printing.
  hasPrinter_ = printer_.SetOrientation(values.landscape ? 2 : 1);
  Button1->setEnabled(hasPrinter_);
  Button2->setEnabled(hasPrinter_);
  Button5->setEnabled(hasPrinter_);
  // On a central card the inventory switch keeps the window's value, because the dialog hides that
  // box and returns the file's value.
  const bool inventory = settings_.printInventory;
  settings_ = values;
  if (laid_.central) settings_.printInventory = inventory;
  clearImages();
  coverMore(true);
  measure();
  showCard();
  fitWindow(previewWidth_, false);
}

void TKarta3::EditCard() {
  // The correction is collected from the laid-out lines starting at the current batch. The lines
  // and images are dropped before the correction window opens, and the block ends that window
  // before the text is counted again.
  CardCorrection collected = EdytujKarte(laid_.lines, batchFirst_);
  const CardFont font = settings_.paragraphFont;
  laid_.lines.clear();
  clearImages();
  {
    TKarta6 correction(text_, current_, std::move(collected), font, this);
    correction.exec();
  }
  // A card start typed into the memo makes a card of its own.
  cardCount_ = std::max(1, CountCards(text_));
  current_ = std::min(current_, cardCount_);
  coverMore(true);
  showCard();
}

namespace {

// Shows a failed command's failure once.
void reportFailure(platform::PrintCommand& command, const std::string& failure, bool& reported) {
  // Only a Failed result is shown, and only while the flag is still unset.
  if (reported || command.Result() != platform::PrintResult::Failed) return;
  reported = true;
  // The job's own failure text comes first, then the command's error, then a general text.
  std::string text = failure.empty() ? command.Error() : failure;
  if (text.empty()) text = "wydruk nie powiódł się"_cp;
  session::ShowError("Błąd druku: "_cp + text);
}

}  // namespace

bool TKarta3::printPages(platform::PrintCommand& command, const std::vector<int>& starts,
                         int copies) {
  for (int start : starts) {
    // The printer's copies are saved and restored around each page start, so the chosen count
    // applies to this job only.
    const int kept = printer_.Copies();
    printer_.SetCopies(copies);
    // A command into a file names it after the title of its first job.
    if (!printer_.Device().paintingActive()) printer_.SetTitle(kCardJobTitle);
    std::string failure;
    const bool printed = command.Job([&](platform::JobPages& job) {
      JobReportPages pages(job);
      const FontCardMeasurer onPrinter(&printer_.Device());
      DrukujKarte(laid_, settings_, geo_, start, previewWidth_, pages, onPrinter);
      // A painter that is no longer active after drawing counts as a failure with its own text.
      if (!job.Painter().isActive()) {
        failure = "drukarka przerwała wydruk"_cp;
        return false;
      }
      return true;
    });
    printer_.SetCopies(kept);
    // The first failing start stops the loop and returns false; the callers still finish the
    // command.
    if (!printed) {
      bool reported = false;
      reportFailure(command, failure, reported);
      return false;
    }
  }
  return true;
}

bool TKarta3::finish(platform::PrintCommand& command) {
  // Any result other than Printed before Finish has already been handled by printPages, so only a
  // failure that arises in Finish is shown here.
  const bool failedBefore = command.Result() != platform::PrintResult::Printed;
  const platform::PrintResult result = command.Finish();
  if (result == platform::PrintResult::Failed && !failedBefore) {
    bool reported = false;
    reportFailure(command, {}, reported);
  }
  return result == platform::PrintResult::Printed;
}

void TKarta3::PrintAll() {
  if (!hasPrinter_) return;
  // A single card goes through the page-choice dialog instead.
  if (cardCount_ == 1) {
    PrintCurrent();
    return;
  }
  // The question counts copies: 3 cards at 2 copies ask about 6.
  const int n = cardCount_ * settings_.copies;
  if (session::AskYesNo(CardPrintQuestion(n)) == session::ID_YES) {
    platform::PrintCommand command(printer_);
    for (int card = 1; card <= cardCount_; ++card) {
      // layOut replaces laid_ with each card in turn.
      layOut(card);
      if (!printPages(command, CardPageStarts(laid_), settings_.copies)) break;
    }
    finish(command);
  }
  // laid_ now holds another card, so the window returns to card 1 and lays it out again, whether
  // or not printing was confirmed.
  current_ = 1;
  coverMore(true);
  showCard();
}

void TKarta3::PrintCurrent() {
  if (!hasPrinter_) return;
  // The callback runs after TKarta5 has closed, with the chosen page starts and copies.
  TKarta5 dialog(laid_, settings_.copies,
                 [this](const std::vector<int>& starts, int copies) {
                   platform::PrintCommand command(printer_);
                   printPages(command, starts, copies);
                   finish(command);
                 },
                 this);
  dialog.exec();
}

void TKarta3::restorePrinter() {
  // Runs at most once, and not at all when there was no printer to change.
  if (restored_ || !hasPrinter_) return;
  restored_ = true;
  printer_.SetOrientation(previousOrientation_);
}

void TKarta3::done(int result) {
  // Every close, accepted or rejected, puts the orientation back and frees the images.
  restorePrinter();
  clearImages();
  QDialog::done(result);
}

int KartaKatalogowa(std::vector<std::string> text, QWidget* owner, BrevotanDefaultPrinter& printer,
                    const std::string& settingsFolder) {
  // The window is freed on return; the result is exec()'s.
  auto window = std::make_unique<TKarta3>(printer, settingsFolder, owner);
  if (!window->Start(std::move(text))) return 0;
  return window->exec();
}

}  // namespace printer
