#pragma once
// The program-wide printer object with the program's print dialog: made by the application object
// before the first window and kept by it for the run. The print dialog and the question for a
// "PDF" command's file start in the working folder of the settings.
#include <memory>

#include "printer/brevotan_printers.h"

namespace windows {

// The application object's printer object (App()->Printer()).
printer::BrevotanDefaultPrinter& ProgramPrinter();

// Puts a printer object of one's own (its printers, dialog and file question) in the application
// object's place; nullptr puts the system's back (App()->SetPrinter()).
void SetProgramPrinter(std::unique_ptr<printer::BrevotanDefaultPrinter> printerObject);

// A printer object over the system's printers with the program's print dialog and PDF question.
std::unique_ptr<printer::BrevotanDefaultPrinter> SystemPrinter();

}  // namespace windows
