#include "windows/program_printer.h"

#include <QCoreApplication>

#include "windows/settings_loader.h"

namespace windows {

namespace {

std::unique_ptr<printer::BrevotanDefaultPrinter>& slot() {
  static std::unique_ptr<printer::BrevotanDefaultPrinter> object;
  return object;
}

// The QPrinter goes before the application does.
void freeAtExit() { slot().reset(); }
void freeWithApplication() {
  static const bool registered = (qAddPostRoutine(freeAtExit), true);
  (void)registered;
}

}  // namespace

printer::BrevotanDefaultPrinter& ProgramPrinter() {
  if (!slot()) {
    freeWithApplication();
    auto object = std::make_unique<printer::BrevotanDefaultPrinter>(platform::systemPrinters());
    const auto folder = [] { return Settings().workingFolder; };
    object->SetPrintDialog(std::make_unique<platform::QtPrintDialog>(folder));
    object->SetFileQuestion(platform::savePdfQuestion(folder));
    slot() = std::move(object);
  }
  return *slot();
}

void SetProgramPrinter(std::unique_ptr<printer::BrevotanDefaultPrinter> printerObject) {
  freeWithApplication();
  slot() = std::move(printerObject);
}

}  // namespace windows
