#pragma once
// The program's one report preview window: made at start-up after the printer object, over it and
// the working folder of the settings, kept for the run and freed with the application.
#include "printer/report_preview_window.h"

namespace windows {

printer::TForm2& ReportPreviewWindow();

}  // namespace windows
