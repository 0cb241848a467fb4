#pragma once
// The base of the paged reports: page geometry in centimetres and report units, the scale that
// maps report units onto printer pixels, the loop that prints every page with its headers, body
// lines and footers, the text operations the reports draw with, and the exporters of the preview's
// save button. Window thread only.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/printing.h"
#include "printer/report_canvas.h"
#include "printer/report_pages.h"

namespace printer {

class my_report;

// How the report's width and heights fit the page.
enum class Alignment : unsigned char { STANDARD = 0, FULL = 1, CONST = 2 };

// Margins in centimetres.
struct ReportMargins {
  float left = 1.5f, right = 0.5f, top = 1.0f, bottom = 1.0f;
  bool operator==(const ReportMargins&) const = default;
};

// An exporter offered by the preview's "Zapisz": the save dialog's filter text (a description, "|"
// and a file pattern) and the saving.
class my_save {
 public:
  explicit my_save(std::string filter) : filter_(std::move(filter)) {}
  virtual ~my_save() = default;
  const std::string& Filter() const { return filter_; }
  // Saves the report to the file (CP1250 name); a failure is shown in the error box.
  virtual void save(my_report& report, const std::string& file) = 0;

 private:
  std::string filter_;
};

// "Mapę bitową (BMP)|*.bmp": the page image the preview shows, written whole as a bitmap.
class save_as_bitmap : public my_save {
 public:
  save_as_bitmap();
  void save(my_report& report, const std::string& file) override;
};

class my_report {
 public:
  my_report();
  virtual ~my_report();
  my_report(const my_report&) = delete;
  my_report& operator=(const my_report&) = delete;

  // Page header of page `page` (from 1 within its section) at the canvas's pen position.
  virtual void header(int page) = 0;
  // Body line i (from 1).
  virtual void line(int i) = 0;
  // Page footer; last when the page ends its section or the report.
  virtual void footer(int page, bool last) = 0;
  // Width in report units; 0 lets a FULL report take its scale from the heights.
  virtual int width() = 0;
  // Height of a preview page in report units.
  virtual int height() = 0;
  // True when the page, and with it the section, ends after body line i.
  virtual bool ends_page(int i);
  // A table report's description and data lines, which its exporters write; nullptr for the others.
  virtual const std::vector<std::string>* TableDescription() const { return nullptr; }
  virtual const std::vector<std::string>* TableData() const { return nullptr; }
  // Called when a run of drawing ends (a printout, a preview page): a report that gathers what its
  // drawing found (a refused barcode on every record) shows it here, once for the run.
  virtual void drawing_done() {}

  // Text operations, in pixels; each sets the pen end.
  void write_left(int x, int y, const std::string& text);
  // At x + (w - text width) / 2; w = 0 centres on x.
  void write_centred(int x, int y, const std::string& text, int w);
  // Ending at x.
  void write_right(int x, int y, const std::string& text);
  // How many characters of a text the page can show at most: as many as the page is pixels wide,
  // or for a text wrapped into a block h pixels high and w wide, that many per line of the block
  // on the page. Text past it is cut before it is measured, so a text of megabytes costs no more
  // than a page of it.
  std::size_t shown_text_cap(bool wrapped, int h, int w) const;
  // The text when it is at most w pixels wide, otherwise its longest beginning followed by "..."
  // that is, or "..." alone.
  std::string shorten_to_width(const std::string& text, int w) const;
  // A block word-wrapped into w pixels and h pixels, "..." where the height runs out.
  void write_wrapped(int x, int y, const std::string& text, int h, int w);

  // The longest beginning of the text that, followed by the suffix, is at most w wide (0 when none).
  std::size_t fit_prefix(std::string_view text, int w, std::string_view suffix) const;
  bool fits_whole(std::string_view text, int w) const;

  // At least 1: the body lines of a CONST page.
  int ConstLines() const { return const_count < 1 ? 1 : const_count; }

  std::string title = "Zestawienie";
  ReportCanvas* canvas = nullptr;
  float scale = 1.0f;
  int left_offset = 0;
  int top_offset = 0;
  int lines_done = 0;
  int header_height = 1;
  int line_height = 1;
  int footer_height = 1;
  Alignment alignment = Alignment::STANDARD;
  int line_count = 0;
  int pen_end_x = 0;
  int pen_end_y = 0;
  unsigned char orientation = 0;  // 0 unchanged, 1 portrait, 2 landscape
  std::vector<std::unique_ptr<my_save>> exporters;
  // Each report keeps its own margins and CONST count, so a report printed while another is
  // previewed leaves the previewed one's alone.
  ReportMargins margins;
  int const_count = 0;
  // The report font ([ZESTAWIENIA] font), set by the report's creator; applied when not empty.
  std::string font_name;
};

// What the geometry is computed from.
struct GeometryInput {
  int ppi = 0;
  int pageWidth = 0, pageHeight = 0;  // printable area, device pixels
  ReportMargins margins;
  int width = 0;
  int header = 0, line = 0, footer = 0;
  Alignment alignment = Alignment::STANDARD;
  int count = 0;  // CONST lines per page; below 1 taken as 1
};

struct ReportGeometry {
  float scale = 1.0f;
  int left = 0, top = 0;
  int linesPerPage = 1;
  bool operator==(const ReportGeometry&) const = default;
};

// The scale, offsets and lines per page; "" or the failure's text (a width below 1 outside FULL or
// negative, heights summing below 1, a line under 1 pixel, a report that does not fit the offsets).
std::string compute_geometry(const GeometryInput& in, ReportGeometry& out);

// Prints every page of the report on the pages: "" or the failure's text, nothing shown. The
// report draws on a canvas over the pages' painter for the call; its canvas is put back after.
// geometry, when given, receives what the pages were laid out with.
std::string print_pages(my_report& report, ReportPages& pages,
                        std::shared_ptr<const ReportMeasurer> measurer = {},
                        ReportGeometry* geometry = nullptr);
// As print_pages, a failure shown once as "Błąd druku: " and its text. True when printed.
bool print_report(my_report& report, ReportPages& pages,
                  std::shared_ptr<const ReportMeasurer> measurer = {});
// Prints the report as one job of the program's printer, titled with the report's title (the
// printer makes the copies); a failure is shown once as "Błąd druku: " and its text, and the job is
// aborted. Measured with the printer's fonts unless a measurer is given.
platform::PrintResult print_report(my_report& report, platform::Printer& printer,
                                   std::shared_ptr<const ReportMeasurer> measurer = {});

}  // namespace printer
