/*
 * Turns painter calls into RecordedItem lists on a RecordingDevice's pages. The device gives Qt
 * the RecordingEngine as its paint engine and reports its given size and resolution as metrics.
 * The engine keeps the pen, brush and transform that updateState passes in, and maps each
 * primitive through that transform into device pixels before calling Record. Painter() starts the
 * first page, NewPage appends the next, and Record adds to the last page. While the device is
 * muted the engine drops everything, so items a surface records itself are not listed twice.
 */
#include "printer/recording_device.h"

#include <QPaintEngine>
#include <QPainterPath>
#include <QTextItem>
#include <cmath>

#include "platform/codepage.h"

namespace printer {

// Records what a painter draws when no surface records it itself (barcodes, other code the painter
// is lent to), through the painter's transform.
class RecordingEngine : public QPaintEngine {
 public:
  explicit RecordingEngine(RecordingDevice& device) : QPaintEngine(AllFeatures), device_(device) {}

  bool begin(QPaintDevice*) override { return true; }
  bool end() override { return true; }
  Type type() const override { return User; }
  // Only the dirty parts are copied; the others keep their last values across calls.
  void updateState(const QPaintEngineState& state) override {
    const auto dirty = state.state();
    if (dirty & DirtyPen) pen_ = state.pen();
    if (dirty & DirtyBrush) brush_ = state.brush();
    if (dirty & DirtyTransform) transform_ = state.transform();
  }

  void drawRects(const QRectF* rects, int count) override {
    // Rectangles are the only shapes that record a Box for their pen besides a Fill for their
    // brush.
    for (int i = 0; i < count; ++i) shape(QPolygonF(rects[i]), true);
  }
  void drawRects(const QRect* rects, int count) override {
    for (int i = 0; i < count; ++i) shape(QPolygonF(QRectF(rects[i])), true);
  }
  void drawLines(const QLineF* lines, int count) override {
    for (int i = 0; i < count; ++i) line(lines[i]);
  }
  void drawLines(const QLine* lines, int count) override {
    for (int i = 0; i < count; ++i) line(QLineF(lines[i]));
  }
  void drawPolygon(const QPointF* points, int count, PolygonDrawMode mode) override {
    QPolygonF polygon;
    for (int i = 0; i < count; ++i) polygon << points[i];
    if (mode == PolylineMode) {
      // One Line per pair of neighbouring points, not closed back to the first: 4 points give 3
      // lines.
      for (int i = 1; i < count; ++i) line(QLineF(points[i - 1], points[i]));
      return;
    }
    // Other modes record only a Fill of the bounding box, and only when a brush is set.
    shape(polygon, false);
  }
  void drawPolygon(const QPoint* points, int count, PolygonDrawMode mode) override {
    std::vector<QPointF> f(points, points + count);
    drawPolygon(f.data(), count, mode);
  }
  // A path becomes its fill polygon's bounding box, so a curve records as one Fill rectangle.
  void drawPath(const QPainterPath& path) override { shape(path.toFillPolygon(), false); }
  void drawPixmap(const QRectF& r, const QPixmap&, const QRectF&) override {
    if (device_.Muted()) return;
    // The pixmap's pixels are not kept, only its target rectangle in the current brush's colour.
    record(RecordedItem::Kind::Fill, transform_.mapRect(r), brush_.color());
  }
  void drawTextItem(const QPointF& p, const QTextItem& item) override {
    if (device_.Muted()) return;
    // p is the baseline start; the top lies one ascent above it. The extent uses the item's
    // unmapped width and ascent plus descent. Example: baseline (100, 500), ascent 16, descent 4,
    // width 80 gives (100, 484) to (180, 504).
    const QPointF at = transform_.map(p);
    RecordedItem text;
    text.kind = RecordedItem::Kind::Text;
    text.x1 = int(std::lround(at.x()));
    text.y1 = int(std::lround(at.y() - item.ascent()));
    text.x2 = text.x1 + int(std::lround(item.width()));
    text.y2 = text.y1 + int(std::lround(item.ascent() + item.descent()));
    const QFont font = item.font();
    text.font.name = platform::fromQt(font.family());
    // QFont::pixelSize is -1 for a font sized in points.
    text.font.pixelHeight = font.pixelSize();
    text.font.bold = font.bold();
    text.font.italic = font.italic();
    text.text = platform::fromQt(item.text());
    device_.Record(std::move(text));
  }

 private:
  void record(RecordedItem::Kind kind, const QRectF& r, const QColor& colour) {
    RecordedItem item;
    item.kind = kind;
    item.x1 = int(std::lround(r.left()));
    item.y1 = int(std::lround(r.top()));
    item.x2 = int(std::lround(r.right()));
    item.y2 = int(std::lround(r.bottom()));
    // The pen width is rounded and never below 1, even for a zero-width pen.
    item.pen = std::max(1, int(std::lround(pen_.widthF())));
    item.colour = colour;
    device_.Record(std::move(item));
  }
  void shape(const QPolygonF& polygon, bool outline) {
    if (device_.Muted()) return;
    // The bounding box of the mapped polygon, so a rotated rectangle records as its upright
    // enclosing box.
    const QRectF r = transform_.map(polygon).boundingRect();
    if (brush_.style() != Qt::NoBrush) record(RecordedItem::Kind::Fill, r, brush_.color());
    if (pen_.style() != Qt::NoPen && outline) record(RecordedItem::Kind::Box, r, pen_.color());
  }
  void line(const QLineF& l) {
    // Without a pen a line draws nothing and is not recorded.
    if (device_.Muted() || pen_.style() == Qt::NoPen) return;
    const QLineF m = transform_.map(l);
    RecordedItem item;
    item.kind = RecordedItem::Kind::Line;
    item.x1 = int(std::lround(m.x1()));
    item.y1 = int(std::lround(m.y1()));
    item.x2 = int(std::lround(m.x2()));
    item.y2 = int(std::lround(m.y2()));
    item.pen = std::max(1, int(std::lround(pen_.widthF())));
    device_.Record(std::move(item));
  }

  RecordingDevice& device_;
  QPen pen_;
  QBrush brush_;
  QTransform transform_;
};

std::vector<std::string> RecordedPage::Texts() const {
  std::vector<std::string> texts;
  for (const RecordedItem& item : items)
    if (item.kind == RecordedItem::Kind::Text) texts.push_back(item.text);
  return texts;
}

RecordingDevice::RecordingDevice(int pageWidth, int pageHeight, int resolution)
    : width_(pageWidth), height_(pageHeight), resolution_(resolution > 0 ? resolution : 96),
      engine_(std::make_unique<RecordingEngine>(*this)) {}

RecordingDevice::~RecordingDevice() {
  // The painter is ended and dropped in the body, before the engine member it draws through is
  // destroyed.
  if (painter_ && painter_->isActive()) painter_->end();
  painter_.reset();
}

QPainter& RecordingDevice::Painter() {
  if (!painter_) {
    // Page 1 is added before the painter begins, so drawing always has a page to land on.
    pages_.emplace_back();
    painter_ = std::make_unique<QPainter>(this);
  }
  return *painter_;
}

bool RecordingDevice::NewPage() {
  // Calling Painter() first makes sure page 1 exists, so a first NewPage leaves two pages.
  Painter();
  pages_.emplace_back();
  return true;
}

void RecordingDevice::Record(RecordedItem item) {
  // An item recorded before the painter started opens page 1 itself.
  if (pages_.empty()) pages_.emplace_back();
  pages_.back().items.push_back(std::move(item));
}

QPaintEngine* RecordingDevice::paintEngine() const { return engine_.get(); }

int RecordingDevice::metric(PaintDeviceMetric metric) const {
  switch (metric) {
    case PdmWidth: return width_;
    case PdmHeight: return height_;
    // Example: 2480 px at 300 ppi is 209.97 mm, rounded to 210.
    case PdmWidthMM: return int(std::lround(width_ * 25.4 / resolution_));
    case PdmHeightMM: return int(std::lround(height_ * 25.4 / resolution_));
    case PdmNumColors: return 0x7fffffff;
    case PdmDepth: return 32;
    case PdmDpiX:
    case PdmDpiY:
    case PdmPhysicalDpiX:
    case PdmPhysicalDpiY: return resolution_;
    case PdmDevicePixelRatio: return 1;
    case PdmDevicePixelRatioScaled: return int(QPaintDevice::devicePixelRatioFScale());
    // Any metric not listed reports 0.
    default: return 0;
  }
}

}  // namespace printer
