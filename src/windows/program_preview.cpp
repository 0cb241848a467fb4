#include "windows/program_preview.h"

#include <QCoreApplication>
#include <memory>

#include "windows/program_printer.h"
#include "windows/settings_loader.h"

namespace windows {

namespace {

std::unique_ptr<printer::TForm2>& slot() {
  static std::unique_ptr<printer::TForm2> window;
  return window;
}

// The window goes before the application, and before the printer object it prints on (routines
// added later run earlier).
void freeAtExit() { slot().reset(); }

}  // namespace

printer::TForm2& ReportPreviewWindow() {
  if (!slot()) {
    printer::BrevotanDefaultPrinter& device = ProgramPrinter();
    qAddPostRoutine(freeAtExit);
    slot() = std::make_unique<printer::TForm2>(device, [] { return Settings().workingFolder; });
  }
  return *slot();
}

}  // namespace windows
