#pragma once
// The program's printer object with the program's print dialog: the application object hands the
// maker to the run state, which makes one before the first window and keeps it for the run. The
// print dialog and the question for a "PDF" command's file start in the working folder of the
// settings.
#include <functional>
#include <memory>
#include <string>

#include "printer/brevotan_printers.h"

namespace windows {

// A printer object over the system's printers with the program's print dialog and PDF question,
// both starting in the folder workingFolder gives when they open.
std::unique_ptr<printer::BrevotanDefaultPrinter> SystemPrinter(std::function<std::string()> workingFolder);

}  // namespace windows
