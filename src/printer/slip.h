#pragma once
// The loan slip (rewers): a one-record table report printed, without a preview, on the slip
// printer when a copy is reserved for a reader. Texts are CP1250. Window thread only.
#include <string>

#include "printer/report_file.h"

namespace printer {

class BrevotanDefaultPrinter;

// What one slip carries.
struct SlipFields {
  std::string id;         // the reader's card number
  std::string karta;      // the reader's barcode
  std::string nazwisko;   // the reader's name
  std::string sn;         // the copy's inventory number
  std::string sygnatura;  // its call number
  std::string opis;       // its description, display markup
  std::string stamp;      // YYYYMMDD followed by the time of day
};

// The slip printer of the settings: its description file, its name (empty until one is chosen)
// and its settings file.
struct SlipPrinter {
  std::string description;
  std::string name;
  std::string settingsFile;
};

// The description's text without its display markup: each piece before a command trimmed of
// blanks and control characters, every command (ESC up to the next CR, or through the next SUB)
// dropped, the pieces joined with one blank, and every CR left a blank.
std::string StripSlipMarkup(const std::string& text);

// The slip's data line: id, karta, data (DD.MM.YYYY from the stamp's date), godz (the stamp's
// characters 9 to 16, a "*" as the 16th written "0 (*)"), nalepka1, nalepka2 (the caption lines of
// the setup's values), nazwisko, sn, sygnatura and opis (markup stripped). An "&" inside a value
// is written ESC "1", so that it prints as "&" and cannot start another field; a stamp too short
// for a piece gives what of it there is.
std::string SlipDataLine(const SlipFields& fields, const TableReportValues& values);

// Prints one slip: the slip printer is selected with its settings file; when none is named or it
// cannot be selected, the print dialog chooses one, which becomes the slip printer (its settings
// written to the settings file). With a printer, the slip is printed on it; otherwise nothing
// is. slip.name may change. The printer object is left with the printer and settings it had.
// The print command's result (Cancelled when no printer was chosen).
platform::PrintResult print_slip(BrevotanDefaultPrinter& printer, SlipPrinter& slip, const SlipFields& fields,
                                 const TableReportSetup& setup);

}  // namespace printer
