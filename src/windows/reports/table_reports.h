#pragma once
// The table reports of this program: their printout values (%0, %1, %2) from the current
// catalogue and the report font of the settings, and the preview of a report file in the
// program's preview window.
#include <string>

#include "printer/report_file.h"

namespace windows {

class RunState;

// What every table report is given: the institution and label caption lines of run's current
// catalogue (empty without one) and the [ZESTAWIENIA] font of its settings.
printer::TableReportSetup TableReportSetupNow(RunState& run);

// Shows the report file in run's preview window under the title; true when shown.
bool PokazPlikZestawienia(RunState& run, const std::string& title, const std::string& reportFile);

}  // namespace windows
