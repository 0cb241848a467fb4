/*
 * Builds the program's printer object over the system's printers and fits it with the program's
 * print dialog and PDF file question.
 */
#include "windows/reports/program_printer.h"

namespace windows {

std::unique_ptr<printer::BrevotanDefaultPrinter> SystemPrinter(std::function<std::string()> workingFolder) {
  auto object = std::make_unique<printer::BrevotanDefaultPrinter>(platform::systemPrinters());
  object->SetPrintDialog(std::make_unique<platform::QtPrintDialog>(workingFolder));
  object->SetFileQuestion(platform::savePdfQuestion(std::move(workingFolder)));
  return object;
}

}  // namespace windows
