/*
 * Draws the report primitives on a QPainter with the pixel habits the header describes, and
 * records each call when the painter's device is a RecordingDevice. Each drawing method records
 * first, with the coordinates as given. It then clamps them to ±kFar and draws with the recorder
 * muted, so the painter's own fills and text do not enter the record a second time. Text is
 * measured through the measurer, which is the font metrics of the painter's device unless another
 * one is given. The same measured extent sizes both the record and the white cell, and
 * reportQtFont turns the report font into the Qt font that draws it.
 */
#include "printer/report_canvas.h"

#include <QColor>
#include <QFontMetrics>
#include <QPaintDevice>
#include <QPainter>
#include <algorithm>
#include <climits>
#include <cstdlib>

#include "platform/codepage.h"
#include "printer/recording_device.h"
#include "session/text_utils.h"

namespace printer {

namespace {


// While the surface draws, the recording device keeps the surface's own record only.
class Muted {
 public:
  // Keeps the device's earlier muted state so that a nested guard puts back the outer state
  // instead of unmuting. A null device makes the guard do nothing.
  explicit Muted(RecordingDevice* device) : device_(device), was_(device && device->Muted()) {
    if (device_) device_->SetMuted(true);
  }
  ~Muted() {
    if (device_) device_->SetMuted(was_);
  }

 private:
  RecordingDevice* device_;
  bool was_;
};

// Coordinates far off any page are drawn as lying just beyond it, so that no pixel arithmetic
// overflows; the record keeps them as given.
constexpr int kFar = 1 << 24;
// For example, near(50000000) is 16777216 and near(-3) stays -3.
int near(int v) { return std::clamp(v, -kFar, kFar); }

}  // namespace

// The name is compared after lowering its ASCII letters, and any other name is converted from
// CP1250 as it stands. The pixel height is taken by magnitude with a floor of 1, so -13 gives 13
// and 0 gives 1. Antialiasing is off so glyph edges stay hard pixels.
QFont reportQtFont(const ReportFont& font) {
  const std::string key = session::LowerAscii(font.name);
  QString family;
  if (key == "arial")
    family = QStringLiteral("Liberation Sans");
  else if (key == "times new roman")
    family = QStringLiteral("Liberation Serif");
  else if (key == "courier new")
    family = QStringLiteral("Liberation Mono");
  else
    family = platform::toQt(font.name);
  QFont f(family);
  f.setPixelSize(std::max(1, std::abs(font.pixelHeight)));
  f.setBold(font.bold);
  f.setItalic(font.italic);
  f.setUnderline(font.underline);
  f.setStyleStrategy(QFont::NoAntialias);
  return f;
}

// Builds fresh metrics on the measurer's device, so the width follows that device's resolution and
// not the screen's.
int FontReportMeasurer::textWidth(std::string_view text, const ReportFont& font) const {
  return QFontMetrics(reportQtFont(font), device_).horizontalAdvance(platform::toQt(text));
}

// The text is not looked at: every text in one font gets that font's line height.
int FontReportMeasurer::textHeight(std::string_view, const ReportFont& font) const {
  return QFontMetrics(reportQtFont(font), device_).height();
}

// The default font height rounds 8 points to the nearest pixel: at 96 dpi (768 + 36) / 72 gives
// 11, and at 600 dpi (4800 + 36) / 72 gives 67. recorder_ is null unless the painter's device is a
// RecordingDevice.
ReportCanvas::ReportCanvas(QPainter& painter, std::shared_ptr<const ReportMeasurer> measurer)
    : painter_(painter),
      measurer_(measurer ? std::move(measurer)
                         : std::make_shared<FontReportMeasurer>(painter.device())),
      recorder_(dynamic_cast<RecordingDevice*>(painter.device())) {
  // 8 points, as the old canvas's font started.
  font_.pixelHeight = (8 * Resolution() + 36) / 72;
}

// A painter with no device counts as 96 dpi.
int ReportCanvas::Resolution() const {
  const QPaintDevice* device = painter_.device();
  return device ? device->logicalDpiY() : 96;
}

void ReportCanvas::LineTo(int x, int y) {
  Line(pen_.x(), pen_.y(), x, y);
  pen_ = QPoint(x, y);
}

// The record keeps the unclamped end points; only the drawing uses the clamped ones.
void ReportCanvas::Line(int x1, int y1, int x2, int y2) {
  if (recorder_)
    recorder_->Record({RecordedItem::Kind::Line, x1, y1, x2, y2, penWidth_, {}, {}, {}});
  x1 = near(x1), y1 = near(y1), x2 = near(x2), y2 = near(y2);
  // A zero-length line draws nothing but has already been recorded.
  if (x1 == x2 && y1 == y2) return;
  Muted muted(recorder_);
  const int w = penWidth_;
  // Example: x1 = 10, x2 = 4 gives a = 5 and b = 11, so columns 5 to 10 are filled and x2 is left
  // out. With w = 3 the band covers rows y1 - 1 to y1 + 1.
  if (y1 == y2) {  // the pixels from x1 towards x2, x2 left out
    const int a = x1 < x2 ? x1 : x2 + 1, b = x1 < x2 ? x2 : x1 + 1;
    painter_.fillRect(a, y1 - w / 2, b - a, w, Qt::black);
  } else if (x1 == x2) {
    const int a = y1 < y2 ? y1 : y2 + 1, b = y1 < y2 ? y2 : y1 + 1;
    painter_.fillRect(x1 - w / 2, a, w, b - a, Qt::black);
  } else {
    const double n = std::max(std::abs(x2 - x1), std::abs(y2 - y1));
    painter_.save();
    painter_.setRenderHint(QPainter::Antialiasing, false);
    painter_.setPen(QPen(Qt::black, w, Qt::SolidLine, Qt::FlatCap));
    // Shortening by one step along the longer axis leaves out the end point, as the straight cases
    // do.
    painter_.drawLine(QPointF(x1, y1), QPointF(x2 - (x2 - x1) / n, y2 - (y2 - y1) / n));
    painter_.restore();
  }
}

// The record keeps the corners in the caller's order; only the drawing normalises them.
void ReportCanvas::Rectangle(int x1, int y1, int x2, int y2) {
  if (recorder_)
    recorder_->Record({RecordedItem::Kind::Box, x1, y1, x2, y2, penWidth_, {}, {}, {}});
  x1 = near(x1), y1 = near(y1), x2 = near(x2), y2 = near(y2);
  if (x2 < x1) std::swap(x1, x2);
  if (y2 < y1) std::swap(y1, y2);
  if (x2 == x1 || y2 == y1) return;
  Muted muted(recorder_);
  // The band width is capped by the box's sides so opposite bands cannot cross out of it: pen 5 on
  // a 3 x 10 box gives w = 3 and fills the whole box.
  const int w = std::min({penWidth_, x2 - x1, y2 - y1});
  painter_.fillRect(x1, y1, x2 - x1, w, Qt::black);
  painter_.fillRect(x1, y2 - w, x2 - x1, w, Qt::black);
  painter_.fillRect(x1, y1, w, y2 - y1, Qt::black);
  painter_.fillRect(x2 - w, y1, w, y2 - y1, Qt::black);
}

// Corners may come in any order, and equal x or y gives an empty QRect that paints nothing. The
// record stores pen width 1 whatever the pen is.
void ReportCanvas::FillRect(int x1, int y1, int x2, int y2, const QColor& colour) {
  if (recorder_)
    recorder_->Record({RecordedItem::Kind::Fill, x1, y1, x2, y2, 1, colour, {}, {}});
  x1 = near(x1), y1 = near(y1), x2 = near(x2), y2 = near(y2);
  Muted muted(recorder_);
  painter_.fillRect(QRect(QPoint(std::min(x1, x2), std::min(y1, y2)),
                          QSize(std::abs(x2 - x1), std::abs(y2 - y1))),
                    colour);
}

int ReportCanvas::TextWidth(std::string_view text) const { return measurer_->textWidth(text, font_); }

int ReportCanvas::TextHeight(std::string_view text) const {
  return measurer_->textHeight(text, font_);
}

void ReportCanvas::TextOut(int x, int y, std::string_view text) {
  const int w = TextWidth(text), h = TextHeight(text);
  // The far corner is added in long long and clamped to int, so a text near INT_MAX cannot
  // overflow the record.
  if (recorder_)
    recorder_->Record({RecordedItem::Kind::Text, x, y, int(std::clamp<long long>((long long)x + w, INT_MIN, INT_MAX)),
                       int(std::clamp<long long>((long long)y + h, INT_MIN, INT_MAX)), 1, {}, font_,
                       std::string(text)});
  Muted muted(recorder_);
  x = near(x), y = near(y);
  // The white cell is painted only when both measured sides are positive, so an empty text paints
  // no cell.
  if (w > 0 && h > 0) painter_.fillRect(x, y, std::min(w, kFar), std::min(h, kFar), Qt::white);
  if (text.empty()) return;
  const QFont font = reportQtFont(font_);
  painter_.save();
  painter_.setFont(font);
  painter_.setPen(Qt::black);
  // drawText places the baseline at the point given, so the ascent is added to put the glyphs' top
  // at y.
  painter_.drawText(QPoint(x, y + QFontMetrics(font, painter_.device()).ascent()), platform::toQt(text));
  painter_.restore();
}

}  // namespace printer
