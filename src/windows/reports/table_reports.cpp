/*
 * Builds the setup that every table report gets, from the current catalogue's printout values and
 * the settings' report font, and previews a report file with it.
 */
#include "windows/reports/table_reports.h"

#include "catalogue/printout_values.h"
#include "printer/report_preview_window.h"
#include "windows/common/run_state.h"

namespace windows {

printer::TableReportSetup TableReportSetupNow(RunState& run) {
  const Catalogue* catalogue = run.CurrentCatalogue();
  const PrintoutValues v = printout_values(catalogue ? catalogue->Files() : nullptr);
  printer::TableReportSetup setup;
  // The order gives the positions %0, %1 and %2: the institution first, then the two label
  // captions.
  setup.values = {v.instytucja, v.nalepka1, v.nalepka2};
  setup.fontName = run.Settings().reportFont;
  return setup;
}

bool PokazPlikZestawienia(RunState& run, const std::string& title, const std::string& reportFile) {
  // The setup is built anew on each call, so it reflects the current catalogue and font.
  return printer::preview_report_file(run.ReportPreview(), title, reportFile, TableReportSetupNow(run));
}

}  // namespace windows
