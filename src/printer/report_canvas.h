#pragma once
// The drawing surface of the paged reports, with the habits of the old canvas the report
// descriptions were written for: a text is placed by its top-left corner in an opaque white cell, a
// rectangle outline covers [x1, x2) x [y1, y2) and a line leaves out its end point. It draws on a
// QPainter over a printer, a preview image or a recording device, and measures text through a
// measurer on that same device. Texts are CP1250.
#include <QFont>
#include <QPoint>
#include <memory>
#include <string>
#include <string_view>

#include "printer/report_font.h"

class QColor;
class QPaintDevice;
class QPainter;

namespace printer {

// The Qt font of a report font: Arial, Times New Roman and Courier New (any letter case) are the
// metric-compatible Liberation Sans, Serif and Mono.
QFont reportQtFont(const ReportFont& font);

class ReportMeasurer {
 public:
  virtual ~ReportMeasurer() = default;
  // Width and height in device pixels of a CP1250 text drawn in the font.
  virtual int textWidth(std::string_view text, const ReportFont& font) const = 0;
  virtual int textHeight(std::string_view text, const ReportFont& font) const = 0;
};

// Measures with the real font metrics on a paint device.
class FontReportMeasurer : public ReportMeasurer {
 public:
  explicit FontReportMeasurer(QPaintDevice* device) : device_(device) {}
  int textWidth(std::string_view text, const ReportFont& font) const override;
  int textHeight(std::string_view text, const ReportFont& font) const override;

 private:
  QPaintDevice* device_;
};

// Measures without fonts: every byte is charWidth pixels wide, and a text is the font's pixel height
// high. Layouts measured so do not depend on the fonts installed.
class FixedReportMeasurer : public ReportMeasurer {
 public:
  explicit FixedReportMeasurer(int charWidth) : charWidth_(charWidth) {}
  int textWidth(std::string_view text, const ReportFont&) const override {
    return int(text.size()) * charWidth_;
  }
  int textHeight(std::string_view, const ReportFont& font) const override { return font.pixelHeight; }

 private:
  int charWidth_;
};

class RecordingDevice;

class ReportCanvas {
 public:
  // Draws with an active painter; without a measurer it measures with the fonts on the painter's
  // device. The font starts as Arial of 8 points at the device's resolution, the pen 1 pixel wide.
  explicit ReportCanvas(QPainter& painter, std::shared_ptr<const ReportMeasurer> measurer = {});
  ReportCanvas(const ReportCanvas&) = delete;
  ReportCanvas& operator=(const ReportCanvas&) = delete;

  // The painter, lent to other drawing code (barcodes).
  QPainter& Painter() { return painter_; }
  // The device's pixels per inch.
  int Resolution() const;

  const ReportFont& Font() const { return font_; }
  void SetFont(const ReportFont& font) { font_ = font; }
  void SetFontName(const std::string& name) { font_.name = name; }
  void SetPixelHeight(int pixels) { font_.pixelHeight = pixels; }
  void SetBold(bool on) { font_.bold = on; }
  void SetItalic(bool on) { font_.italic = on; }
  int PenWidth() const { return penWidth_; }
  void SetPenWidth(int width) { penWidth_ = width < 1 ? 1 : width; }

  QPoint PenPos() const { return pen_; }
  void MoveTo(int x, int y) { pen_ = QPoint(x, y); }
  // A line from the pen position, which then moves there.
  void LineTo(int x, int y);
  // A line without its end point, in the pen's width (centred on it).
  void Line(int x1, int y1, int x2, int y2);
  // The outline of [x1, x2) x [y1, y2), the pen's width inside it.
  void Rectangle(int x1, int y1, int x2, int y2);
  // Fills [x1, x2) x [y1, y2).
  void FillRect(int x1, int y1, int x2, int y2, const QColor& colour);

  int TextWidth(std::string_view text) const;
  int TextHeight(std::string_view text) const;
  // The text with its top-left corner at (x, y), in a white cell of its measured extent.
  void TextOut(int x, int y, std::string_view text);

 private:
  QPainter& painter_;
  std::shared_ptr<const ReportMeasurer> measurer_;
  RecordingDevice* recorder_;  // the painter's device when it records
  ReportFont font_;
  int penWidth_ = 1;
  QPoint pen_;
};

}  // namespace printer
