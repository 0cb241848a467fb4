/*
 * Forwards each ReportPages call to the platform print job it holds by reference.
 */
#include "printer/report_pages.h"

#include "platform/printing.h"

namespace printer {

QPainter& JobReportPages::Painter() { return job_.Painter(); }
int JobReportPages::Resolution() const { return job_.Resolution(); }
int JobReportPages::PageWidth() const { return job_.PageWidth(); }
int JobReportPages::PageHeight() const { return job_.PageHeight(); }
bool JobReportPages::NewPage() { return job_.NewPage(); }

}  // namespace printer
