/*
 * Builds a tbl_report either from a report file or from a description file plus data lines, and
 * finishes it with its line count and font name. preview_report_file hands the report to the
 * preview window and shows page 1 of section 1. print_report_direct sends it straight to a saved
 * printer without a preview.
 */
#include "printer/report_file.h"

#include <memory>

#include "platform/codepage.h"
#include "printer/brevotan_printers.h"
#include "printer/report_preview_window.h"
#include "session/message_boxes.h"

namespace printer {

using platform::literals::operator""_cp;

namespace {

// A report that failed to build gives null, which the callers treat as failure. line_count is
// taken from the built data.
std::unique_ptr<tbl_report> finish(std::unique_ptr<tbl_report> report, const TableReportSetup& setup) {
  if (!report->Built()) return nullptr;
  report->line_count = int(report->Data().size());
  report->font_name = setup.fontName;
  return report;
}

}  // namespace

bool preview_report_file(TForm2& preview, const std::string& title, const std::string& reportFile,
                         const TableReportSetup& setup) {
  std::unique_ptr<tbl_report> report =
      finish(std::make_unique<tbl_report>(title, reportFile, setup.values, setup.clock), setup);
  if (!report) return false;
  if (!preview.attach_report(std::move(report))) return false;
  // Section 1, page 1. show_ready(true) then shows both "Drukuj" and "Zapisz".
  preview.render_page(1, 1);
  preview.show_ready(true);
  return true;
}

platform::PrintResult print_report_direct(BrevotanDefaultPrinter& printer, const std::string& title,
                                          const std::string& descriptionFile,
                                          const std::vector<std::string>& data, const std::string& settingsFile,
                                          const std::string& printerName, const TableReportSetup& setup) {
  // An empty list returns before any report is built or any printer is selected.
  if (data.empty()) return platform::PrintResult::Cancelled;
  std::unique_ptr<tbl_report> report =
      finish(std::make_unique<tbl_report>(title, data, descriptionFile, setup.values, setup.clock), setup);
  if (!report) return platform::PrintResult::Failed;
  // The printer is looked up only after the report has built, so a faulty description fails first.
  if (!select_saved_printer(printer, printerName, settingsFile)) {
    session::ShowError("W systemie brak drukarki \""_cp + printerName + "\"");
    return platform::PrintResult::Failed;
  }
  return print_report(*report, printer);
}

}  // namespace printer
