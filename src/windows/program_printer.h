#pragma once
// The program-wide printer object with the program's print dialog: made before the first window,
// kept for the run and freed with the application. The print dialog and the question for a "PDF"
// command's file start in the working folder of the settings.
#include <memory>

#include "printer/brevotan_printers.h"

namespace windows {

printer::BrevotanDefaultPrinter& ProgramPrinter();

// Tests put a printer object of their own (their printers, dialog and file question) in its place;
// nullptr drops it, and the next ProgramPrinter() makes the system's again.
void SetProgramPrinter(std::unique_ptr<printer::BrevotanDefaultPrinter> printerObject);

}  // namespace windows
