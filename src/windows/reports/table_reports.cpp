#include "windows/reports/table_reports.h"

#include "windows/application.h"
#include "catalogue/printout_values.h"
#include "windows/reports/program_preview.h"
#include "catalogue/settings_loader.h"

namespace windows {

printer::TableReportSetup TableReportSetupNow() {
  const Catalogue* catalogue = App() ? App()->CurrentCatalogue() : nullptr;
  const PrintoutValues v = printout_values(catalogue ? catalogue->Files() : nullptr);
  printer::TableReportSetup setup;
  setup.values = {v.instytucja, v.nalepka1, v.nalepka2};
  setup.fontName = Settings().reportFont;
  return setup;
}

bool PokazPlikZestawienia(const std::string& title, const std::string& reportFile) {
  return printer::preview_report_file(ReportPreviewWindow(), title, reportFile, TableReportSetupNow());
}

}  // namespace windows
