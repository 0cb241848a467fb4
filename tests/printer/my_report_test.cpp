// The paged report base: geometry, the page loop on the recording device and on a virtual PDF
// printer, the text operations with a fixed-width measurer, per-report margins, the bitmap exporter.
#include "printer/my_report.h"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <climits>
#include <set>
#include <gtest/gtest.h>

#include "common/message_capture.h"
#include "common/pdf_tools.h"
#include "platform/codepage.h"
#include "platform/graphics.h"
#include "printer/brevotan_printers.h"
#include "printer/recording_device.h"
#include "session/message_boxes.h"

using platform::literals::operator""_cp;
using printer::Alignment;
using printer::RecordedItem;
using printer::RecordingDevice;
using printer::ReportMargins;

namespace {

// All four margins are zero, so the printable area is the whole device page.
const ReportMargins kNoMargins{0, 0, 0, 0};

// Fixed heights; the header writes "H<page>" and the title, a line "L<i>" and a mark after it,
// the footer "F<page>", with "*" when last. Each block steps down by its height at the scale.
class FakeReport : public printer::my_report {
 public:
  // Line indices at which ends_page reports a forced break. The page loop then closes the section
  // with a last footer and starts the next one at page 1.
  std::set<int> breaks;
  // Returned by width(). In the rows below, zero fails the geometry except in FULL mode.
  int reportWidth = 1000;
  bool extras = true;  // the second text call of each block
  // Replaced in the PDF test by a non-ASCII prefix. summary() recognises only lines starting with
  // 'L'.
  std::string linePrefix = "L";

  void header(int page) override {
    setFont();
    // The block's top comes from the canvas pen, not from y_, so each page starts wherever the pen
    // stands when header runs.
    y_ = canvas->PenPos().y();
    write_left(left_offset, y_, "H" + std::to_string(page));
    // The title starts 5 pixels after the pen end left by the page-number text.
    if (extras) write_left(pen_end_x + 5, y_, title);
    // Advances by the header height at the current scale; for example, 100 units at scale 1 step
    // down 100 pixels.
    y_ += step(header_height);
  }
  void line(int i) override {
    write_left(left_offset, y_, linePrefix + std::to_string(i));
    // The mark goes at the pen end of the line text, so PageLoops can check that every "L" text is
    // followed by ".".
    if (extras) write_left(pen_end_x, pen_end_y, ".");
    y_ += step(line_height);
  }
  void footer(int page, bool last) override {
    // Drawn at y_ after the last line and not advanced. The "*" lets summary() tell the last page
    // of a section.
    write_left(left_offset, y_, "F" + std::to_string(page) + (last ? "*" : ""));
  }
  int width() override { return reportWidth; }
  int height() override { return header_height + footer_height + 100 * line_height; }
  // Forced breaks come only from the breaks set; an empty set leaves page ends to the geometry.
  bool ends_page(int i) override { return breaks.count(i) > 0; }

 private:
  // Units times scale, rounded half to even: 2.5 becomes 2 and 3.5 becomes 4.
  int step(int units) const { return int(platform::roundHalfEven(units * double(scale))); }
  void setFont() {
    const int px = step(line_height);
    // The font is three quarters of a scaled line, so 10 pixels gives 7. Tiny scales are held at 1
    // pixel, so SetPixelHeight never receives 0.
    canvas->SetPixelHeight(px > 1 ? px * 3 / 4 : 1);
  }
  // The current drawing y in device pixels, carried from header through the lines to footer on one
  // page.
  int y_ = 0;
};

// A page as "header page:first line-last line:footer page[*]", lines "-" when none.
std::string summary(const printer::RecordedPage& page) {
  std::string header, footer;
  int first = 0, last = 0;
  for (const std::string& t : page.Texts()) {
    // Only the first 'H' text counts as the header, so a later text starting with 'H', such as a
    // title, does not replace it.
    if (t[0] == 'H' && header.empty()) header = t.substr(1);
    // The last 'F' text on the page wins.
    if (t[0] == 'F') footer = t.substr(1);
    if (t[0] == 'L') {
      const int i = std::stoi(t.substr(1));
      // Lines are numbered from 1, so first == 0 means no line has been seen yet; it then prints
      // as "-".
      if (!first) first = i;
      last = i;
    }
  }
  return header + ":" + (first ? std::to_string(first) + "-" + std::to_string(last) : "-") + ":" + footer;
}

std::vector<std::string> summaries(const RecordingDevice& device) {
  std::vector<std::string> out;
  // One summary per recorded page, in page order.
  for (const auto& page : device.Pages()) out.push_back(summary(page));
  return out;
}

// Message boxes are recorded.
class ReportTest : public ::testing::Test, protected zuva_test::MessageCapture<> {};

}  // namespace

// ---------------------------------------------------------------------------------------------

TEST(ReportGeometry, ScaleModes) {
  // The rows below give margins in centimetres in the order left, right, top, bottom, so 1.5 cm at
  // 600 dpi becomes 354 pixels. In the half row, 0.375 cm at 254 dpi is 37.5 pixels and 0.125 cm
  // is 12.5 pixels; half-even rounding turns these into 38 and 12.
  const ReportMargins half{0.375f, 0, 0.125f, 0};  // 37.5 and 12.5 pixels at 254 dpi
  const ReportMargins standard;                    // 354, 118, 236, 236 pixels at 600 dpi
  // Each row has the device (dpi, then page width and height in pixels), the margins, the report
  // width and block heights in units, the mode and n. Then come the expected scale, the left and
  // top offsets in pixels, and the lines per page.
  struct Row {
    const char* name;
    int ppi, pageW, pageH;
    ReportMargins margins;
    int width, header, line, footer;
    Alignment mode;
    int n;
    float scale;
    int left, top, lines;
  };
  // The expected scale of the capped row, 600 × 0.6 / 63.5 ≈ 5.67. Fitting width 500 into 4328
  // pixels would need 4328 / 500 ≈ 8.66, which is above it.
  const float capped = float(600 * 0.6 / 63.5);
  // Standard row: the printable area is 4800 − 354 − 118 = 4328 wide and 6600 − 236 − 236 = 6128
  // high, so the scale is 4328 / 2000. The height holds 6128 / scale ≈ 2832 units; less 180 for
  // header and footer, that leaves room for 53 lines of 50. Capped row: the report is 500 × 5.67 ≈
  // 2835 pixels wide, so left is 354 + 4328 − 2835 ≈ 1847, flush with the right margin, and lines
  // are (1081 − 180) / 50 = 18.
  const Row rows[] = {
      {"standard", 600, 4800, 6600, standard, 2000, 100, 50, 80, Alignment::STANDARD, 0, 4328 / 2000.0f, 354, 236, 53},
      {"standard capped, moved right", 600, 4800, 6600, standard, 500, 100, 50, 80, Alignment::STANDARD, 0, capped, 1847, 236, 18},
      {"full fitting one line", 600, 4800, 6600, standard, 2000, 3000, 1000, 3000, Alignment::FULL, 0, float(6128 / 7000.0), 354, 236, 1},
      {"full within the page", 600, 4800, 6600, standard, 2000, 100, 50, 80, Alignment::FULL, 0, 4328 / 2000.0f, 354, 236, 53},
      {"const n lines, moved right", 600, 4800, 6600, standard, 2000, 100, 50, 80, Alignment::CONST, 100, float(6128 / 5180.0), 2316, 236, 100},
      {"const 0 is 1", 600, 4800, 6600, standard, 2000, 100, 50, 80, Alignment::CONST, 0, 4328 / 2000.0f, 354, 236, 1},
      {"const -3 is 1", 600, 4800, 6600, standard, 2000, 100, 50, 80, Alignment::CONST, -3, 4328 / 2000.0f, 354, 236, 1},
      {"margins on a half", 254, 2540, 2540, half, 2502, 0, 10, 0, Alignment::STANDARD, 0, 1.0f, 38, 12, 252},
      {"width 0 in full", 600, 4800, 6600, standard, 0, 100, 50, 80, Alignment::FULL, 0, float(6128 / 230.0), 354, 236, 1},
      {"header and footer taller than the page", 600, 4800, 6600, standard, 2000, 5000, 50, 5000, Alignment::STANDARD, 0, 4328 / 2000.0f, 354, 236, 1},
      {"heights near 2^31", 600, 4800, 6600, standard, 2000, INT_MAX, INT_MAX, INT_MAX, Alignment::FULL, 0, float(6128 / (3.0 * INT_MAX)), 354, 236, 1},
      {"line near 2^31", 600, 4800, 6600, standard, 2000, 0, INT_MAX, 0, Alignment::STANDARD, 0, 4328 / 2000.0f, 354, 236, 1},
  };
  // In the const row, header, footer and 100 lines make 5180 units, so the scale 6128 / 5180 fits
  // exactly 100 lines. The resulting 2366-pixel width is moved right to 354 + 4328 − 2366 = 2316.
  // In the half row, 2540 − 38 = 2502 gives scale 1 and (2540 − 12) / 10 gives 252 lines. Heights
  // near INT_MAX only pass because the FULL scale divides 6128 by 3 × INT_MAX in double.
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    printer::GeometryInput in{r.ppi, r.pageW, r.pageH, r.margins, r.width, r.header, r.line, r.footer, r.mode, r.n};
    printer::ReportGeometry g;
    // An empty string means the geometry was computed; any other value is the failure text.
    ASSERT_EQ(printer::compute_geometry(in, g), "");
    // EXPECT_FLOAT_EQ allows a few ulps, because the expected scales are float quotients.
    EXPECT_FLOAT_EQ(g.scale, r.scale);
    EXPECT_EQ(g.left, r.left);
    EXPECT_EQ(g.top, r.top);
    EXPECT_EQ(g.linesPerPage, r.lines);
  }
}

TEST(ReportGeometry, BadGeometryIsAFailureNamingIt) {
  struct Row {
    int width, header, line, footer;
    Alignment mode;
    int n;
    const char* failure;
  };
  // Each row's returned text is CP1250 and is converted before comparing. In FULL mode with all
  // heights 0, the failure is the sum of the heights. In CONST mode with line −1 and n 3, the page
  // is 0 + 0 + 3 × (−1) = −3 units. With INT_MAX lines of INT_MAX units, a line comes out below
  // one pixel.
  const Row rows[] = {
      {1000, 10, 0, 10, Alignment::FULL, 0, "wysokość linii mniejsza niż 1 piksel"},
      {1000, 0, -5, 0, Alignment::STANDARD, 0, "wysokość linii mniejsza niż 1 piksel"},
      {0, 10, 10, 10, Alignment::STANDARD, 0, "szerokość zestawienia mniejsza niż 1"},
      {0, 10, 10, 10, Alignment::CONST, 5, "szerokość zestawienia mniejsza niż 1"},
      {-4, 10, 10, 10, Alignment::FULL, 0, "szerokość zestawienia mniejsza niż 1"},
      {1000, 0, 0, 0, Alignment::FULL, 0, "wysokości nagłówka, linii i stopki razem mniejsze niż 1"},
      {1000, 0, -1, 0, Alignment::CONST, 3, "wysokość strony zestawienia mniejsza niż 1"},
      {1000, INT_MAX, INT_MAX, INT_MAX, Alignment::CONST, INT_MAX, "wysokość linii mniejsza niż 1 piksel"},
  };
  for (const Row& r : rows) {
    printer::GeometryInput in{254, 1000, 1000, kNoMargins, r.width, r.header, r.line, r.footer, r.mode, r.n};
    printer::ReportGeometry g;
    EXPECT_EQ(platform::cp1250ToUtf8(printer::compute_geometry(in, g)), r.failure) << r.width << " " << r.line;
  }
  // A resolution of 0 with otherwise valid values must fail as well; only non-emptiness is
  // checked.
  printer::GeometryInput in{0, 1000, 1000, kNoMargins, 1000, 1, 1, 1, Alignment::STANDARD, 0};
  printer::ReportGeometry g;
  EXPECT_NE(printer::compute_geometry(in, g), "");
}

// ---------------------------------------------------------------------------------------------

// 254 dpi, 1000 x 1000 pixels without margins, width 1000: scale 1, so header 100, footer 100 and
// line 10 leave 80 lines a page.
TEST_F(ReportTest, PageLoops) {
  struct Row {
    const char* name;
    int lines;
    std::set<int> breaks;
    Alignment mode;
    int n;
    std::vector<std::string> pages;
  };
  const Row rows[] = {
      {"250 lines", 250, {}, Alignment::STANDARD, 0, {"1:1-80:1", "2:81-160:2", "3:161-240:3", "4:241-250:4*"}},
      {"last line ends its page", 160, {}, Alignment::STANDARD, 0, {"1:1-80:1", "2:81-160:2*"}},
      {"forced break on the last line", 100, {100}, Alignment::STANDARD, 0, {"1:1-80:1", "2:81-100:2*"}},
      {"forced break in the middle", 100, {30}, Alignment::STANDARD, 0, {"1:1-30:1*", "1:31-100:1*"}},
      {"forced breaks and long sections", 200, {90, 95}, Alignment::STANDARD, 0,
       {"1:1-80:1", "2:81-90:2*", "1:91-95:1*", "1:96-175:1", "2:176-200:2*"}},
      {"const n", 20, {}, Alignment::CONST, 7, {"1:1-7:1", "2:8-14:2", "3:15-20:3*"}},
      {"const n with a break", 20, {3}, Alignment::CONST, 7, {"1:1-3:1*", "1:4-10:1", "2:11-17:2", "3:18-20:3*"}},
      {"no lines", 0, {}, Alignment::STANDARD, 0, {"1:-:1*"}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    FakeReport report;
    report.margins = kNoMargins;
    report.header_height = 100;
    report.line_height = 10;
    report.footer_height = 100;
    report.line_count = r.lines;
    report.breaks = r.breaks;
    report.alignment = r.mode;
    report.const_count = r.n;
    // At 254 dpi with 1000 × 1000 pixels and width 1000, the scale is 1: 1000 − 200 leaves 800
    // pixels, which is 80 lines of 10.
    RecordingDevice device(1000, 1000, 254);
    printer::ReportGeometry g;
    // print_pages fills g with the geometry it used and returns "" on success.
    EXPECT_EQ(printer::print_pages(report, device, std::make_shared<printer::FixedReportMeasurer>(5), &g), "");
    EXPECT_EQ(summaries(device), r.pages);
    // lines_done counts every line the loop ran, across all pages and sections.
    EXPECT_EQ(report.lines_done, r.lines);
    // The report had no canvas before the run, so restoring it leaves null.
    EXPECT_EQ(report.canvas, nullptr);  // put back
    // Every block lies on its page, and each line shows its two text calls.
    for (const auto& page : device.Pages()) {
      // Checked for every recorded item, texts included: nothing reaches below the 1000-pixel
      // page.
      for (const RecordedItem& item : page.items) EXPECT_LE(item.y2, 1000) << item.text;
      const auto texts = page.Texts();
      for (std::size_t k = 0; k < texts.size(); ++k)
        if (texts[k][0] == 'L') EXPECT_EQ(texts.at(k + 1), ".");
    }
  }
}

TEST_F(ReportTest, BadGeometryGivesOneFailureAndNoPageOrFinitePages) {
  struct Row {
    const char* name;
    int width, header, line, footer;
    Alignment mode;
    int n;
    const char* failure;  // "" when it prints
    std::size_t pages;
  };
  // When header and footer take 600 + 600 pixels, more than the page, printing still goes on with
  // one line per page, giving 30 pages. FULL mode with width 0 scales by height, so it prints too.
  const Row rows[] = {
      {"zero line height", 1000, 100, 0, 100, Alignment::FULL, 0, "wysokość linii mniejsza niż 1 piksel", 0},
      {"header and footer taller than the page", 1000, 600, 10, 600, Alignment::STANDARD, 0, "", 30},
      {"const 0", 1000, 10, 10, 10, Alignment::CONST, 0, "", 30},
      {"const -3", 1000, 10, 10, 10, Alignment::CONST, -3, "", 30},
      {"heights near 2^31", 1000, INT_MAX, INT_MAX, INT_MAX, Alignment::FULL, 0, "", 30},
      {"heights and n near 2^31", 1000, INT_MAX, INT_MAX, INT_MAX, Alignment::CONST, INT_MAX,
       "wysokość linii mniejsza niż 1 piksel", 0},
      {"width 0 in standard", 0, 100, 10, 100, Alignment::STANDARD, 0, "szerokość zestawienia mniejsza niż 1", 0},
      {"width 0 in const", 0, 100, 10, 100, Alignment::CONST, 4, "szerokość zestawienia mniejsza niż 1", 0},
      {"width 0 in full", 0, 100, 10, 100, Alignment::FULL, 0, "", 30},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    // boxes is shared by the rows, so it is cleared to count only each row's own messages.
    boxes.clear();
    FakeReport report;
    report.margins = kNoMargins;
    report.reportWidth = r.width;
    report.header_height = r.header;
    report.line_height = r.line;
    report.footer_height = r.footer;
    report.alignment = r.mode;
    report.const_count = r.n;
    report.line_count = 30;
    RecordingDevice device(1000, 1000, 254);
    // Unlike print_pages, print_report turns a failure into a message box and returns false.
    const bool printed = printer::print_report(report, device, std::make_shared<printer::FixedReportMeasurer>(5));
    EXPECT_EQ(device.Pages().size(), r.pages);
    // An empty failure text marks a row that is expected to print.
    if (*r.failure) {
      EXPECT_FALSE(printed);
      ASSERT_EQ(boxes.size(), 1u);
      // The box shows the print-error prefix followed by the geometry failure text.
      EXPECT_EQ(platform::cp1250ToUtf8(boxes[0]), std::string("Błąd druku: ") + r.failure);
    } else {
      EXPECT_TRUE(printed);
      EXPECT_TRUE(boxes.empty());
      // One line a page, each with its header and footer.
      ASSERT_EQ(device.Pages().size(), 30u);
      // Each page carries its own page number in header and footer, and only the 30th is marked
      // last.
      EXPECT_EQ(summary(device.Pages()[0]), "1:1-1:1");
      EXPECT_EQ(summary(device.Pages()[29]), "30:30-30:30*");
    }
  }
}

TEST_F(ReportTest, AFailingLineStopsThePrintoutWithItsText) {
  struct Throwing : FakeReport {
    void line(int i) override {
      // Thrown while drawing the fifth line, still on the first page. The text is CP1250, like the
      // report's other texts.
      if (i == 5) throw std::runtime_error("brak pamięci"_cp);
      FakeReport::line(i);
    }
  } report;
  report.margins = kNoMargins;
  report.header_height = report.footer_height = 100;
  report.line_height = 10;
  report.line_count = 10;
  RecordingDevice device(1000, 1000, 254);
  // print_report catches the exception, returns false and shows its what() text after the
  // print-error prefix.
  EXPECT_FALSE(printer::print_report(report, device));
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(platform::cp1250ToUtf8(boxes[0]), "Błąd druku: brak pamięci");
}

// ---------------------------------------------------------------------------------------------

class TextOperations : public ::testing::Test {
 protected:
  // A 2000 × 2000 page at 254 dpi, with a measurer giving 10 pixels per character ("abcd" measures
  // 40) and a font 20 pixels high.
  TextOperations() : device(2000, 2000, 254) {
    canvas = std::make_unique<printer::ReportCanvas>(device.Painter(),
                                                     std::make_shared<printer::FixedReportMeasurer>(10));
    canvas->SetPixelHeight(20);
    // The report draws through a canvas owned by the fixture, which outlives each test's calls.
    report.canvas = canvas.get();
  }
  // The texts drawn, as "x,y:text".
  std::vector<std::string> drawn() const {
    std::vector<std::string> out;
    // Only the last page's items are read, so tests call NewPage before each case to see only that
    // case's texts.
    for (const RecordedItem& item : device.Pages().back().items)
      out.push_back(std::to_string(item.x1) + "," + std::to_string(item.y1) + ":" + item.text);
    return out;
  }
  RecordingDevice device;
  std::unique_ptr<printer::ReportCanvas> canvas;
  FakeReport report;
};

TEST_F(TextOperations, ShortenToWidth) {
  // Six characters at 10 pixels each are exactly 60, so the text is left whole.
  EXPECT_EQ(report.shorten_to_width("abcdef", 60), "abcdef");  // fits unchanged
  // "abc..." would measure 60, which is more than 59, so the longest shortened form that fits is
  // "ab..." at 50.
  EXPECT_EQ(report.shorten_to_width("abcdef", 59), "ab...");
  EXPECT_EQ(report.shorten_to_width("abcdef", 30), "...");
  EXPECT_EQ(report.shorten_to_width("abcdef", 10), "...");    // "..." alone even when wider
  // Even an empty text with a negative width gives "...".
  EXPECT_EQ(report.shorten_to_width("", -1), "...");
  const std::string longText(20000, 'x');                     // no quadratic measuring
  // 97 × 10 + 30 = 1000, exactly the width.
  EXPECT_EQ(report.shorten_to_width(longText, 1000), std::string(97, 'x') + "...");
}

TEST_F(TextOperations, WriteWrapped) {
  struct Row {
    const char* name;
    std::string text;
    int h, w, fontHeight;
    std::vector<std::string> lines;
    int penX, penY;
  };
  // "three lines": width 70 holds "ala ma" (60), "kota i" (60) and "psa" (30), and three lines of
  // 20 fill height 60. "height runs out": only two lines fit, so the second is shortened to
  // "kota..." (70). "lower than one line": one line is drawn even in a height of 10.
  const Row rows[] = {
      {"three lines", "ala ma kota i psa", 60, 70, 20, {"100,200:ala ma", "100,220:kota i", "100,240:psa"}, 130, 240},
      {"height runs out", "ala ma kota i psa", 40, 70, 20, {"100,200:ala ma", "100,220:kota..."}, 170, 220},
      {"fits on one line", "ala  ma", 100, 70, 20, {"100,200:ala  ma"}, 170, 200},
      {"blanks after a line are skipped", "ala    ma kota", 60, 30, 20, {"100,200:ala", "100,220:ma", "100,240:..."}, 130, 240},
      {"a word wider than the block", "abcdefghij xy", 60, 50, 20, {"100,200:", "100,220:", "100,240:..."}, 130, 240},
      {"lower than one line", "ala ma kota", 10, 70, 20, {"100,200:ala..."}, 160, 200},
      {"L = 0 and w = -1 returns", "ala ma kota", 60, -1, 0, {"100,200:..."}, 130, 200},
      {"L = 0 returns", "ala ma kota", 60, 1000, 0, {"100,200:ala ma kota"}, 210, 200},
      {"w = -1 returns", "ala ma kota", 1000000, -1, 20, {"100,200:..."}, 130, 200},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    device.NewPage();
    canvas->SetPixelHeight(r.fontHeight);
    // The arguments are x, y, text, the block height and the block width.
    report.write_wrapped(100, 200, r.text, r.h, r.w);
    EXPECT_EQ(drawn(), r.lines);
    // The pen end is the right end and the top of the last line drawn; for example, 100 + 30 and
    // 240 after "psa".
    EXPECT_EQ(report.pen_end_x, r.penX);
    EXPECT_EQ(report.pen_end_y, r.penY);
  }
}

TEST_F(TextOperations, PlacementAndPenEnds) {
  report.write_left(100, 10, "abcd");
  EXPECT_EQ(std::pair(report.pen_end_x, report.pen_end_y), std::pair(140, 10));
  // write_right ends the text at x, so it is drawn at 100 − 40 = 60 and the pen end x is 100.
  report.write_right(100, 20, "abcd");
  EXPECT_EQ(std::pair(report.pen_end_x, report.pen_end_y), std::pair(100, 20));
  report.write_centred(100, 30, "abcd", 0);  // centred on x, pen end at x + text width
  EXPECT_EQ(std::pair(report.pen_end_x, report.pen_end_y), std::pair(140, 30));
  // Centred in a width of 100, the text is drawn at 100 + (100 − 40) / 2 = 130.
  report.write_centred(100, 40, "abcd", 100);
  EXPECT_EQ(std::pair(report.pen_end_x, report.pen_end_y), std::pair(190, 40));
  EXPECT_EQ(drawn(), (std::vector<std::string>{"100,10:abcd", "60,20:abcd", "80,30:abcd", "130,40:abcd"}));

  // An odd width over 2 is cut toward zero: (0 - 9) / 2 = -4.
  auto narrow = std::make_shared<printer::FixedReportMeasurer>(3);
  // A second canvas over the same painter, giving 3 pixels per character. The report is pointed at
  // it.
  printer::ReportCanvas canvas3(device.Painter(), narrow);
  report.canvas = &canvas3;
  device.NewPage();
  // "abc" measures 9, so it is drawn at 100 + (0 − 9) / 2 = 96, with the pen end at 100 + 9 = 109.
  report.write_centred(100, 50, "abc", 0);
  EXPECT_EQ(drawn(), (std::vector<std::string>{"96,50:abc"}));
  EXPECT_EQ(report.pen_end_x, 109);
}

// ---------------------------------------------------------------------------------------------

TEST_F(ReportTest, EachReportKeepsItsOwnMarginsAndCount) {
  FakeReport fresh;
  // The default margins in centimetres: left 1.5, right 0.5, top 1.0, bottom 1.0.
  EXPECT_EQ(fresh.margins, (ReportMargins{1.5f, 0.5f, 1.0f, 1.0f}));
  EXPECT_EQ(fresh.ConstLines(), 1);
  EXPECT_EQ(fresh.title, "Zestawienie");
  ASSERT_EQ(fresh.exporters.size(), 1u);
  // The single default exporter writes BMP. Its filter text is CP1250.
  EXPECT_EQ(platform::cp1250ToUtf8(fresh.exporters[0]->Filter()), "Mapę bitową (BMP)|*.bmp");

  // The report in the preview: its own margins and n, drawn on the preview image.
  FakeReport previewed;
  // The top margin of 2.0 cm at 254 dpi is 200 pixels, which is checked below as g.top.
  previewed.margins = {1.0f, 2.0f, 2.0f, 0.5f};
  previewed.alignment = Alignment::CONST;
  previewed.const_count = 5;
  previewed.line_count = 12;
  previewed.header_height = previewed.footer_height = previewed.line_height = 10;
  QImage image(300, 300, QImage::Format_RGB32);
  QPainter imagePainter(&image);
  // A canvas with the default measurer, drawing on the preview image.
  printer::ReportCanvas imageCanvas(imagePainter);
  previewed.canvas = &imageCanvas;

  // Meanwhile another report (a loan slip) with other values is printed.
  FakeReport slip;
  slip.margins = {0.2f, 0.2f, 0.3f, 0.3f};
  slip.alignment = Alignment::CONST;
  slip.const_count = 9;
  slip.line_count = 9;
  RecordingDevice slipDevice(1000, 1000, 254);
  // Printing another report in between must leave the previewed report's margins and count
  // unchanged.
  ASSERT_EQ(printer::print_pages(slip, slipDevice), "");
  EXPECT_EQ(slipDevice.Pages().size(), 1u);

  // "Drukuj" of the previewed report prints with its own values.
  RecordingDevice device(1000, 1000, 254);
  printer::ReportGeometry g;
  // {} passes an empty measurer, so print_pages falls back to its default.
  ASSERT_EQ(printer::print_pages(previewed, device, {}, &g), "");
  EXPECT_EQ(g.top, 200);
  // In CONST mode the lines per page equal const_count, so 12 lines fill pages of 5, 5 and 2.
  EXPECT_EQ(g.linesPerPage, 5);
  EXPECT_EQ(summaries(device), (std::vector<std::string>{"1:1-5:1", "2:6-10:2", "3:11-12:3*"}));
  EXPECT_EQ(previewed.canvas, &imageCanvas);  // back on the preview image
  EXPECT_TRUE(boxes.empty());
}

TEST_F(ReportTest, PrintedOnAVirtualPdfPrinter) {
  QTemporaryDir dir;
  // A printer that writes PDFs into the temporary folder, named after the printer and job number
  // as the file name below shows.
  const platform::PrinterInfo info = zuva_test::pdfFolderPrinter("Wirtualna", dir.path().toStdString());
  // A printer list holding just this printer, with index 0 as the default.
  printer::BrevotanDefaultPrinter object(platform::PrinterList{{info}, 0});

  FakeReport report;
  report.title = "Zestawienie wypożyczeń"_cp;
  report.extras = false;
  // A CP1250 literal with Polish letters. The PDF text is read back as UTF-8, so this checks the
  // encoding all the way to the device.
  report.linePrefix = "Wiersz zażółć gęślą jaźń ŹRÓDŁO "_cp;
  report.alignment = Alignment::CONST;
  // 45 lines in pages of 20 make three pages of 20, 20 and 5 lines.
  report.const_count = 20;
  report.line_count = 45;
  report.header_height = 60;
  report.line_height = 20;
  report.footer_height = 40;
  EXPECT_EQ(printer::print_report(report, object), platform::PrintResult::Printed);
  EXPECT_TRUE(boxes.empty());

  const std::string file = info.folder + "/Wirtualna-1.pdf";
  const auto pdf = zuva_test::pdfInfo(file);
  ASSERT_TRUE(pdf.read);
  // The report title becomes the PDF document title.
  EXPECT_EQ(pdf.title, "Zestawienie wypożyczeń");
  ASSERT_EQ(pdf.pages.size(), 3u);
  for (const auto& page : pdf.pages) {  // A4 portrait
    // A4 in points is about 595.3 × 841.9.
    EXPECT_NEAR(page.width, 595.3, 1);
    EXPECT_NEAR(page.height, 841.9, 1);
  }
  const auto texts = zuva_test::pdfPageTexts(file);
  ASSERT_EQ(texts.size(), 3u);
  for (int p = 0; p < 3; ++p) {
    std::string expected = "H" + std::to_string(p + 1);
    // Page p holds lines p × 20 + 1 through min(45, p × 20 + 20).
    for (int i = p * 20 + 1; i <= std::min(45, p * 20 + 20); ++i)
      expected += "\nWiersz zażółć gęślą jaźń ŹRÓDŁO " + std::to_string(i);
    expected += "\nF" + std::to_string(p + 1) + (p == 2 ? "*" : "");
    EXPECT_EQ(texts[p], expected);
  }

  // A report that cannot be laid out: one message, and no file is left.
  FakeReport bad;
  // Width 0 in the default mode fails in the geometry, so no page is started.
  bad.reportWidth = 0;
  bad.line_count = 3;
  EXPECT_EQ(printer::print_report(bad, object), platform::PrintResult::Failed);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(platform::cp1250ToUtf8(boxes[0]), "Błąd druku: szerokość zestawienia mniejsza niż 1");
  // Only the first job's file exists: the failed job left no PDF behind.
  EXPECT_EQ(QDir(dir.path()).entryList({"*.pdf"}), QStringList{"Wirtualna-1.pdf"});
}

TEST_F(ReportTest, TheBitmapExporterWritesThePageShown) {
  QTemporaryDir dir;
  FakeReport report;
  QImage image(30, 20, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  printer::ReportCanvas canvas(painter);
  report.canvas = &canvas;
  // An outline along the image's edges, so the last column and row, at (29, 19), are inked while
  // the interior stays white.
  canvas.Rectangle(0, 0, 30, 20);
  auto& exporter = *report.exporters.at(0);
  const std::string file = dir.path().toStdString() + "/raport.bmp";
  // Saves the image behind the report's current canvas to the given path.
  exporter.save(report, file);
  EXPECT_TRUE(boxes.empty());
  QImage saved;
  ASSERT_TRUE(saved.load(QString::fromStdString(file), "BMP"));
  EXPECT_EQ(saved.size(), QSize(30, 20));
  EXPECT_EQ(saved.pixel(29, 19), qRgb(0, 0, 0));
  EXPECT_EQ(saved.pixel(5, 5), qRgb(255, 255, 255));

  // A folder that does not exist: save reports the failure through a message box instead of
  // throwing.
  exporter.save(report, dir.path().toStdString() + "/brak/raport.bmp");
  ASSERT_EQ(boxes.size(), 1u);
  // rfind(prefix, 0) == 0 checks only the prefix; the reason after ": " is not compared.
  EXPECT_EQ(boxes[0].rfind("Nie można zapisać pliku "_cp + dir.path().toStdString() + "/brak/raport.bmp: ", 0), 0u)
      << boxes[0];
}

TEST_F(TextOperations, BigTextsWrapWithoutMeasuringTheWholeRestPerLine) {
  // One word of 100 000 characters in a block 5 pixels wide: a line per character and no more.
  const std::string word(100000, 'x');
  canvas->SetPixelHeight(1);
  // The block is 5 pixels wide, narrower than one 10-pixel character, with room for a million
  // 1-pixel lines. The test expects 100 001 texts, the last one empty.
  report.write_wrapped(0, 0, word, 1000000, 5);
  EXPECT_EQ(device.Pages().back().items.size(), 100001u);
  EXPECT_EQ(device.Pages().back().items.back().text, "");
  // 100 000 words in a block of 50 lines: the last line ends in "...".
  device.NewPage();
  std::string words;
  for (int i = 0; i < 100000; ++i) words += "slowo ";
  canvas->SetPixelHeight(20);
  // A height of 1000 over 20-pixel lines gives 50 lines. Width 175 holds "slowo slowo slowo" (17
  // characters, 170 pixels) but not a fourth word.
  report.write_wrapped(0, 0, words, 1000, 175);
  ASSERT_EQ(device.Pages().back().items.size(), 50u);
  EXPECT_EQ(device.Pages().back().items[0].text, "slowo slowo slowo");
  // "slowo slowo..." measures 140; "slowo slowo slowo..." would be 200, too wide.
  EXPECT_EQ(device.Pages().back().items.back().text, "slowo slowo...");
}
