#pragma once
// What surrounds the table report: the entry points that make a table report from a report file or
// a description and data, and preview it or print it at once (the report file itself and the
// preview's exporters are in table_file.h). Texts and file names are CP1250. Window thread only.
#include <string>
#include <vector>

#include "platform/printing.h"
#include "printer/my_report.h"
#include "printer/table_file.h"
#include "printer/tbl_report.h"

namespace printer {

class BrevotanDefaultPrinter;
class TForm2;

// What a table report made here is given beside its description and data.
struct TableReportSetup {
  TableReportValues values;  // %0, %1, %2: the institution and the two label caption lines
  std::string fontName;      // the report font; empty keeps the canvas's own
  TableReportClock clock;    // %D and %T; empty reads the system clock
};

// Makes a table report from the report file and shows its first page in the preview window under
// the title, with "Drukuj" and "Zapisz". A file that cannot be read shows "Brak pliku: " and its
// name and nothing more. True when the report is shown.
bool preview_report_file(TForm2& preview, const std::string& title, const std::string& reportFile,
                         const TableReportSetup& setup = {});

// Makes a table report from the description file and the data lines and prints it, without a
// preview, on the printer of that name with its settings file (the description's orientation is
// not applied). An empty list does nothing; a printer that cannot be selected shows
// "W systemie brak drukarki "<name>"". The result of the print command; Failed when nothing was
// printed for a fault already shown.
platform::PrintResult print_report_direct(BrevotanDefaultPrinter& printer, const std::string& title,
                                          const std::string& descriptionFile,
                                          const std::vector<std::string>& data, const std::string& settingsFile,
                                          const std::string& printerName, const TableReportSetup& setup = {});

}  // namespace printer
