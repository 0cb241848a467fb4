#pragma once
// What surrounds the table report: the report file (a description through its "[END]" line, then
// the data lines, CR LF each), its two exporters of the preview's "Zapisz" (the report file and a
// CSV table), and the entry points that make a table report and preview it or print it at once.
// Texts and file names are CP1250. Window thread only.
#include <string>
#include <vector>

#include "platform/printing.h"
#include "printer/my_report.h"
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

// The report file's bytes: the description lines through the first "[END]" (all of them when
// there is none), then the data lines, each ending CR LF.
std::string ReportFileBytes(const std::vector<std::string>& description, const std::vector<std::string>& data);

// The CSV columns: the keys of the field references of the TEXT elements of the line block, in
// order, duplicates kept; none without a line block.
std::vector<std::string> CsvColumns(const std::vector<std::string>& description);
// The CSV file's bytes: the columns joined with "," and, for every data line, its values between
// double quotes joined with "," (ESC "1" as "&", a double quote as an apostrophe, an absent field
// empty); CR LF after each line.
std::string CsvBytes(const std::vector<std::string>& description, const std::vector<std::string>& data);

// Writes the bytes as the file's whole content: the file is replaced only when everything was
// written. "" or the failure's text, which names the file and the reason.
std::string WriteWholeFile(const std::string& file, const std::string& bytes);

// "Zestawienie ZUVA (KWT)|*.kwt": the table report as a report file.
class save_as_zuva : public my_save {
 public:
  save_as_zuva();
  void save(my_report& report, const std::string& file) override;
};

// "Tabela tekstowa (CSV)|*.csv": the table report's data lines as a CSV table.
class save_as_csv : public my_save {
 public:
  save_as_csv();
  void save(my_report& report, const std::string& file) override;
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
