#include "windows/reports/program_printer.h"

#include "windows/application.h"

namespace windows {

std::unique_ptr<printer::BrevotanDefaultPrinter> SystemPrinter(std::function<std::string()> workingFolder) {
  auto object = std::make_unique<printer::BrevotanDefaultPrinter>(platform::systemPrinters());
  object->SetPrintDialog(std::make_unique<platform::QtPrintDialog>(workingFolder));
  object->SetFileQuestion(platform::savePdfQuestion(std::move(workingFolder)));
  return object;
}

printer::BrevotanDefaultPrinter& ProgramPrinter() { return App()->Printer(); }

void SetProgramPrinter(std::unique_ptr<printer::BrevotanDefaultPrinter> printerObject) {
  App()->SetPrinter(std::move(printerObject));
}

}  // namespace windows
