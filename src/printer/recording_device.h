#pragma once
// A paint device that records what is drawn on it, page by page, instead of showing it: the texts
// with their font and extent, rectangle outlines, lines and fills, in device pixels and in drawing
// order. It stands behind the same page interface as a printer's job, with a given page size and
// resolution, so a report prints on it as on paper (tests, and the tools that list a printout).
#include <QColor>
#include <QPaintDevice>
#include <QPainter>
#include <memory>
#include <string>
#include <vector>

#include "printer/report_font.h"
#include "printer/report_pages.h"

namespace printer {

struct RecordedItem {
  enum class Kind { Text, Box, Line, Fill };
  Kind kind = Kind::Text;
  // Text: top-left corner (x1, y1) and extent (x2 - x1, y2 - y1). Box and Fill: [x1, x2) x [y1, y2).
  // Line: from (x1, y1) to (x2, y2).
  int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  int pen = 1;           // Box, Line
  QColor colour;         // Fill
  ReportFont font;       // Text
  std::string text;      // Text, CP1250
};

struct RecordedPage {
  std::vector<RecordedItem> items;
  // The texts of the page in drawing order.
  std::vector<std::string> Texts() const;
};

class RecordingEngine;

class RecordingDevice : public QPaintDevice, public ReportPages {
 public:
  RecordingDevice(int pageWidth, int pageHeight, int resolution);
  ~RecordingDevice() override;
  RecordingDevice(const RecordingDevice&) = delete;
  RecordingDevice& operator=(const RecordingDevice&) = delete;

  // The page interface. The painter begins on the first call, on page 1.
  QPainter& Painter() override;
  int Resolution() const override { return resolution_; }
  int PageWidth() const override { return width_; }
  int PageHeight() const override { return height_; }
  bool NewPage() override;

  const std::vector<RecordedPage>& Pages() const { return pages_; }

  // What a drawing surface records itself; while muted, what the painter draws is not recorded
  // again.
  void Record(RecordedItem item);
  void SetMuted(bool muted) { muted_ = muted; }
  bool Muted() const { return muted_; }

  QPaintEngine* paintEngine() const override;

 protected:
  int metric(PaintDeviceMetric metric) const override;

 private:
  int width_, height_, resolution_;
  bool muted_ = false;
  std::vector<RecordedPage> pages_;
  std::unique_ptr<RecordingEngine> engine_;
  std::unique_ptr<QPainter> painter_;
};

}  // namespace printer
