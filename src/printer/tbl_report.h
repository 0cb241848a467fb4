#pragma once
// The table report: records (data lines of "&key=value" fields) laid out on pages by a report
// description, a small line-oriented language giving the report's width, its alignment on the page
// and the boxes, lines, texts and barcodes of the page header, of every record and of the page
// footer. The description is read once, when the report is made: its faults are shown then, in
// one box, and drawing shows only what depends on the data (barcode refusals), in one box when a
// printout or a preview page is done. Boxes keep the first messages, each quoting a bounded part
// of its line or value, and count the rest. Texts are CP1250. The
// preview's "Zapisz" offers the page bitmap, the report file and the CSV table, in that order.
#include <QDateTime>
#include <functional>
#include <string>
#include <vector>

#include "forms/capped_messages.h"
#include "printer/barcode.h"
#include "printer/my_report.h"

namespace printer {

// The printout values of %0, %1 and %2, handed in by the report's creator.
struct TableReportValues {
  std::string institution;
  std::string caption1;
  std::string caption2;
};

// The clock of %D and %T.
using TableReportClock = std::function<QDateTime()>;

// The lines of a text file's bytes: each ends at CR LF or LF, a last line without an end counts,
// and a final line end adds no empty line.
std::vector<std::string> SplitTextLines(const std::string& bytes);

class tbl_report : public my_report {
 public:
  // From a description file and the data lines (loan slips, direct printing).
  tbl_report(const std::string& title, std::vector<std::string> data, const std::string& descriptionFile,
             TableReportValues values, TableReportClock clock = {});
  // From a report file: its lines through the first "[END]" are the description, the rest the data.
  tbl_report(const std::string& title, const std::string& reportFile, TableReportValues values,
             TableReportClock clock = {});
  // From description lines already read.
  tbl_report(const std::string& title, std::vector<std::string> description, std::vector<std::string> data,
             TableReportValues values, TableReportClock clock = {});
  ~tbl_report() override;

  // False when the report could not be made (its failure has been shown); it must then not be
  // printed or previewed.
  bool Built() const { return built_; }

  void header(int page) override;
  void line(int i) override;
  void footer(int page, bool last) override;
  int width() override { return report_width_; }
  int height() override;
  bool ends_page(int i) override;
  // Shows the barcode refusals of the drawing that ended, in one bounded box.
  void drawing_done() override;
  const std::vector<std::string>* TableDescription() const override { return &description_; }
  const std::vector<std::string>* TableData() const override { return &data_; }

  const std::vector<std::string>& Description() const { return description_; }
  const std::vector<std::string>& Data() const { return data_; }
  int PageNumber() const { return page_number_; }
  const TBarcode& Barcode() const { return barcode_; }

  // The expansion of a value over a data line, as the elements expand theirs; a faulty value's
  // message is shown (tests and callers outside the descriptions).
  std::string ExpandText(const std::string& value, const std::string& data);

  // Told of every barcode before it is drawn: the symbology (1-15, 0 for the module symbol of a BAR
  // without MODE=), the text and the place in pixels (listings).
  std::function<void(int mode, const std::string& text, int x, int y, int w, int h)> on_barcode;

  struct Item;
  struct Element;
  struct Block {
    int first = 0, count = 0;  // element lines
    std::vector<Element> elements;
  };

 private:
  void load(std::vector<std::string> description);
  void parseDescription(std::vector<std::string> description);
  bool loadElement(const std::string& line, Element& element);
  void drawBlock(const Block& block, int height, int dataIndex, bool firstPage, bool lastPage);
  void drawElement(const Element& element, const std::string& data);
  void drawModules(const std::string& text, int x, int y, int w, int h);
  std::string expand(const std::vector<Item>& items, const std::string& data) const;
  int px(long long units) const;

  std::vector<std::string> description_;
  std::vector<std::string> data_;
  int report_width_ = 0;
  Block header_block_, line_block_, footer_block_;
  int page_number_ = 0;
  TBarcode barcode_;
  TableReportValues values_;
  TableReportClock clock_;
  bool built_ = false;
  // Where the description's faults go while it is read (one capped box).
  std::function<void(const std::string&)> say_;
  // The barcode refusals of the drawing under way, shown when it ends (or with the report).
  forms::CappedMessages drawn_{[](const std::string& text) { session_show_error(text); }};
  static void session_show_error(const std::string& text);
};

}  // namespace printer
