#include "printer/card_drawing.h"

#include "printer/card_pages.h"
#include "printer/recording_device.h"

#include <QImage>
#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace printer;

namespace {

// The fixed measurer on default fonts: call numbers and heading 7 px a character and 18 high,
// description 6 and 16, UDC and inventory 5 and 14, branch marks 4 and 12, the note 4 and 13.
std::string words(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += i ? " abcde" : "abcde";
  return s;
}

struct Placed {
  std::string text;
  int x, y;
  bool operator==(const Placed&) const = default;
};

std::ostream& operator<<(std::ostream& o, const Placed& p) {
  return o << "{\"" << p.text << "\", " << p.x << ", " << p.y << "}";
}

std::vector<Placed> texts(const RecordedPage& page) {
  std::vector<Placed> out;
  for (const RecordedItem& i : page.items)
    if (i.kind == RecordedItem::Kind::Text) out.push_back({i.text, i.x1, i.y1});
  return out;
}

std::vector<RecordedItem> ofKind(const RecordedPage& page, RecordedItem::Kind kind) {
  std::vector<RecordedItem> out;
  for (const RecordedItem& i : page.items)
    if (i.kind == kind) out.push_back(i);
  return out;
}

class CardDrawingTest : public ::testing::Test {
 protected:
  CardDrawingTest() : geo(MakeCardGeometry(settings, 96, 96, false)) {}
  CardLayoutResult lay(const std::vector<std::string>& text) {
    geo = MakeCardGeometry(settings, 96, 96, false);
    return LayOutCard(text, 1, settings, geo, measurer, [](const std::string&) {});
  }
  // The preview batch from line first on a recording device of the preview's size.
  CardPreviewBatch preview(const CardLayoutResult& card, int first = 0) {
    const CardPreviewSize size = MeasureCardPreview(card, settings, geo, measurer);
    device = std::make_unique<RecordingDevice>(size.width, size.height, 96);
    return PokazKarte(card, settings, geo, first, 1, 1, *device, measurer);
  }
  // One printed page at 300 dpi, offsets 5 mm left and 10 mm top.
  int print(const CardLayoutResult& card, int start = 0) {
    settings.printOffsetLeft = 5;
    settings.printOffsetTop = 10;
    device = std::make_unique<RecordingDevice>(3300, 2500, 300);
    return DrukujKarte(card, settings, geo, start, geo.W + 1, *device, measurer);
  }
  CardSettings settings;
  CardGeometry geo;
  FixedCardMeasurer measurer;
  std::unique_ptr<RecordingDevice> device;
};

const std::vector<std::string> kOrdinary = {
    "[KARTA]",     "[SYGNATURY]", "<L>II-1000</X>", "<L>A 12</X>",   "[HASLO]",
    "<L>Nowak, Jan</X>", "[PARAGRAF]",  "<A>Ala ma kota.</X>", "[UKD]", "<L>821.162.1</X>",
    "[INWENTARZ]", "<L>I-17</X>"};

std::vector<std::string> centralCard(int descriptionWords) {
  return {"[KARTA_CENTRALNA]", "[SYGNATURY]", "<L>II-1000</X>", "[HASLO]", "<L>Nowak</X>",
          "[PARAGRAF]", "<A>" + words(descriptionWords) + "</X>", "[UKD]", "<L>821.162.1</X>",
          "<L>94(438)</X>", "[FILIE]", "<L>F1</X>", "<L>F2</X>"};
}

// Measures p 3.78, W 416, Ht 284, L R T 11, B 0. In print g = 300 / (3.78 x 25.4) = 3.12, the
// offsets 5 mm = 19 preview px -> 59 and 10 mm = 38 -> 119 printer px.
TEST_F(CardDrawingTest, OrdinaryCardKindsInPreviewAndPrint) {
  const CardLayoutResult r = lay(kOrdinary);
  const CardPreviewBatch batch = preview(r);
  EXPECT_EQ(batch.pages, 1);
  EXPECT_EQ(batch.next, -1);
  EXPECT_EQ(batch.status, "  Nowak, Jan: 1/1");
  EXPECT_EQ(batch.cardStatus, "  Karta 1 z 1");
  ASSERT_EQ(device->Pages().size(), 1u);
  // Call numbers and UDC right-aligned on X; the "<A>" paragraph indented by the heading's first
  // two characters (14); heading and inventory at X.
  EXPECT_EQ(texts(device->Pages()[0]),
            (std::vector<Placed>{{"II-1000", 299, 11}, {"A 12", 320, 29}, {"Nowak, Jan", 13, 11},
                                 {"Ala ma kota.", 26, 53}, {"821.162.1", 360, 239}, {"I-17", 13, 255}}));
  // The underline: from the lowest call number's x - 4 at T down below the last call number, then
  // to W - R, pen 3, drawn before the first line after the call numbers.
  auto lines = ofKind(device->Pages()[0], RecordedItem::Kind::Line);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(std::vector<int>({lines[0].x1, lines[0].y1, lines[0].x2, lines[0].y2, lines[0].pen}),
            std::vector<int>({295, 11, 295, 48, 3}));
  EXPECT_EQ(std::vector<int>({lines[1].x1, lines[1].y1, lines[1].x2, lines[1].y2, lines[1].pen}),
            std::vector<int>({295, 48, 405, 48, 3}));
  EXPECT_EQ(device->Pages()[0].items[2].kind, RecordedItem::Kind::Line);

  EXPECT_EQ(print(r), 5);  // the card's last line
  ASSERT_EQ(device->Pages().size(), 1u);
  EXPECT_EQ(texts(device->Pages()[0]),
            (std::vector<Placed>{{"II-1000", 1096, 153}, {"A 12", 1117, 209}, {"Nowak, Jan", 100, 153},
                                 {"Ala ma kota.", 110, 284}, {"821.162.1", 1278, 865}, {"I-17", 100, 915}}));
  lines = ofKind(device->Pages()[0], RecordedItem::Kind::Line);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(std::vector<int>({lines[0].x1, lines[0].y1, lines[0].x2, lines[0].y2, lines[0].pen}),
            std::vector<int>({1084, 153, 1084, 230, 9}));
  EXPECT_EQ(std::vector<int>({lines[1].x2, lines[1].y2}), std::vector<int>({1326, 230}));
}

TEST_F(CardDrawingTest, UnderlineOnlyWithCallNumbersAndUnderlineOn) {
  for (int c = 0; c < 2; ++c) {
    settings = CardSettings{};
    (c ? settings.printCallNumbers : settings.callNumberUnderline) = false;
    const CardLayoutResult r = lay(kOrdinary);
    preview(r);
    EXPECT_TRUE(ofKind(device->Pages()[0], RecordedItem::Kind::Line).empty()) << c;
    print(r);
    EXPECT_TRUE(ofKind(device->Pages()[0], RecordedItem::Kind::Line).empty()) << c;
  }
}

TEST_F(CardDrawingTest, WideUdcWidensThePreviewAndShiftsRightAlignedLines) {
  CardLayoutResult r = lay(kOrdinary);
  ASSERT_EQ(r.lines[4].kind, 'U');
  // A UDC line wider than the layout measured it (the preview's fonts against the printer's):
  // 400 px + L + R = 422, five more than the bitmap's W + 1.
  r.lines[4].text = "<L>" + std::string(80, '1') + "</X>";
  const CardPreviewSize size = MeasureCardPreview(r, settings, geo, measurer);
  EXPECT_EQ(size.width, 422);
  EXPECT_EQ(size.q, 5);
  preview(r);
  const auto placed = texts(device->Pages()[0]);
  EXPECT_EQ(placed[0], (Placed{"II-1000", 304, 11}));
  EXPECT_EQ(placed[4].x, 405 - 400 + 5);
  EXPECT_EQ(ofKind(device->Pages()[0], RecordedItem::Kind::Line)[1].x2, 410);
}

TEST_F(CardDrawingTest, CentralCardCutsTheDescriptionAboveTheUdcBlock) {
  const CardLayoutResult r = lay(centralCard(200));
  std::string kinds;
  for (const TLiniaKarty& l : r.lines) kinds += l.kind;
  ASSERT_EQ(kinds, "SH" + std::string(20, 'P') + "CNYOUUFF");
  // Branch row 6 mm = 23 px: Zb = 284 - 2 - 23 = 259; the UDC lines (Hu 28) end at Zb.
  // Never broken into pages, though its layout holds a continuation note.
  const CardPreviewBatch batch = preview(r);
  EXPECT_EQ(batch.status, "  Nowak: 1/1");
  EXPECT_EQ(device->Pages().size(), 1u);
  std::vector<Placed> placed = texts(device->Pages()[0]);
  ASSERT_EQ(placed.size(), 2u + 10u + 4u);
  const std::string full = words(10) + " ";
  EXPECT_EQ(placed[2], (Placed{full, 26, 35}));
  // The last P line that ends above Zb - Hu = 231 is at 206; with 14 px of room too few its last
  // word goes before the mark.
  EXPECT_EQ(placed[11], (Placed{words(9) + " [...]", 12, 206}));
  EXPECT_EQ(placed[12], (Placed{"821.162.1", 360, 231}));
  EXPECT_EQ(placed[13], (Placed{"94(438)", 370, 245}));
  EXPECT_EQ(placed[14], (Placed{"F1", 14, 265}));
  EXPECT_EQ(placed[15], (Placed{"F2", 111, 265}));
  // No continuation note, page number, repeated call number or heading.
  for (const Placed& p : placed) EXPECT_NE(p.text, "2.");

  // In print the UDC lines are spaced by 1.2 x their height: Hu 33.6 over Zb = 880 - 72 = 808.
  EXPECT_EQ(print(r), int(r.lines.size()) - 1);
  placed = texts(device->Pages()[0]);
  ASSERT_EQ(placed.size(), 2u + 11u + 4u);
  EXPECT_EQ(placed[2], (Placed{words(10), 110, 228}));
  EXPECT_EQ(placed[12], (Placed{words(10) + " [...]", 96, 821}));
  EXPECT_EQ(placed[13], (Placed{"821.162.1", 1278, 893}));
  EXPECT_EQ(placed[14], (Placed{"94(438)", 1288, 910}));
  EXPECT_EQ(placed[15], (Placed{"F1", 103, 957}));

  // A short description is drawn whole, without a mark.
  preview(lay(centralCard(5)));
  EXPECT_EQ(texts(device->Pages()[0])[2], (Placed{words(5), 26, 35}));
}

TEST_F(CardDrawingTest, BranchCells) {
  struct Row {
    int columns, rows;
    std::vector<std::vector<int>> preview;  // the cells' x1 y1 x2 y2, and the last mark's x y
    std::vector<std::vector<int>> print;
  };
  // 4 x 1: cw 394 / 4 = 98.5 -> 98, rh 23; 2 x 3: cw 197, Zb = 282 - round(3 x 6 x 3.78) = 214
  // in the preview, 880 - 3 x 72 = 664 in print. Marks fill a column first: F2 in row 2.
  const std::vector<Row> rows = {
      {4, 1,
       {{11, 259, 109, 282}, {108, 259, 206, 282}, {205, 259, 303, 282}, {302, 259, 400, 282}, {111, 265}},
       {{93, 927, 399, 999}, {398, 927, 704, 999}, {703, 927, 1009, 999}, {1008, 927, 1314, 999}, {408, 957}}},
      {2, 3,
       {{11, 214, 208, 237}, {207, 214, 404, 237}, {11, 236, 208, 259}, {207, 236, 404, 259},
        {11, 258, 208, 281}, {207, 258, 404, 281}, {14, 242}},
       {{93, 783, 708, 855}, {707, 783, 1322, 855}, {93, 854, 708, 926}, {707, 854, 1322, 926},
        {93, 925, 708, 997}, {707, 925, 1322, 997}, {103, 884}}},
  };
  for (const Row& row : rows) {
    settings = CardSettings{};
    settings.branchColumns = row.columns;
    settings.branchRows = row.rows;
    const CardLayoutResult r = lay(centralCard(5));
    for (int pass = 0; pass < 2; ++pass) {
      const auto& want = pass ? row.print : row.preview;
      pass ? (void)print(r) : (void)preview(r);
      const auto boxes = ofKind(device->Pages()[0], RecordedItem::Kind::Box);
      ASSERT_EQ(boxes.size(), want.size() - 1);
      for (std::size_t i = 0; i < boxes.size(); ++i) {
        EXPECT_EQ(std::vector<int>({boxes[i].x1, boxes[i].y1, boxes[i].x2, boxes[i].y2}), want[i])
            << row.columns << "x" << row.rows << " pass " << pass << " cell " << i;
        EXPECT_EQ(boxes[i].pen, 1);
      }
      const Placed mark = texts(device->Pages()[0]).back();
      EXPECT_EQ(mark.text, "F2");
      EXPECT_EQ(std::vector<int>({mark.x, mark.y}), want.back()) << row.columns << "x" << row.rows;
    }
  }
}

TEST_F(CardDrawingTest, LongCardPreviewsInBatchesOfTenPages) {
  std::vector<std::string> text = {"[KARTA]", "[SYGNATURY]", "<L>II-1000</X>", "[HASLO]",
                                   "<L>Nowak</X>", "[PARAGRAF]"};
  for (int i = 0; i < 27; ++i) text.push_back("<A>" + words(100) + "</X>");
  const CardLayoutResult r = lay(text);
  ASSERT_EQ(ZliczStrony(r.lines, r.central), 25);
  const std::vector<std::string> statuses = {"  Nowak: 1-10/25", "  Nowak: 11-20/25",
                                             "  Nowak: 21-25/25"};
  int first = 0;
  for (std::size_t b = 0; b < statuses.size(); ++b) {
    const CardPreviewBatch batch = preview(r, first);
    EXPECT_EQ(batch.status, statuses[b]);
    EXPECT_EQ(batch.pages, b < 2 ? 10 : 5);
    EXPECT_EQ(int(device->Pages().size()), batch.pages);
    if (b < 2) {
      ASSERT_GT(batch.next, first);
      EXPECT_EQ(r.lines[batch.next - 1].kind, 'C');
      EXPECT_EQ(texts(device->Pages()[0])[0].text, b ? std::to_string(b * 10 + 1) + "." : "II-1000");
    } else {
      EXPECT_EQ(batch.next, -1);
    }
    first = batch.next;
  }
  // Print: page after page, each ending at its continuation note.
  const std::vector<int> starts = CardPageStarts(r);
  ASSERT_EQ(starts.size(), 25u);
  for (std::size_t i = 1; i < starts.size(); ++i) {
    const int end = print(r, starts[i - 1]);
    EXPECT_EQ(end, starts[i] - 1);
    EXPECT_EQ(r.lines[end].kind, 'C');
  }
}

TEST_F(CardDrawingTest, PreviewImagesAndAnEmptyCard) {
  const CardLayoutResult r = lay(kOrdinary);
  const CardPreview p = PreviewCard(r, settings, geo, 0, 2, 3, 96, measurer);
  ASSERT_EQ(p.images.size(), 1u);
  const QImage& image = p.images[0];
  EXPECT_EQ(image.format(), QImage::Format_Mono);
  EXPECT_EQ(image.size(), QSize(417, 285));
  EXPECT_EQ(image.dotsPerMeterX(), 3780);
  EXPECT_EQ(p.batch.cardStatus, "  Karta 2 z 3");
  // Something black where the call number's underline runs, white in the far corner.
  EXPECT_EQ(image.pixelColor(295, 30), QColor(Qt::black));
  EXPECT_EQ(image.pixelColor(410, 280), QColor(Qt::white));

  const CardLayoutResult empty;
  const CardPreview e = PreviewCard(empty, settings, geo, 0, 1, 1, 96, measurer);
  ASSERT_EQ(e.images.size(), 1u);
  EXPECT_EQ(e.batch.status, "  : 1/1");
  EXPECT_EQ(print(empty), -1);
  EXPECT_EQ(device->Pages().size(), 1u);
  EXPECT_EQ(CardPageStarts(empty), std::vector<int>{0});
}

}  // namespace
