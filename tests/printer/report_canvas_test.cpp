// The report drawing surface on an image (the old canvas's pixel habits) and on the recording device.
#include "printer/report_canvas.h"

#include <QFontInfo>
#include <QImage>
#include <QPainter>
#include <climits>
#include <gtest/gtest.h>

#include "platform/codepage.h"
#include "printer/barcode.h"
#include "printer/recording_device.h"

using platform::literals::operator""_cp;
using printer::RecordedItem;
using printer::RecordingDevice;
using printer::ReportCanvas;
using printer::ReportFont;

namespace {

// Compares against exact opaque black, so anti-aliased grey counts as not black.
bool black(const QImage& image, int x, int y) { return image.pixel(x, y) == qRgb(0, 0, 0); }

QImage whiteImage(int w, int h) {
  // RGB32 filled white, so any drawing shows as non-white.
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(Qt::white);
  return image;
}

}  // namespace

TEST(ReportCanvas, OutlinesAndLinesLeaveOutTheRightAndBottomEdgesAndTheEndPoint) {
  QImage image = whiteImage(40, 40);
  {
    // The painter ends when this block closes, before the pixels are read.
    QPainter painter(&image);
    ReportCanvas canvas(painter);
    // The arguments are the corners; the outline covers [x1, x2) × [y1, y2).
    canvas.Rectangle(2, 2, 8, 6);
    canvas.Line(0, 20, 5, 20);   // 0..4
    // Drawn from right to left, so the start point is kept and the end point dropped in either
    // direction.
    canvas.Line(15, 22, 10, 22); // 11..15
    canvas.MoveTo(30, 0);
    canvas.LineTo(30, 4);        // 0..3, the pen moves on
    // LineTo starts from the pen position left at (30, 4) by the previous LineTo.
    canvas.LineTo(33, 4);        // 30..32
    canvas.SetPenWidth(3);
    // With a 3-pixel pen the outline grows inward, covering 20..22 and 27..29 on each side.
    canvas.Rectangle(20, 20, 30, 30);
    // Coordinates from far off the page draw what falls on it, without overflowing.
    canvas.SetPenWidth(1);
    // Only the part on the 40-pixel image shows, here row 39 from x 0.
    canvas.Line(INT_MIN, 39, INT_MAX, 39);
    canvas.Rectangle(INT_MIN, INT_MIN, INT_MAX, INT_MAX);
    canvas.Line(INT_MIN, INT_MAX, INT_MAX, INT_MIN);
    canvas.TextOut(INT_MAX, INT_MAX, "x");
    canvas.FillRect(INT_MAX, INT_MIN, INT_MAX - 1, INT_MIN + 1, Qt::white);
  }
  // The 1-pixel outline covers [2, 8) x [2, 6).
  EXPECT_TRUE(black(image, 2, 2));
  EXPECT_TRUE(black(image, 7, 5));
  EXPECT_TRUE(black(image, 7, 2));
  EXPECT_FALSE(black(image, 8, 2));
  EXPECT_FALSE(black(image, 2, 6));
  EXPECT_FALSE(black(image, 4, 4));  // an outline, nothing inside
  EXPECT_TRUE(black(image, 4, 20));
  EXPECT_FALSE(black(image, 5, 20));
  EXPECT_FALSE(black(image, 10, 22));
  EXPECT_TRUE(black(image, 15, 22));
  // The vertical LineTo drew 0..3 and left out its end at y 4.
  EXPECT_TRUE(black(image, 30, 3));
  EXPECT_TRUE(black(image, 32, 4));
  EXPECT_FALSE(black(image, 33, 4));
  // A 3-pixel pen stays inside [20, 30).
  EXPECT_TRUE(black(image, 22, 25));
  EXPECT_FALSE(black(image, 23, 25));
  EXPECT_TRUE(black(image, 29, 29));
  EXPECT_FALSE(black(image, 30, 29));
  EXPECT_FALSE(black(image, 25, 30));
  // Row 39 comes from the extreme Line above.
  EXPECT_TRUE(black(image, 20, 39));
}

TEST(ReportCanvas, TextSitsByItsTopLeftInAnOpaqueWhiteCellThatHidesLines) {
  QImage image = whiteImage(200, 60);
  {
    QPainter painter(&image);
    // The measurer gives 10 pixels per character, so the two blanks make a cell 20 wide, matching
    // the 20-pixel font height.
    ReportCanvas canvas(painter, std::make_shared<printer::FixedReportMeasurer>(10));
    canvas.SetPixelHeight(20);
    // Thirty horizontal lines make a black band over y 10..39.
    for (int y = 10; y < 40; ++y) canvas.Line(0, y, 200, y);  // black ground
    canvas.TextOut(50, 15, "  ");  // blanks: only the cell shows, [50, 70) x [15, 35)
    canvas.TextOut(100, 15, "Ag");
  }
  // The cell's corners are white, while the pixels just outside it on each side stay black.
  EXPECT_FALSE(black(image, 50, 15));
  EXPECT_FALSE(black(image, 69, 34));
  EXPECT_TRUE(black(image, 70, 20));
  EXPECT_TRUE(black(image, 55, 35));
  EXPECT_TRUE(black(image, 49, 20));
  // Glyphs are drawn below the cell's top, inside it.
  int inked = 0;
  for (int y = 15; y < 35; ++y)
    for (int x = 100; x < 120; ++x) inked += black(image, x, y);
  // Some ink, but less than the whole 20 × 20 cell.
  EXPECT_GT(inked, 10);
  EXPECT_LT(inked, 20 * 20);
}

TEST(ReportCanvas, FontsAndMeasuringOnTheDevice) {
  ReportFont arial;
  // QFontInfo reports the family actually matched, so these checks depend on the substitute fonts
  // installed on the test system.
  EXPECT_EQ(QFontInfo(printer::reportQtFont(arial)).family(), "Liberation Sans");
  // The upper-case name still resolves to the serif substitute.
  ReportFont times{"TIMES NEW ROMAN", 30, true, true};
  EXPECT_EQ(QFontInfo(printer::reportQtFont(times)).family(), "Liberation Serif");
  EXPECT_EQ(QFontInfo(printer::reportQtFont({"Courier New", 30})).family(), "Liberation Mono");

  RecordingDevice device(2000, 3000, 600);
  ReportCanvas canvas(device.Painter());
  EXPECT_EQ(canvas.Resolution(), 600);
  EXPECT_EQ(canvas.Font().name, "Arial");
  // 8 points × 600 / 72 = 66.7, rounded to 67.
  EXPECT_EQ(canvas.Font().pixelHeight, 67);  // 8 points at 600 dpi
  // The real measurer: a longer text is wider, a taller font taller.
  const int narrow = canvas.TextWidth("iii"), wide = canvas.TextWidth("WWWWWW");
  EXPECT_GT(narrow, 0);
  EXPECT_GT(wide, 2 * narrow);
  const int h = canvas.TextHeight("x");
  canvas.SetPixelHeight(134);
  // Doubling the pixel height from 67 to 134 must add more than 40 to the measured height.
  EXPECT_GT(canvas.TextHeight("x"), h + 40);
}

TEST(RecordingDevice, RecordsPagesAndWhatTheSurfaceAndALentPainterDraw) {
  RecordingDevice device(1000, 1400, 300);
  EXPECT_TRUE(device.Pages().empty());
  // The measurer gives 7 pixels per character.
  ReportCanvas canvas(device.Painter(), std::make_shared<printer::FixedReportMeasurer>(7));
  canvas.SetFont({"Times New Roman", 40, true, false});
  // CP1250 has one byte per letter, so the six letters measure 6 × 7 = 42.
  const std::string polish = "Zażółć"_cp;
  canvas.TextOut(10, 20, polish);
  canvas.SetPenWidth(2);
  canvas.Rectangle(5, 6, 100, 60);
  // NewPage returns true, and later drawing goes to the second page.
  ASSERT_TRUE(device.NewPage());
  canvas.Line(0, 5, 50, 5);
  canvas.FillRect(1, 2, 3, 4, Qt::black);
  printer::TBarcode code;
  code.SetTyp(printer::bcCode39);
  code.SetText("AB");
  code.SetLeft(100);
  code.SetTop(200);
  code.SetHeight(50);
  // The barcode draws with the canvas's QPainter directly, not through the canvas methods, and the
  // device still records it.
  code.DrawBarcode(canvas.Painter());

  ASSERT_EQ(device.Pages().size(), 2u);
  const auto& first = device.Pages()[0].items;
  ASSERT_EQ(first.size(), 2u);  // the white cell and the strips are not recorded again
  EXPECT_EQ(first[0].kind, RecordedItem::Kind::Text);
  EXPECT_EQ(first[0].text, polish);
  EXPECT_EQ(first[0].x1, 10);
  EXPECT_EQ(first[0].y1, 20);
  // x2 is x plus the measured width, 7 × 6; y2 is y plus the 40-pixel font height, so 60.
  EXPECT_EQ(first[0].x2, 10 + 7 * 6);
  EXPECT_EQ(first[0].y2, 60);
  EXPECT_EQ(first[0].font, (ReportFont{"Times New Roman", 40, true, false}));
  EXPECT_EQ(first[1].kind, RecordedItem::Kind::Box);
  EXPECT_EQ((std::array{first[1].x1, first[1].y1, first[1].x2, first[1].y2, first[1].pen}),
            (std::array{5, 6, 100, 60, 2}));

  const auto& second = device.Pages()[1].items;
  ASSERT_GE(second.size(), 4u);
  EXPECT_EQ(second[0].kind, RecordedItem::Kind::Line);
  EXPECT_EQ(second[1].kind, RecordedItem::Kind::Fill);
  // The barcode's bars, drawn by the lent painter, are black fills within its place.
  int bars = 0;
  for (std::size_t i = 2; i < second.size(); ++i) {
    const RecordedItem& bar = second[i];
    // Only black fills count as bars; any other items the barcode draws are skipped.
    if (bar.kind != RecordedItem::Kind::Fill || bar.colour != QColor(Qt::black)) continue;
    ++bars;
    EXPECT_GE(bar.x1, 100);
    EXPECT_GE(bar.y1, 200);
    EXPECT_LE(bar.y2, 250);
  }
  EXPECT_GT(bars, 10);
}
