#pragma once
// The card window "Karta katalogowa": the catalogue cards of a KARTA report one at a time, the
// current card laid out and previewed in batches of at most ten pages, printing of all cards or of
// the current one (the dialog "Drukowanie bieżącej karty"), all through the program's printer
// object; the card settings dialog and the correction of the card's description open from it. A
// window is made for one report result and freed when it closes.
#include <QDialog>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "printer/card_drawing.h"
#include "printer/card_layout.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QScrollArea;
class QSpinBox;
class QStatusBar;

namespace platform {
class PrintCommand;
}

namespace printer {

class BrevotanDefaultPrinter;

inline constexpr char kCardJobTitle[] = "Zuva-Karta katalogowa";

// The question "&Drukuj" asks before printing n cards (n = cards × copies), CP1250.
std::string CardPrintQuestion(int n);

// The current-card dialog's walk over the pages of a laid-out card: page k (from 0) is printed when
// ticks[k] or all holds; the running start index moves past each page's continuation note. The
// first laid-out line of every page printed, in order.
std::vector<int> CardPagesToPrint(const std::vector<TLiniaKarty>& lines,
                                  const std::vector<bool>& ticks, bool all);

// How many page boxes a column of the current-card dialog holds: 4 up to 24 pages, else
// round(pages / 6 + 0.5), so that six columns take them.
int CardPagesPerColumn(int pages);

// The dialog "Drukowanie bieżącej karty": the copies ("Wydrukować" … "egz.") and, for a card of
// several pages, a box "Karta k" per page and "Wszystkie karty". "&Drukuj" hands the first laid-out
// line of each page to print and the copies to print, then closes; "&Rezygnuj" closes.
class TKarta5 : public QDialog {
  Q_OBJECT
 public:
  using Print = std::function<void(const std::vector<int>& starts, int copies)>;
  TKarta5(const CardLayoutResult& card, int copies, Print onPrint, QWidget* owner);
  ~TKarta5() override;

  QSpinBox* SpinEdit1;
  QCheckBox* CheckAll;  // "Wszystkie karty"; hidden for a card of one page
  std::vector<QCheckBox*> PageBoxes;  // "Karta 1" ...
  QPushButton* ButtonPrint;   // "&Drukuj"
  QPushButton* ButtonCancel;  // "&Rezygnuj"

 private:
  void print();
  const CardLayoutResult& card_;
  Print print_;
};

// The card window. The settings are read from "Zuva_kar.ini" in the settings folder.
class TKarta3 : public QDialog {
  Q_OBJECT
 public:
  TKarta3(BrevotanDefaultPrinter& printer, std::string settingsFolder, QWidget* owner);
  ~TKarta3() override;

  // Takes the card text and shows card 1. False, with "Pusta zawartość karty" shown, when the text
  // holds no card start; the window is then not to be shown.
  bool Start(std::vector<std::string> text);

  // What the window shows (for tests and the status line).
  int CardCount() const { return cardCount_; }
  int CurrentCard() const { return current_; }
  const CardLayoutResult& Laid() const { return laid_; }
  const CardGeometry& Geometry() const { return geo_; }
  const CardSettings& Settings() const { return settings_; }
  bool HasPrinter() const { return hasPrinter_; }
  int PageCount() const;
  // The preview images of the batch shown.
  std::vector<QLabel*> Images() const { return images_; }
  QString Status1() const;
  QString Status2() const;

  QPushButton* Button1;  // "&Drukuj"
  QPushButton* Button2;  // "Drukuj &kartę"
  QPushButton* Button3;  // "&Poprzednia karta"
  QPushButton* Button4;  // "&Następna karta"
  QPushButton* Button5;  // "Ustaw drukarkę"
  QPushButton* Button6;  // "Ustaw parametry karty"
  QPushButton* Button7;  // "&Zakończ"
  QPushButton* Button8;  // "Ciąg dalszy"
  QPushButton* Button9;  // "&Edytuj kartę"
  QScrollArea* ScrollBox1;
  QStatusBar* StatusBar1;

  // The button actions, as the buttons run them.
  void PrintAll();
  void PrintCurrent();
  void NextCard();
  void PriorCard();
  void SetUpPrinter();
  void MoreOfCard();
  // "Ustaw parametry karty": the settings dialog over the settings file and the window's fonts.
  void SetCardParameters();
  // "&Edytuj kartę": the correction window over the laid-out card from the batch shown.
  void EditCard();
  // What "&Ustaw" does with the dialog's values: writes the settings file (a failure shown), sets
  // the printer's orientation, takes the values (the inventory switch only on an ordinary card)
  // and lays the current card out again.
  void ApplySettings(const CardSettings& values);
  // The card text as corrected so far.
  const std::vector<std::string>& Text() const { return text_; }

 protected:
  void done(int result) override;

 private:
  // Reads the settings and measures for the printer's canvas.
  void measure();
  // Lays card n out (its messages shown) into laid_.
  void layOut(int n);
  // Lays the current card out and previews it from its first line.
  void showCard();
  // Previews the batch from laid-out line first.
  void preview(int first);
  void clearImages();
  // The sizes the preview asks for, never past the screen's available area.
  void fitWindow(int bitmapWidth, bool widened);
  void coverMore(bool cover);
  void placeButtons();
  // Prints the pages of the laid-out card starting at the given lines into the command, each a
  // job in the given copies. False when printing stopped (a failure was shown, or the file question
  // was cancelled).
  bool printPages(platform::PrintCommand& command, const std::vector<int>& starts, int copies);
  bool finish(platform::PrintCommand& command);
  void restorePrinter();

  BrevotanDefaultPrinter& printer_;
  std::string folder_;
  std::vector<std::string> text_;
  int cardCount_ = 0;
  int current_ = 1;
  CardSettings settings_;
  // The values last handed over by the settings dialog when they could not be written: the dialog
  // shows them the next time, not the file's older ones.
  std::optional<CardSettings> unsaved_;
  CardGeometry geo_;
  int screenDpi_ = 96;
  bool hasPrinter_ = false;
  int previousOrientation_ = 1;
  bool restored_ = false;
  CardLayoutResult laid_;
  int previewWidth_ = 0;
  int next_ = -1;  // the first line of the next batch
  int batchFirst_ = 0;  // the first line of the batch shown
  QWidget* canvas_ = nullptr;  // the scroll box's contents
  std::vector<QLabel*> images_;
  QLabel* panel1_ = nullptr;
  QLabel* panel2_ = nullptr;
  QWidget* buttons_ = nullptr;
};

// Shows the card text in a new card window owned by owner, modally, and frees the window when it
// closes; the window's result. A text without a card start shows "Pusta zawartość karty" and makes
// no window (result 0).
int KartaKatalogowa(std::vector<std::string> text, QWidget* owner, BrevotanDefaultPrinter& printer,
                    const std::string& settingsFolder);

}  // namespace printer
