#pragma once
// The loan slips: printing one and choosing the slip printer, over run's settings and printer
// object.
#include <string>

namespace windows {

class RunState;

// Prints one loan slip: the reader's card number, the reader's barcode, name, the copy's inventory
// number, call number and description, and the time stamp (YYYYMMDD followed by HH:MM:SS). It goes
// to the slip printer of the settings with the slip description of the settings; a printer chosen
// in the print dialog becomes the slip printer (written at exit).
void print_rewers(RunState& run, const std::string& id, const std::string& karta, const std::string& nazwisko,
                  const std::string& sn, const std::string& sygnatura, const std::string& opis,
                  const std::string& stamp);

// "Drukarka rewersów": the loan-slip printer is selected with its settings file, then chosen in the
// print dialog, which names no file (nothing is printed); the choice becomes the slip printer
// (written at exit) and its settings the file's. Reports go on printing with what they had.
void choose_slip_printer(RunState& run);

}  // namespace windows
