/*
 * Makes and reaches the application object's printer object: SystemPrinter assembles one over the
 * system's printers, and the other two read it from, or replace it in, the application object.
 */
#include "windows/program_printer.h"

#include "windows/application.h"
#include "windows/settings_loader.h"

namespace windows {

std::unique_ptr<printer::BrevotanDefaultPrinter> SystemPrinter() {
  auto object = std::make_unique<printer::BrevotanDefaultPrinter>(platform::systemPrinters());
  // The folder is passed as a callable that reads the settings on each call, not as a fixed
  // string.
  const auto folder = [] { return Settings().workingFolder; };
  object->SetPrintDialog(std::make_unique<platform::QtPrintDialog>(folder));
  object->SetFileQuestion(platform::savePdfQuestion(folder));
  return object;
}

printer::BrevotanDefaultPrinter& ProgramPrinter() { return App()->Printer(); }

void SetProgramPrinter(std::unique_ptr<printer::BrevotanDefaultPrinter> printerObject) {
  App()->SetPrinter(std::move(printerObject));
}

}  // namespace windows
