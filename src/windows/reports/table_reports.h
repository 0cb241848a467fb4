#pragma once
// The table reports of this program: their printout values (%0, %1, %2) from the current
// catalogue and the report font of the settings, the preview of a report file in the program's
// preview window, and the loan slips on the slip printer of the settings.
#include <string>

#include "printer/report_file.h"

namespace windows {

// What every table report is given: the current catalogue's institution and label caption lines
// (empty without a catalogue) and [ZESTAWIENIA] font.
printer::TableReportSetup TableReportSetupNow();

// Shows the report file in the preview window under the title; true when shown.
bool PokazPlikZestawienia(const std::string& title, const std::string& reportFile);

}  // namespace windows
