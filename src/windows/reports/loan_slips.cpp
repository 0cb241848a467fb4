#include "windows/reports/loan_slips.h"

#include "printer/brevotan_printers.h"
#include "printer/slip.h"
#include "windows/common/run_state.h"
#include "windows/reports/table_reports.h"

namespace windows {

namespace {

// The slips' settings file. Without one the slip printer's settings would be remembered among the
// reports' and each would print with the other's, so an empty [REZERWACJA] ustawienia means the
// default file.
std::string slipSettingsFile(const ProgramSettings& s) {
  const bool blank = s.slipPrinterSettings.find_first_not_of(" \t") == std::string::npos;
  return blank ? s.workingFolder + "rewersy.prs" : s.slipPrinterSettings;
}

}  // namespace

void print_rewers(RunState& run, const std::string& id, const std::string& karta, const std::string& nazwisko,
                  const std::string& sn, const std::string& sygnatura, const std::string& opis,
                  const std::string& stamp) {
  ProgramSettings& s = run.Settings();
  printer::SlipPrinter slip{s.slipDescription, s.slipPrinter, slipSettingsFile(s)};
  printer::print_slip(run.Printer(), slip, {id, karta, nazwisko, sn, sygnatura, opis, stamp},
                      TableReportSetupNow(run));
  s.slipPrinter = slip.name;  // a printer chosen in the dialog is the slip printer from now on
}

void choose_slip_printer(RunState& run) {
  ProgramSettings& s = run.Settings();
  printer::BrevotanDefaultPrinter& device = run.Printer();
  const std::string settingsFile = slipSettingsFile(s);
  // Nothing is printed now: the dialog names no file, and the printer object is left as the
  // reports left it.
  platform::KeptPrinter kept(device);
  platform::ChoosingOnly choosing(device);
  printer::select_saved_printer(device, s.slipPrinter, settingsFile);
  printer::choose_printer(device, s.slipPrinter, settingsFile, 0);
  device.ForgetPdfFile();
}

}  // namespace windows
