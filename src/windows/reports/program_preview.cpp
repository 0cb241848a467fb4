/*
 * Hands out the application object's single report preview window to report code.
 */
#include "windows/reports/program_preview.h"

#include "windows/application.h"

namespace windows {

printer::TForm2& ReportPreviewWindow() { return App()->ReportPreview(); }

}  // namespace windows
