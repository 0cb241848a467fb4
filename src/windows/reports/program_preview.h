#pragma once
// The program's one report preview window: made by the application object after the printer
// object, over it and the working folder of the settings, and kept by it for the run.
#include "printer/report_preview_window.h"

namespace windows {

// The application object's report preview window (App()->ReportPreview()).
printer::TForm2& ReportPreviewWindow();

}  // namespace windows
