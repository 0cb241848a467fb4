#include "windows/reports/loan_slips.h"

#include "printer/brevotan_printers.h"
#include "printer/slip.h"
#include "windows/common/run_state.h"
#include "windows/reports/table_reports.h"

namespace windows {

void print_rewers(RunState& run, const std::string& id, const std::string& karta, const std::string& nazwisko,
                  const std::string& sn, const std::string& sygnatura, const std::string& opis,
                  const std::string& stamp) {
  ProgramSettings& s = run.Settings();
  printer::SlipPrinter slip{s.slipDescription, s.slipPrinter, s.slipPrinterSettings};
  printer::print_slip(run.Printer(), slip, {id, karta, nazwisko, sn, sygnatura, opis, stamp},
                      TableReportSetupNow(run));
  s.slipPrinter = slip.name;  // a printer chosen in the dialog is the slip printer from now on
}

void choose_slip_printer(RunState& run) {
  ProgramSettings& s = run.Settings();
  printer::BrevotanDefaultPrinter& device = run.Printer();
  printer::select_saved_printer(device, s.slipPrinter, s.slipPrinterSettings);
  printer::choose_printer(device, s.slipPrinter, s.slipPrinterSettings, 0);
  device.ForgetPdfFile();  // nothing is printed now: a file named in the dialog is not kept
}

}  // namespace windows
