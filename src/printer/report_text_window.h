#pragma once
// TOknoZestawienia "Zestawienie": the report text window, with the viewers of text reports (TEXT),
// formatted reports (FORMAT) and catalogue cards (KARTA). The program makes one and keeps it for
// the run; each viewer fills it from a result file and shows it modally, and the card windows of
// KARTA results are its children. Server text only ever goes in as plain text. "Drukuj" prints the
// text on the printer the last viewer named, through that printer's print dialog.
#include <QDialog>
#include <string>

#include "printer/format_report.h"

class QPushButton;
class QTextEdit;
class QWidget;

namespace platform {
class Printer;
}

namespace printer {

class BrevotanDefaultPrinter;

class TOknoZestawienia : public QDialog {
  Q_OBJECT
 public:
  explicit TOknoZestawienia(QWidget* parent = nullptr);
  ~TOknoZestawienia() override;

  // The printer "Drukuj" prints on.
  void SetPrinter(platform::Printer* printer) { printer_ = printer; }
  // Empties the text; a non-empty font name becomes the text's font.
  void Clear(const std::string& fontName);
  // Adds one line of CP1250 text as a paragraph of its own.
  void AddLine(const std::string& line);
  // Replaces the text with formatted paragraphs (the font name as for Clear).
  void SetFormatText(const FormatText& text, const std::string& fontName);
  // The text as shown, CP1250, paragraphs joined by "\n".
  std::string Text() const;

  // "Drukuj": the print dialog, then, when confirmed, the text printed with the caption as the
  // job's title. A failure shows "Błąd druku: " and its text.
  void Button1Click();

  QTextEdit* RichEdit1;
  QPushButton* Button1;

 private:
  platform::Printer* printer_ = nullptr;
  int lines_ = 0;  // lines added since the last Clear
};

// The viewers. A result file that cannot be read shows "<VIEWER>_REPORT: Brak pliku roboczego
// zestawienia" in the error box; font is the report font name ("" keeps the window's).
// TEXT: every line of the file as a line, then the window modally.
void PokazTekst(TOknoZestawienia& window, platform::Printer& printer, const std::string& resultFile,
                const std::string& font);
// FORMAT: the formatted text; a reading failure shows "SPEC_REPORT: " and its text, and the window
// shows what was read before it.
void PokazTekstSformatowany(TOknoZestawienia& window, platform::Printer& printer,
                            const std::string& resultFile, const std::string& font);
// KARTA: the file's lines (CP1250 bytes without their ends, empty lines kept, nothing trimmed) in a
// new card window owned by the report window; an empty file shows "Pusta zawartość karty". The
// card window's result, 0 when none was shown.
int PokazKarty(TOknoZestawienia& window, BrevotanDefaultPrinter& printer, const std::string& resultFile,
               const std::string& settingsFolder);

}  // namespace printer
