/*
 * Forwards the declared entry points to the application's reader services, slip printing, the
 * Z39.50 window and the import window, and keeps the slip printer in the shared program settings.
 * Printing a slip and choosing the slip printer both read and write the same settings fields. The
 * Z39.50 calls use App() directly, while the import-window calls do nothing when App() returns
 * null.
 */
#include "windows/entry_points.h"

#include "printer/slip.h"
#include "session/zuva_files.h"
#include "windows/application.h"
#include "windows/kdz_window.h"
#include "windows/program_printer.h"
#include "windows/reader_services.h"
#include "windows/settings_loader.h"
#include "windows/table_reports.h"
#include "windows/z3950_window.h"

namespace windows {

bool reader_action_dialog(session::zuva_files& files, const std::string& command) {
  return reader_services().reader_action_dialog(files, command);
}
void change_password_dialog(session::TZuvaClient& client) { reader_services().change_login_password(client); }
void print_rewers(const std::string& id, const std::string& karta, const std::string& nazwisko,
                  const std::string& sn, const std::string& sygnatura, const std::string& opis,
                  const std::string& stamp) {
  ProgramSettings& s = Settings();
  printer::SlipPrinter slip{s.slipDescription, s.slipPrinter, s.slipPrinterSettings};
  // The slip printer takes its description, printer name and settings from the program settings,
  // so the print dialog opens on the saved slip printer.
  printer::print_slip(ProgramPrinter(), slip, {id, karta, nazwisko, sn, sygnatura, opis, stamp},
                      TableReportSetupNow());
  s.slipPrinter = slip.name;  // a printer chosen in the dialog is the slip printer from now on
}

void PokazOknoZ3950() { App()->OknoZ3950().Pokaz(); }
void PokazOknoKDZ() {
  if (Application* app = App()) app->OknoKDZ().Pokaz();
}

void choose_slip_printer() {
  ProgramSettings& s = Settings();
  printer::BrevotanDefaultPrinter& device = ProgramPrinter();
  // The saved printer is selected first so the dialog starts on it; choose_printer then gets the
  // same two settings fields, through which the choice becomes the slip printer.
  printer::select_saved_printer(device, s.slipPrinter, s.slipPrinterSettings);
  printer::choose_printer(device, s.slipPrinter, s.slipPrinterSettings, 0);
  device.ForgetPdfFile();  // nothing is printed now: a file named in the dialog is not kept
}

void UstawCzcionkeZ3950(const std::string& fontName, int size) {
  App()->OknoZ3950().UstawCzcionke(fontName, size);
}
void UstawCzcionkeKDZ(const std::string& fontName, int size) {
  if (Application* app = App()) app->OknoKDZ().UstawCzcionke(fontName, size);
}

}  // namespace windows
