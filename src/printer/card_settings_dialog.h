#pragma once
// The dialog "Parametry wydruku karty katalogowej": card size, margins, print offsets, section
// switches and fonts, branch table, call-number underline, orientation and copies. "&Ustaw" hands
// the values to the card window, which writes "Zuva_kar.ini" and lays the card out again; closing
// without that asks whether to save.
#include <QDialog>
#include <functional>

#include "printer/card_layout.h"

class QCheckBox;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace printer {

// The question asked when the dialog closes without "&Ustaw", CP1250.
std::string CardSettingsQuestion();

class TKarta4 : public QDialog {
  Q_OBJECT
 public:
  using Apply = std::function<void(const CardSettings&)>;
  // values: what the controls show (the settings file's values) with the card window's section
  // fonts as the working fonts; central: the card shown is a central card.
  TKarta4(const CardSettings& values, bool central, Apply apply, QWidget* owner);
  ~TKarta4() override;

  // The controls' values with the working fonts.
  CardSettings Values() const;
  bool Applied() const { return applied_; }

  // "&Ustaw": hands the values over, marks them applied and closes.
  void KoniecClick();

  QSpinBox* EditSzerokosc;
  QSpinBox* EditWysokosc;
  QSpinBox* EditLewy;
  QSpinBox* EditPrawy;
  QSpinBox* EditGorny;
  QSpinBox* EditDolny;
  QSpinBox* EditPrawySygnatury;
  QSpinBox* EditOdLewej;
  QSpinBox* EditOdGory;
  QPushButton* ButtonHaslo;      // "&Hasło"
  QPushButton* ButtonSygnatura;  // "S&ygnatura"
  QPushButton* ButtonParagraf;   // "P&aragraf"
  QPushButton* ButtonUkd;        // "&UKD"
  QPushButton* ButtonInwentarz;  // "&Inwentarz"
  QPushButton* ButtonFilie;      // "&Filie"
  QCheckBox* CheckHaslo;
  QCheckBox* CheckSygnatura;
  QCheckBox* CheckUkd;
  QCheckBox* CheckInwentarz;  // hidden on a central card
  QSpinBox* EditWiersze;
  QSpinBox* EditWysokoscWierszy;
  QSpinBox* EditKolumny;
  QCheckBox* CheckPodkreslenie;  // "Widoczne"
  QRadioButton* RadioPoziomy;
  QRadioButton* RadioPionowy;
  QSpinBox* EditKopie;
  QPushButton* ButtonUstaw;   // "&Ustaw"
  QPushButton* ButtonAnuluj;  // "&Anuluj"

 public slots:
  // "&Anuluj", Escape and the title bar: asks the question unless the values were applied.
  void reject() override;

 private:
  void chooseFont(CardFont CardSettings::*font);
  void follow();

  CardSettings values_;  // the working fonts, and the values no control shows (character sets)
  bool central_;
  Apply apply_;
  bool applied_ = false;
};

}  // namespace printer
