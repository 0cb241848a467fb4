/*
 * Lays out and prints the paged reports and provides the text drawing they use. compute_geometry
 * turns the margins, the page's pixels and the report's units into a scale, offsets and body lines
 * per page. print_pages runs that first, then lends the report a canvas over the pages' painter
 * and calls header, line and footer page by page; the two print_report overloads show its failure
 * text. The text operations measure through the report's current canvas, so they need one to be
 * set, and fit_prefix is the measuring core that shorten_to_width and write_wrapped build on. The
 * bitmap exporter saves whatever image that canvas paints on.
 */
#include "printer/my_report.h"

#include <QPaintDevice>

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <algorithm>
#include <climits>
#include <cmath>
#include <exception>

#include "platform/codepage.h"
#include "platform/graphics.h"
#include "platform/paths.h"
#include "platform/save_file.h"
#include "session/message_boxes.h"

namespace printer {

using platform::literals::operator""_cp;

namespace {

// Rounds, halves to even; false for a value no pixel count can hold.
bool roundTo(double value, long long& out) {
  // NaN, infinity or anything beyond 4e18 would not survive conversion to long long, so it is
  // refused instead of rounded.
  if (!std::isfinite(value) || std::fabs(value) > 4.0e18) return false;
  out = platform::roundHalfEven(value);
  return true;
}

bool fitsInt(long long v) { return v >= INT_MIN && v <= INT_MAX; }

// Saturates instead of wrapping: 2147483000 + 1000 gives INT_MAX.
int clampInt(long long v) { return int(std::clamp<long long>(v, INT_MIN, INT_MAX)); }

const std::string kEllipsis = "...";

// The end of the longest part of the text that dropping last words leaves within [0, m]: the text
// itself when m reaches its end, else a word's end followed by a blank, else 0. Dropping a word
// removes the trailing non-blank characters, then the blanks before them.
std::size_t wordEnd(std::string_view text, std::size_t m) {
  if (m >= text.size()) return text.size();
  // Example: wordEnd("ab cd ef", 4) fails at e=4 and e=3 and stops at e=2, keeping "ab". With m=5
  // it stops at once and keeps "ab cd". text[e] is in range because m is below the size here.
  for (std::size_t e = m; e > 0; --e)
    if (text[e - 1] != ' ' && text[e] == ' ') return e;
  return 0;
}

}  // namespace

// ---------------------------------------------------------------------------------------------

save_as_bitmap::save_as_bitmap() : my_save("Mapę bitową (BMP)|*.bmp"_cp) {}

void save_as_bitmap::save(my_report& report, const std::string& file) {
  // Only a canvas that paints on a QImage has a picture to save. Any other device casts to null
  // and gives the error.
  QImage* image = report.canvas ? dynamic_cast<QImage*>(report.canvas->Painter().device()) : nullptr;
  if (!image) {
    session::ShowError("Brak obrazu strony do zapisania"_cp);
    return;
  }
  // Made whole in memory first, so that a failure is either the picture's or the disk's.
  QByteArray bytes;
  // Encoding goes to a QBuffer in memory, so a writer failure leaves the target file untouched and
  // only complete bytes reach replaceWhole.
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "bmp");
  if (!writer.write(*image)) {
    session::ShowError("Nie można zapisać pliku "_cp + file + ": " + platform::fromQt(writer.errorString()));
    return;
  }
  const platform::FileWrite written =
      platform::replaceWhole(file, std::string_view(bytes.constData(), std::size_t(bytes.size())));
  // written is false on failure and carries the reason shown after the file name.
  if (!written) session::ShowError("Nie można zapisać pliku "_cp + file + ": " + written.reason);
}

// ---------------------------------------------------------------------------------------------

my_report::my_report() { exporters.push_back(std::make_unique<save_as_bitmap>()); }

my_report::~my_report() = default;

bool my_report::ends_page(int) { return false; }

void my_report::write_left(int x, int y, const std::string& text) {
  // Measured before drawing and summed in long long, so a position near INT_MAX clamps instead of
  // wrapping pen_end_x.
  const int w = canvas->TextWidth(text);
  canvas->TextOut(x, y, text);
  pen_end_x = clampInt((long long)x + w);
  pen_end_y = y;
}

void my_report::write_centred(int x, int y, const std::string& text, int w) {
  const long long tw = canvas->TextWidth(text);
  // Example: x=100, w=200 and a text 50 wide is drawn from 175. With w=0 it is drawn from 75,
  // centred on x.
  canvas->TextOut(clampInt(x + ((long long)w - tw) / 2), y, text);
  pen_end_x = clampInt(x + (long long)w / 2 + tw);
  pen_end_y = y;
}

void my_report::write_right(int x, int y, const std::string& text) {
  canvas->TextOut(clampInt((long long)x - canvas->TextWidth(text)), y, text);
  // The text ends at x, so the pen end is x itself.
  pen_end_x = x;
  pen_end_y = y;
}

// The longest beginning of the text that fits w with the suffix (0 when none does), measuring only
// about as much text as fits: widths grow with the length.
std::size_t my_report::fit_prefix(std::string_view text, int w, std::string_view suffix) const {
  const auto fits = [&](std::size_t m) {
    std::string t(text.substr(0, m));
    t += suffix;
    return canvas->TextWidth(t) <= w;
  };
  // k goes 1, 2, 4 and so on, capped at the size, until a length does not fit. Each measured
  // string is then at most about twice the part that fits. Example: 10 characters of which 6 fit:
  // 1, 2 and 4 fit, 8 does not, and bisection tries 6 (fits) and 7 (not), returning 6. An empty
  // text returns 0 whether or not the suffix alone fits.
  std::size_t lo = 0, k = std::min<std::size_t>(1, text.size());
  while (fits(k)) {
    lo = k;
    if (k == text.size()) return k;
    k = std::min(text.size(), k * 2);
  }
  std::size_t hi = k;  // does not fit
  // Invariant: lo fits (or is the untested 0) and hi does not. The search ends when they are
  // adjacent.
  while (hi > lo + 1) {
    const std::size_t mid = lo + (hi - lo) / 2;
    (fits(mid) ? lo : hi) = mid;
  }
  return lo;
}

bool my_report::fits_whole(std::string_view text, int w) const {
  // An empty text is measured directly, so a negative w rejects even nothing. Otherwise a
  // full-length prefix means the whole text fits.
  return text.empty() ? canvas->TextWidth(text) <= w : fit_prefix(text, w, {}) == text.size();
}

std::size_t my_report::shown_text_cap(bool wrapped, int h, int w) const {
  const QPaintDevice* device = canvas ? canvas->Painter().device() : nullptr;
  // Without a canvas or device, both sizes count as 1 and the cap is 2.
  const long long pageW = device ? std::max(1, device->width()) : 1;
  const long long pageH = device ? std::max(1, device->height()) : 1;
  // Every character drawn takes a pixel at least, so a line of the page shows no more of them
  // than the page is wide; a wrapped text shows no more lines than fit its height on the page.
  long long cap = pageW + 1;
  if (wrapped) {
    const long long L = std::max(1LL, std::abs((long long)canvas->Font().pixelHeight));
    // Example: page 2000 px wide, L 20, block h 100 and w 500 gives (100/20 + 1) * 501 = 3006
    // characters. The clamps keep negative sizes at one line of one character.
    cap = (std::clamp<long long>(h, 0, pageH) / L + 1) * (std::clamp<long long>(w, 0, pageW) + 1);
  }
  return std::size_t(cap);
}

std::string my_report::shorten_to_width(const std::string& text, int w) const {
  if (fits_whole(text, w)) return text;
  // When not even one character fits beside "...", fit_prefix gives 0 and the result is "..."
  // alone, even if "..." is wider than w.
  return text.substr(0, fit_prefix(text, w, kEllipsis)) + kEllipsis;
}

void my_report::write_wrapped(int x, int y, const std::string& text, int h, int w) {
  // pixelHeight can be negative, hence abs. r is the height left after the line being drawn.
  // Example: h=50, L=20: the first pass leaves 30, still room; the second leaves 10 < 20, so that
  // line is the last and two lines are shown.
  const long long L = std::abs((long long)canvas->Font().pixelHeight);
  long long r = h;
  long long top = y;
  std::string_view rest = text;
  for (;;) {
    r -= L;
    const std::size_t fitting = fit_prefix(rest, w, {});
    // The same empty-text rule as fits_whole.
    const bool fits = rest.empty() ? canvas->TextWidth(rest) <= w : fitting == rest.size();
    // L < 1 or w < 0: no line would ever be the last, so this one is.
    const bool last = r < L || L < 1 || w < 0 || fits;
    std::string shown;
    if (last) {
      shown = std::string(rest);
      if (!fits && !rest.empty()) {
        // At least one word dropped, and then as few as leave the text with "..." within w.
        const std::size_t m = std::min(fit_prefix(rest, w, kEllipsis), rest.size() - 1);
        shown = std::string(rest.substr(0, wordEnd(rest, m))) + kEllipsis;
      }
    } else {
      // A line that is not the last breaks after the last whole word within the fitting part. The
      // blank after that word is not drawn.
      shown = std::string(rest.substr(0, wordEnd(rest, fitting)));
    }
    canvas->TextOut(x, clampInt(top), shown);
    pen_end_x = clampInt((long long)x + canvas->TextWidth(shown));
    pen_end_y = clampInt(top);
    if (last) return;
    // Skips the blank after the drawn part and any further blanks, so the next line starts on a
    // word.
    std::size_t cut = std::min(rest.size(), shown.size() + 1);
    while (cut < rest.size() && rest[cut] == ' ') ++cut;
    rest.remove_prefix(cut);
    // Lines stack exactly L apart from y. The pen end follows the last line drawn.
    top += L;
  }
}

// ---------------------------------------------------------------------------------------------

std::string compute_geometry(const GeometryInput& in, ReportGeometry& out) {
  const std::string tooWide = "zestawienie nie mieści się na stronie"_cp;
  if (in.ppi < 1) return "rozdzielczość drukarki mniejsza niż 1"_cp;
  const double ppi = in.ppi;
  long long top, left, R, B;
  // Centimetres become pixels as ppi * cm / 2.54: at 600 ppi a 1 cm margin is 236.22, rounded to
  // 236.
  if (!roundTo(ppi * in.margins.top / 2.54, top) || !roundTo(ppi * in.margins.left / 2.54, left) ||
      !roundTo(ppi * in.margins.right / 2.54, R) || !roundTo(ppi * in.margins.bottom / 2.54, B))
    return tooWide;
  const long long W = in.width;
  // Only FULL accepts width 0. A negative width fails in every alignment.
  if (W < 0 || (W < 1 && in.alignment != Alignment::FULL))
    return "szerokość zestawienia mniejsza niż 1"_cp;

  // Pixels per report unit across the space between the margins. Example: a 4960 px page at 600
  // ppi with margins 354 and 118 and W 1000 gives 4.488.
  float scale = W > 0 ? float(double(in.pageWidth - left - R) / double(W)) : 0.0f;
  // A is the pixel height between the top and bottom margins.
  const long long A = in.pageHeight - top - B;
  const long long h = in.header, f = in.footer, l = in.line;
  switch (in.alignment) {
    case Alignment::STANDARD:
      // STANDARD caps the scale at ppi * 0.6 / 63.5, about 5.67 at 600 ppi (2.54 * 25 is 63.5). A
      // capped report is placed so its right edge meets the right margin.
      if (double(scale) * 2.54 * 25 / ppi > 0.6) {
        scale = float(ppi * 0.6 / 63.5);
        long long w;
        if (!roundTo(W * double(scale), w)) return tooWide;
        left = in.pageWidth - R - w;
      }
      break;
    case Alignment::FULL: {
      const long long sum = h + f + l;
      if (sum < 1) return "wysokości nagłówka, linii i stopki razem mniejsze niż 1"_cp;
      // Shrinks the scale when one header, one line and one footer would be taller than A. With W
      // 0 the scale comes from the heights alone: A 6000 and heights summing to 30 give 200.
      if (W == 0 || double(A) < double(sum) * scale) scale = float(double(A) / double(sum));
      break;
    }
    case Alignment::CONST: {
      const long long n = in.count < 1 ? 1 : in.count;
      const long long sum = h + f + l * n;
      if (sum < 1) return "wysokość strony zestawienia mniejsza niż 1"_cp;
      // The scale shrinks so the header, footer and n lines fit in A. The report is then set
      // against the right margin, as a capped STANDARD one is.
      if (double(A) < double(sum) * scale) scale = float(double(A) / double(sum));
      long long w;
      if (!roundTo(W * double(scale), w)) return tooWide;
      left = in.pageWidth - R - w;
      break;
    }
  }
  long long linePixels;
  // linePixels divides the usable height below, so it must be at least 1.
  if (!roundTo(l * double(scale), linePixels) || linePixels < 1)
    return "wysokość linii mniejsza niż 1 piksel"_cp;
  long long lines;
  if (in.alignment == Alignment::CONST) {
    lines = in.count < 1 ? 1 : in.count;
  } else {
    long long frame;
    if (!roundTo((h + f) * double(scale), frame)) return tooWide;
    lines = (A - frame) / linePixels;
    if (lines < 1) lines = 1;  // also when header and footer leave no room: never empty pages
  }
  // Right alignment can make left negative. Only the int range is checked.
  if (!fitsInt(left) || !fitsInt(top)) return tooWide;
  out.scale = scale;
  out.left = int(left);
  out.top = int(top);
  out.linesPerPage = clampInt(lines);
  return {};
}

std::string print_pages(my_report& report, ReportPages& pages,
                        std::shared_ptr<const ReportMeasurer> measurer, ReportGeometry* geometry) {
  // Done lives at function scope, so drawing_done runs on every return and after a caught
  // exception, once report.canvas has been put back.
  struct Done {
    my_report& report;
    ~Done() { report.drawing_done(); }
  } done{report};
  try {
    // The geometry first: a report that cannot be laid out starts no page.
    GeometryInput in;
    in.ppi = pages.Resolution();
    in.pageWidth = pages.PageWidth();
    in.pageHeight = pages.PageHeight();
    in.margins = report.margins;
    in.width = report.width();
    in.header = report.header_height;
    in.line = report.line_height;
    in.footer = report.footer_height;
    in.alignment = report.alignment;
    in.count = report.const_count;
    ReportGeometry g;
    // A failure here leaves the report's scale and offsets as they were, and no canvas is made.
    if (std::string failure = compute_geometry(in, g); !failure.empty()) return failure;
    if (geometry) *geometry = g;
    report.scale = g.scale;
    report.left_offset = g.left;
    report.top_offset = g.top;

    ReportCanvas canvas(pages.Painter(), std::move(measurer));
    if (!report.font_name.empty()) canvas.SetFontName(report.font_name);
    // Restore is declared after canvas, so it runs first and report.canvas never points at the
    // destroyed local canvas.
    struct Restore {
      my_report& report;
      ReportCanvas* previous;
      ~Restore() { report.canvas = previous; }
    } restore{report, report.canvas};
    report.canvas = &canvas;

    // Example at 116 lines per page: 250 body lines give pages of 116, 116 and 18. With 0 body
    // lines there is still one page with its header and footer.
    const long long count = report.line_count;
    long long i = 1;
    report.lines_done = 0;
    for (;;) {  // a section
      // page restarts at 1 after a forced break, so each section numbers its own pages.
      for (int page = 1;; ++page) {
        canvas.MoveTo(report.left_offset, report.top_offset);
        report.header(page);
        bool forced = false;
        for (int k = 0; k < g.linesPerPage && i <= count && !forced; ++k) {
          report.line(int(i));
          report.lines_done = int(i);
          forced = report.ends_page(int(i));
          ++i;
        }
        const bool end = i > count;
        report.footer(page, forced || end);
        if (end) return {};
        // NewPage comes only between pages, never after the final one.
        if (!pages.NewPage()) return "drukarka nie rozpoczęła nowej strony"_cp;
        if (forced) break;
      }
    }
  } catch (const std::exception& e) {
    const std::string what = e.what();
    // An exception without text still yields a non-empty failure, which callers read as a failed
    // print.
    return what.empty() ? "nieznany błąd"_cp : what;
  }
}

bool print_report(my_report& report, ReportPages& pages, std::shared_ptr<const ReportMeasurer> measurer) {
  const std::string failure = print_pages(report, pages, std::move(measurer));
  if (failure.empty()) return true;
  session::ShowError("Błąd druku: "_cp + failure);
  return false;
}

platform::PrintResult print_report(my_report& report, platform::Printer& printer,
                                   std::shared_ptr<const ReportMeasurer> measurer) {
  printer.SetTitle(report.title);
  std::string failure;
  platform::PrintCommand command(printer);
  // Returning false on a layout or drawing failure fails the job, and the text is kept in failure
  // for the message below.
  command.Job([&](platform::JobPages& job) {
    JobReportPages pages(job);
    failure = print_pages(report, pages, measurer);
    return failure.empty();
  });
  const platform::PrintResult result = command.Finish();
  if (result == platform::PrintResult::Failed) {
    // The report's own failure text comes first, then the printer's error, then the generic text.
    std::string text = failure.empty() ? command.Error() : failure;
    if (text.empty()) text = "wydruk nie powiódł się"_cp;
    session::ShowError("Błąd druku: "_cp + text);
  }
  return result;
}

}  // namespace printer
