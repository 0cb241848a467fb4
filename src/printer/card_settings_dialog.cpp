/*
 * Builds the card settings dialog by hand from fixed-geometry group boxes that hold spin boxes,
 * section check boxes and font buttons. Each spin box is limited to its range from card_settings.h
 * and filled from the values passed in. The working copy values_ holds the fonts, which the font
 * buttons change in place, and the character sets, which no control shows; Values() lays the
 * controls' current values over that copy. "&Ustaw" passes Values() to the apply callback, sets
 * applied_ and accepts; any other close goes through reject(), which asks whether to save and, on
 * yes, takes the same path as "&Ustaw".
 */
#include "printer/card_settings_dialog.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

#include "forms/font_dialog.h"
#include "platform/codepage.h"
#include "printer/card_settings.h"
#include "session/message_boxes.h"

namespace printer {

using platform::literals::operator""_cp;

namespace {

// Captions here are UTF-8 literals turned into QStrings; the CP1250 texts use the _cp literal
// instead.
QString qt(const char* utf8) { return QString::fromUtf8(utf8); }

QGroupBox* group(QWidget* parent, const char* caption, int x, int y, int w, int h) {
  auto* g = new QGroupBox(qt(caption), parent);
  g->setGeometry(x, y, w, h);
  return g;
}

// Puts the caption label at (x, y + 2) and a 56-wide spin box right after it at x + labelWidth, so
// the label width sets the spin box column. The range is set before the value, so a value outside
// [lo, hi] is clamped into it.
QSpinBox* spin(QWidget* parent, const char* name, const char* caption, int x, int y, int lo, int hi,
               int value, int labelWidth = 64) {
  auto* label = new QLabel(qt(caption), parent);
  label->setGeometry(x, y + 2, labelWidth, 20);
  auto* s = new QSpinBox(parent);
  s->setObjectName(name);
  s->setRange(lo, hi);
  s->setValue(value);
  s->setGeometry(x + labelWidth, y, 56, 24);
  // The buddy lets a mnemonic in the caption move focus to the spin box.
  label->setBuddy(s);
  return s;
}

QPushButton* fontButton(QWidget* parent, const char* name, const char* caption, int x, int y) {
  auto* b = new QPushButton(qt(caption), parent);
  b->setObjectName(name);
  b->setGeometry(x, y, 84, 25);
  return b;
}

// A check box without a caption, set 4 px lower to line up with the 25-high font button placed
// beside it.
QCheckBox* sectionCheck(QWidget* parent, const char* name, bool on, int x, int y) {
  auto* c = new QCheckBox(parent);
  c->setObjectName(name);
  c->setChecked(on);
  c->setGeometry(x, y + 4, 20, 20);
  return c;
}

// Copies all six font fields into the font dialog's choice, the character set included.
forms::FontChoice choiceOf(const CardFont& f) {
  return {f.name, f.charset, f.size, f.bold, f.italic, f.underline};
}

}  // namespace

// The twelve spaces indent the second line of the question after the CRLF.
std::string CardSettingsQuestion() {
  return "Nowe ustawienia nie zostały zapisane\r\n"_cp + std::string(12, ' ') + "Zapisać?"_cp;
}

TKarta4::TKarta4(const CardSettings& values, bool central, Apply apply, QWidget* owner)
    : QDialog(owner), values_(values), central_(central), apply_(std::move(apply)) {
  setObjectName("Karta4");
  setWindowTitle(qt("Parametry wydruku karty katalogowej"));
  setModal(true);

  auto* size = group(this, "Wymiary", 10, 8, 170, 86);
  EditSzerokosc = spin(size, "EditSzerokosc", "Szerokość", 10, 22, kCardWidthRange.lo, kCardWidthRange.hi, values.cardWidth, 76);
  EditWysokosc = spin(size, "EditWysokosc", "Wysokość", 10, 52, kCardHeightRange.lo, kCardHeightRange.hi, values.cardHeight, 76);

  auto* margins = group(this, "Marginesy", 190, 8, 380, 86);
  EditLewy = spin(margins, "EditLewy", "Lewy", 10, 22, kMarginRange.lo, kMarginRange.hi, values.marginLeft, 48);
  EditPrawy = spin(margins, "EditPrawy", "Prawy", 10, 52, kMarginRange.lo, kMarginRange.hi, values.marginRight, 48);
  EditGorny = spin(margins, "EditGorny", "Górny", 126, 22, kMarginRange.lo, kMarginRange.hi, values.marginTop, 48);
  EditDolny = spin(margins, "EditDolny", "Dolny", 126, 52, kMarginRange.lo, kMarginRange.hi, values.marginBottom, 48);
  // The caption "Prawy \nsygnatury" spans two lines and needs a taller label; the loop below finds
  // that label by its newline.
  EditPrawySygnatury = spin(margins, "EditPrawySygnatury", "Prawy \nsygnatury", 244, 30, kCallNumberMarginRange.lo, kCallNumberMarginRange.hi,
                            values.callNumberMargin, 72);
  // Only that one label in the margins group contains a newline, so only it is moved to (244, 22)
  // and given 40 px of height.
  for (QLabel* l : margins->findChildren<QLabel*>())
    if (l->text().contains('\n')) l->setGeometry(244, 22, 72, 40);

  auto* offsets = group(this, "Przesunięcie na stronie", 10, 100, 170, 86);
  EditOdLewej = spin(offsets, "EditOdLewej", "od Lewej", 10, 22, kPrintOffsetRange.lo, kPrintOffsetRange.hi, values.printOffsetLeft, 76);
  EditOdGory = spin(offsets, "EditOdGory", "od Góry", 10, 52, kPrintOffsetRange.lo, kPrintOffsetRange.hi, values.printOffsetTop, 76);

  auto* fonts = group(this, "Czcionka / aktywność sekcji", 190, 100, 380, 86);
  CheckHaslo = sectionCheck(fonts, "CheckHaslo", values.printHeading, 10, 20);
  ButtonHaslo = fontButton(fonts, "ButtonHaslo", "&Hasło", 32, 20);
  CheckSygnatura = sectionCheck(fonts, "CheckSygnatura", values.printCallNumbers, 130, 20);
  ButtonSygnatura = fontButton(fonts, "ButtonSygnatura", "S&ygnatura", 152, 20);
  ButtonParagraf = fontButton(fonts, "ButtonParagraf", "P&aragraf", 272, 20);
  CheckUkd = sectionCheck(fonts, "CheckUkd", values.printUdc, 10, 52);
  ButtonUkd = fontButton(fonts, "ButtonUkd", "&UKD", 32, 52);
  CheckInwentarz = sectionCheck(fonts, "CheckInwentarz", values.printInventory, 130, 52);
  ButtonInwentarz = fontButton(fonts, "ButtonInwentarz", "&Inwentarz", 152, 52);
  ButtonFilie = fontButton(fonts, "ButtonFilie", "&Filie", 272, 52);

  auto* rows = group(this, "Wiersze tabeli filii", 10, 192, 170, 86);
  EditWiersze = spin(rows, "EditWiersze", "Liczba", 10, 22, kBranchRowsRange.lo, kBranchRowsRange.hi, values.branchRows, 96);
  EditWysokoscWierszy = spin(rows, "EditWysokoscWierszy", "Wysokość (mm)", 10, 52, kBranchRowHeightRange.lo, kBranchRowHeightRange.hi,
                             values.branchRowHeight, 96);
  auto* columns = group(this, "Kolumny tabeli filii", 10, 284, 170, 56);
  EditKolumny = spin(columns, "EditKolumny", "Liczba", 10, 22, kBranchColumnsRange.lo, kBranchColumnsRange.hi, values.branchColumns, 96);

  auto* underline = group(this, "Podkreślenie sygnatury", 190, 192, 180, 56);
  CheckPodkreslenie = new QCheckBox(qt("Widoczne"), underline);
  CheckPodkreslenie->setObjectName("CheckPodkreslenie");
  CheckPodkreslenie->setChecked(values.callNumberUnderline);
  CheckPodkreslenie->setGeometry(10, 24, 150, 20);

  auto* orientation = group(this, "Sposób wydruku", 380, 192, 190, 56);
  RadioPoziomy = new QRadioButton(qt("Poziomy"), orientation);
  RadioPoziomy->setObjectName("RadioPoziomy");
  RadioPoziomy->setGeometry(10, 24, 80, 20);
  RadioPionowy = new QRadioButton(qt("Pionowy"), orientation);
  RadioPionowy->setObjectName("RadioPionowy");
  RadioPionowy->setGeometry(96, 24, 80, 20);
  (values.landscape ? RadioPoziomy : RadioPionowy)->setChecked(true);

  // Placed on the dialog itself rather than in a group, with a 150-wide label.
  EditKopie = spin(this, "EditKopie", "Domyślna liczba kopii", 200, 262, kCopiesRange.lo, kCopiesRange.hi, values.copies, 150);

  ButtonUstaw = new QPushButton(qt("&Ustaw"), this);
  ButtonUstaw->setObjectName("ButtonUstaw");
  ButtonUstaw->setGeometry(390, 310, 85, 27);
  // setDefault makes Enter press "&Ustaw".
  ButtonUstaw->setDefault(true);
  ButtonAnuluj = new QPushButton(qt("&Anuluj"), this);
  ButtonAnuluj->setObjectName("ButtonAnuluj");
  ButtonAnuluj->setGeometry(485, 310, 85, 27);
  setFixedSize(580, 350);

  // Each font button edits one member of values_ through a pointer to member, so one chooseFont
  // serves all six fonts.
  connect(ButtonHaslo, &QPushButton::clicked, this, [this] { chooseFont(&CardSettings::headingFont); });
  connect(ButtonSygnatura, &QPushButton::clicked, this, [this] { chooseFont(&CardSettings::callNumberFont); });
  connect(ButtonParagraf, &QPushButton::clicked, this, [this] { chooseFont(&CardSettings::paragraphFont); });
  connect(ButtonUkd, &QPushButton::clicked, this, [this] { chooseFont(&CardSettings::udcFont); });
  connect(ButtonInwentarz, &QPushButton::clicked, this, [this] { chooseFont(&CardSettings::inventoryFont); });
  connect(ButtonFilie, &QPushButton::clicked, this, [this] { chooseFont(&CardSettings::branchFont); });
  // Only the four sections that have a check box follow it; "P&aragraf" and "&Filie" are never
  // disabled here.
  for (QCheckBox* c : {CheckHaslo, CheckSygnatura, CheckUkd, CheckInwentarz})
    connect(c, &QCheckBox::toggled, this, [this] { follow(); });
  connect(ButtonUstaw, &QPushButton::clicked, this, [this] { KoniecClick(); });
  connect(ButtonAnuluj, &QPushButton::clicked, this, [this] { reject(); });

  // A central card prints the branch table and never the inventory; an ordinary card the reverse.
  CheckInwentarz->setVisible(!central_);
  // The branch-table spin boxes are shown on every card but can be edited only on a central one.
  for (QSpinBox* s : {EditWiersze, EditWysokoscWierszy, EditKolumny}) s->setEnabled(central_);
  // Run once so that the font buttons start in step with the initial check states.
  follow();
}

TKarta4::~TKarta4() = default;

// Enables each section's font button only while its section is checked; on a central card the
// inventory button stays disabled, since its check box is hidden there.
void TKarta4::follow() {
  ButtonHaslo->setEnabled(CheckHaslo->isChecked());
  ButtonSygnatura->setEnabled(CheckSygnatura->isChecked());
  ButtonUkd->setEnabled(CheckUkd->isChecked());
  ButtonInwentarz->setEnabled(!central_ && CheckInwentarz->isChecked());
}

void TKarta4::chooseFont(CardFont CardSettings::*font) {
  CardFont& f = values_.*font;
  forms::FontChoice choice = choiceOf(f);
  // Cancelling the font dialog returns before any field is written, so values_ keeps the previous
  // font.
  if (!forms::RunFontDialog(this, choice)) return;
  f.name = choice.name;
  f.size = choice.size;
  f.bold = choice.bold;
  f.italic = choice.italic;
  f.underline = choice.underline;  // the character set stays as read
}

// Starts from values_ so the fonts and the character sets, which no control holds, pass through
// unchanged; every other field comes from its control. The result is not limited here;
// TKarta3::ApplySettings runs MendCardSettings on it.
CardSettings TKarta4::Values() const {
  CardSettings s = values_;
  s.cardWidth = EditSzerokosc->value();
  s.cardHeight = EditWysokosc->value();
  s.marginLeft = EditLewy->value();
  s.marginRight = EditPrawy->value();
  s.marginTop = EditGorny->value();
  s.marginBottom = EditDolny->value();
  s.callNumberMargin = EditPrawySygnatury->value();
  s.printOffsetLeft = EditOdLewej->value();
  s.printOffsetTop = EditOdGory->value();
  s.printHeading = CheckHaslo->isChecked();
  s.printCallNumbers = CheckSygnatura->isChecked();
  s.printUdc = CheckUkd->isChecked();
  // Read even while the box is hidden on a central card, where the user cannot change it, so there
  // it returns the value the dialog was opened with.
  s.printInventory = CheckInwentarz->isChecked();
  s.branchRows = EditWiersze->value();
  s.branchRowHeight = EditWysokoscWierszy->value();
  s.branchColumns = EditKolumny->value();
  s.callNumberUnderline = CheckPodkreslenie->isChecked();
  // Portrait is simply "not landscape"; the constructor checks one of the two radio buttons.
  s.landscape = RadioPoziomy->isChecked();
  s.copies = EditKopie->value();
  return s;
}

// applied_ is set even when no callback was given, so a later reject() does not ask the question.
void TKarta4::KoniecClick() {
  if (apply_) apply_(Values());
  applied_ = true;
  accept();
}

void TKarta4::reject() {
  // A yes saves through KoniecClick, which accepts, so the dialog ends accepted rather than
  // rejected; a no, or a close after "&Ustaw", rejects.
  if (!applied_ && session::AskYesNo(CardSettingsQuestion()) == session::ID_YES) {
    KoniecClick();
    return;
  }
  QDialog::reject();
}

}  // namespace printer
