#pragma once
// The window "Korekta wydruku karty katalogowej": the description of the card shown, one laid-out
// line per memo line, for joining and splitting paragraphs before printing. "&Zakończ Edycję"
// writes the corrected description into the card window's copy of the card text; "&Anuluj" leaves
// it as it was.
#include <QDialog>
#include <string>
#include <vector>

#include "printer/card_correction.h"
#include "printer/card_layout.h"

class QPlainTextEdit;
class QPushButton;

namespace printer {

class TKarta6 : public QDialog {
  Q_OBJECT
 public:
  // text: the card window's card text, changed by "&Zakończ Edycję"; card: the card's number;
  // collected: the laid-out lines "&Edytuj kartę" collected; the memo shows the description in
  // the paragraph font.
  TKarta6(std::vector<std::string>& text, int card, CardCorrection collected,
          const CardFont& paragraphFont, QWidget* owner);
  ~TKarta6() override;

  // The memo's lines (CP1250); none for an empty memo.
  std::vector<std::string> Memo() const;
  const CardCorrection& Collected() const { return collected_; }

  // "&Dodaj Akapit" at the caret.
  void AkapitClick();
  // "&Zakończ Edycję": the corrected card into the text, then the window closes.
  void ZapiszClick();

  QPlainTextEdit* MemoEdit1;
  QPushButton* ButtonAkapit;   // "&Dodaj Akapit"
  QPushButton* ButtonZapisz;   // "&Zakończ Edycję"
  QPushButton* ButtonAnuluj;   // "&Anuluj"

 private:
  std::vector<std::string>& text_;
  int card_;
  CardCorrection collected_;
};

}  // namespace printer
