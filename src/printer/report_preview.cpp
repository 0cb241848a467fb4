/*
 * Keeps the preview's state: the attached report, the image it draws on through a QPainter and
 * ReportCanvas, and the page shown. Attach checks the image size and makes the first surface.
 * RenderPage splits the body lines into sections that close where ends_page says, and cuts each
 * section into pages of LinesPerPage lines. It then remakes the image at that page's height,
 * drives header, lines and footer onto it, and sets the gauge and buttons the window reads.
 * Navigation maps onto RenderPage, and Print points the report back at the image afterwards.
 */
#include "printer/report_preview.h"

#include <QPainter>
#include <algorithm>
#include <cctype>
#include <exception>

#include "platform/codepage.h"
#include "session/message_boxes.h"
#include "session/text_utils.h"

namespace printer {

using platform::literals::operator""_cp;

// Example: a pattern part "*.png;*.bmp" gives "png". "*.*" gives "" because the extension holds a
// wildcard, and "*" is too short.
std::string ExporterSuffix(const std::string& filter) {
  std::string pattern = session::SplitAtBar(filter).second;
  pattern = pattern.substr(0, pattern.find_first_of("; "));
  if (pattern.size() < 3 || pattern.compare(0, 2, "*.") != 0) return {};
  const std::string ext = pattern.substr(2);
  if (ext.find_first_of("*?[") != std::string::npos) return {};
  return ext;
}

namespace {

// Letters are compared through unsigned char so that CP1250 bytes above 127 do not give tolower a
// negative value.
bool sameLetters(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower((unsigned char)x) == std::tolower((unsigned char)y);
         });
}

}  // namespace

// A dot counts as an extension only after the last slash, so "a.b/raport" has none.
SaveTarget save_target(const std::string& typed, int filterIndex, const std::vector<std::string>& filters) {
  const std::size_t slash = typed.find_last_of('/');
  const std::size_t dot = typed.find_last_of('.');
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) {
    // Example: "raport.CSV" typed under filter 1 (pdf), with filter 2 being csv, gives
    // {"raport.CSV", 2}.
    const std::string ext = typed.substr(dot + 1);
    // The chosen filter first, so that two filters of one suffix keep the user's choice.
    if (filterIndex >= 1 && filterIndex <= int(filters.size()) &&
        sameLetters(ExporterSuffix(filters[std::size_t(filterIndex - 1)]), ext))
      return {typed, filterIndex};
    for (std::size_t i = 0; i < filters.size(); ++i)
      if (!ext.empty() && sameLetters(ExporterSuffix(filters[i]), ext)) return {typed, int(i) + 1};
  }
  // An index outside the list is passed back with the name as typed.
  if (filterIndex < 1 || filterIndex > int(filters.size())) return {typed, filterIndex};
  const std::string suffix = ExporterSuffix(filters[std::size_t(filterIndex - 1)]);
  // Example: "raport" under a filter with suffix "pdf" gives "raport.pdf".
  return {suffix.empty() ? typed : typed + "." + suffix, filterIndex};
}

// The message shows the sides as given, not the ones raised to 1. Example: 32767 x 2049 needs
// 268558332 bytes, over the 268435456 limit, while 32767 x 2048 fits.
std::string preview_size_failure(long long w, long long h) {
  const long long sw = std::max(1LL, w), sh = std::max(1LL, h);
  // Each side at most 32767, so the product cannot overflow.
  if (sw <= kMaxPreviewSide && sh <= kMaxPreviewSide && sw * sh * 4 <= kMaxPreviewBytes) return {};
  return "Strona zestawienia za duża do podglądu: "_cp + std::to_string(w) + " x " + std::to_string(h) +
         " pikseli";
}

ReportPreview::ReportPreview(BrevotanDefaultPrinter& printer, std::function<int()> screenResolution)
    : printer_(printer), screenResolution_(std::move(screenResolution)) {}

ReportPreview::~ReportPreview() { Free(); }

// Only a report with CONST alignment sets its own page length; any other report, or no report,
// gets 100.
int ReportPreview::LinesPerPage() const {
  if (!report_) return 100;
  return report_->alignment == Alignment::CONST ? report_->ConstLines() : 100;
}

// The report's canvas pointer is cleared only while it points at this canvas, so a report is never
// left holding a destroyed one. The canvas goes before the painter, and the painter before the
// image it paints on.
void ReportPreview::dropSurface() {
  if (report_ && report_->canvas == canvas_.get()) report_->canvas = nullptr;
  canvas_.reset();
  painter_.reset();
  image_ = QImage();
}

// Needs an attached report, because the canvas is handed to report_ at the end. Font and pen are
// carried over from the old canvas so that remaking the image per page does not reset them. The
// pen position starts again at the origin.
void ReportPreview::newSurface(int w, int h) {
  ReportFont font;
  int pen = 1;
  const bool keep = canvas_ != nullptr;
  if (keep) {
    font = canvas_->Font();
    pen = canvas_->PenWidth();
  }
  canvas_.reset();
  painter_.reset();
  image_ = QImage(w, h, QImage::Format_RGB32);
  image_.fill(Qt::white);
  painter_ = std::make_unique<QPainter>(&image_);
  canvas_ = std::make_unique<ReportCanvas>(*painter_);
  if (keep) {
    canvas_->SetFont(font);
    canvas_->SetPenWidth(pen);
  }
  canvas_->MoveTo(0, 0);
  report_->canvas = canvas_.get();
}

// The surface is dropped while the report still exists, so its canvas pointer can be cleared.
void ReportPreview::Free() {
  dropSurface();
  report_.reset();
  ends_.clear();
  endsKnown_ = false;
  section_ = page_ = first_ = last_ = 0;
}

// Scale 1 and zero offsets make one report unit one image pixel.
bool ReportPreview::Attach(std::unique_ptr<my_report> report) {
  Free();
  if (!report) return false;
  report->scale = 1.0f;
  report->left_offset = 0;
  report->top_offset = 0;
  long long w = report->width();
  // A report of width 0 takes the printer's printable width at the screen resolution, and a
  // resolution of 0 or less counts as 96.
  if (w == 0) {
    const int dpi = screenResolution_ ? screenResolution_() : 96;
    w = printer_.Device().pageLayout().paintRectPixels(dpi > 0 ? dpi : 96).width();
  }
  w += report->left_offset;
  const long long h = (long long)report->height() + report->top_offset;
  if (const std::string failure = preview_size_failure(w, h); !failure.empty()) {
    session::ShowError(failure);
    return false;  // the report goes with this function's argument
  }
  report_ = std::move(report);
  // The first image has the report's whole height; RenderPage remakes it at each page's height.
  newSurface(int(std::max(1LL, w)), int(std::max(1LL, h)));
  if (!report_->font_name.empty()) canvas_->SetFontName(report_->font_name);
  buttons_ = {};
  gauge_ = {true, 100, 0};
  caption_ = report_->title;
  return true;
}

// Computed once per attached report, and cleared by Free. Example: 250 lines with ends_page true
// only at 120 give {120, 250}. No lines give an empty list.
const std::vector<int>& ReportPreview::sectionEnds() {
  if (!endsKnown_) {
    ends_.clear();
    const int count = report_->line_count;
    for (int i = 1; i <= count; ++i)
      if (i == count || report_->ends_page(i)) ends_.push_back(i);
    endsKnown_ = true;
  }
  return ends_;
}

int ReportPreview::sectionStart(int section) { return section <= 1 ? 1 : sectionEnds()[section - 2] + 1; }

// Rounds up: section 2 of the example has 130 lines, which makes 2 pages at 100 lines each.
int ReportPreview::pagesOf(int section) {
  const long long lines = (long long)sectionEnds()[section - 1] - sectionStart(section) + 1;
  return int((lines + LinesPerPage() - 1) / LinesPerPage());
}

// Example with 100 lines a page: section 2, page 2 of the example gives a = 121 + 100 = 221 and e
// = min(320, 250) = 250.
bool ReportPreview::RenderPage(int section, int page) {
  if (!report_ || section < 1 || page < 1) return false;
  const long long P = LinesPerPage();
  const std::vector<int>& ends = sectionEnds();
  long long a, e, end;
  if (ends.empty()) {  // no body lines: the header and the footer
    if (section != 1 || page != 1) return false;
    a = 1, e = 0, end = 0;
  } else {
    if (section > int(ends.size())) return false;
    end = ends[section - 1];
    a = sectionStart(section) + (page - 1LL) * P;
    if (a > end) return false;
    e = std::min(a + P - 1, end);
  }
  const long long h = (long long)report_->top_offset + report_->header_height + report_->footer_height +
                      (e - a + 1) * (long long)report_->line_height;
  // The size is checked before any state changes, so a refused page leaves the shown page and its
  // image as they were.
  if (const std::string failure = preview_size_failure(image_.width(), h); !failure.empty()) {
    session::ShowError(failure);
    return false;
  }

  section_ = section;
  page_ = page;
  first_ = int(a);
  last_ = int(e);
  buttons_ = {};
  newSurface(image_.width(), int(std::max(1LL, h)));
  gauge_ = {true, int(std::max(0LL, e - a)), 0};
  try {
    // lines_done is set to the line before the page so that the header sees how many lines came
    // before it.
    report_->lines_done = int(a - 1);
    report_->header(page);
    for (long long i = a; i <= e; ++i) {
      report_->line(int(i));
      report_->lines_done = int(i);
      gauge_.value = int(i - a + 1);
      if (progress_) progress_(gauge_.value);
    }
    // The footer is told whether this page holds the section's last line.
    report_->footer(page, e == end);
  } catch (const std::exception& ex) {
    // A drawing error is shown, but the page still counts as drawn and gets its buttons.
    session::ShowError(ex.what());
  }
  // Called whether or not the drawing threw.
  report_->drawing_done();
  gauge_.shown = false;
  buttons_.print = buttons_.save = true;
  buttons_.first = buttons_.prior = a > 1;
  buttons_.next = buttons_.last = e < report_->line_count;
  return true;
}

// Leaves the navigation buttons as the last RenderPage set them.
void ReportPreview::Ready(bool save) {
  if (!report_) return;
  gauge_.shown = false;
  buttons_.print = true;
  if (save) buttons_.save = true;
}

void ReportPreview::First() { RenderPage(1, 1); }

// section_ below 1 means no page has been shown yet. When the shown page ends its section, the
// next section's first page follows. Past the end, RenderPage refuses and nothing changes.
void ReportPreview::Next() {
  if (!report_ || section_ < 1 || sectionEnds().empty()) return;
  if (last_ == sectionEnds()[section_ - 1])
    RenderPage(section_ + 1, 1);
  else
    RenderPage(section_, page_ + 1);
}

// From the first page of a section, goes to the last page of the section before it.
void ReportPreview::Prior() {
  if (!report_ || section_ < 1) return;
  if (page_ >= 2)
    RenderPage(section_, page_ - 1);
  else if (section_ >= 2)
    RenderPage(section_ - 1, pagesOf(section_ - 1));
}

void ReportPreview::Last() {
  if (!report_ || sectionEnds().empty()) return;
  const int last = int(sectionEnds().size());
  RenderPage(last, pagesOf(last));
}

// A cancelled printer choice returns before the report is touched.
bool ReportPreview::Print() {
  if (!report_) return false;
  printer_.SetTitle(report_->title);  // the print dialog names a PDF file after it
  if (!choose_printer(printer_, printerName_, settingsFile_, report_->orientation)) return false;
  const platform::PrintResult result = print_report(*report_, printer_);
  // Puts back the preview's canvas, scale 1 and zero offsets after printing, whatever the print
  // left in them, so later pages draw on the image as Attach set them.
  report_->canvas = canvas_.get();
  report_->scale = 1.0f;
  report_->left_offset = 0;
  report_->top_offset = 0;
  return result == platform::PrintResult::Printed;
}

void ReportPreview::Save(int index, const std::string& file) {
  // Indices outside 1 to the number of exporters are ignored.
  if (!report_ || index < 1 || index > int(report_->exporters.size())) return;
  report_->exporters[index - 1]->save(*report_, file);
}

}  // namespace printer
