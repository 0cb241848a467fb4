#pragma once
// The table report's file (a description through its "[END]" line, then the data lines, CR LF
// each), its CSV table, and the two exporters of the preview's "Zapisz" that write them (the report
// file and the CSV table) from any report that has a table's lines. Texts and file names are CP1250.
#include <string>
#include <vector>

#include "printer/my_report.h"

namespace printer {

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

}  // namespace printer
