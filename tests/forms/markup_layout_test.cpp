#include "forms/markup_layout.h"

#include <gtest/gtest.h>

#include <map>

#include "forms/display_markup.h"
#include "forms_test_util.h"

using namespace forms;
using forms_test::FixedMeasurer;
using Kind = MarkupItem::Kind;

namespace {

const std::string ESC = "\x1B";
const std::string SUB = "\x1A";
std::string Cmd(char letter, const std::string& arg = "") { return ESC + letter + arg + SUB; }

// Cell 200 wide, scroll bar 16, font height -12: text may reach x = 180, six pixels a character,
// lines 16 apart (12 x 1.3 = 15.6).
struct LayoutFixture : ::testing::Test {
  FixedMeasurer measurer;
  std::map<std::string, QSize> files{{"a.bmp", {20, 10}}, {"b.bmp", {30, 15}}, {"k.bmp", {12, 12}}};
  std::vector<std::string> asked;

  MarkupLayout Lay(const std::vector<std::string>& lines, MarkupTarget target = MarkupTarget::Cell) {
    MarkupLayoutOptions o;
    o.target = target;
    o.width = 200;
    o.scrollBarWidth = 16;
    o.fontHeight = -12;
    o.filePicture = [this](const std::string& f) {
      asked.push_back(f);
      auto it = files.find(f);
      if (it == files.end()) return QImage();
      QImage img(it->second, QImage::Format_RGB32);
      img.fill(Qt::red);
      return img;
    };
    return LayoutMarkup(lines, o, measurer);
  }
};

std::string Joined(const MarkupLayout& l) {
  std::string s;
  for (const MarkupItem& i : l.items) s += i.text;
  return s;
}

TEST_F(LayoutFixture, LinesFlowTogetherUntilANewLineCommand) {
  MarkupLayout l = Lay({"abc", "de"});
  ASSERT_EQ(l.items.size(), 2u);
  EXPECT_EQ(l.items[1].rect, QRect(18, 0, 12, 14));

  l = Lay({"abc" + Cmd('/') + "de"});
  ASSERT_EQ(l.items.size(), 2u);
  EXPECT_EQ(l.items[1].rect.topLeft(), QPoint(0, 16));
  EXPECT_TRUE(l.error.empty());
}

TEST_F(LayoutFixture, AmpersandIsKeptAsText) {
  MarkupLayout l = Lay({"Kowalski & Nowak"});
  ASSERT_EQ(l.items.size(), 1u);
  EXPECT_EQ(l.items[0].text, "Kowalski & Nowak");
}

TEST_F(LayoutFixture, WrappingAtSpacesAndByCharacters) {
  // A word too long for any line is cut by characters, losing nothing.
  const std::string word(70, 'w');
  MarkupLayout l = Lay({word});
  ASSERT_EQ(l.items.size(), 3u);
  EXPECT_EQ(l.items[0].text.size(), 30u);
  EXPECT_EQ(l.items[1].rect.topLeft(), QPoint(0, 16));
  EXPECT_EQ(l.items[2].rect.topLeft(), QPoint(0, 32));
  EXPECT_EQ(Joined(l), word);

  // The word that does not fit goes to the next line; the space at the cut is not shown.
  l = Lay({std::string(25, 'a') + " " + std::string(10, 'b')});
  ASSERT_EQ(l.items.size(), 2u);
  EXPECT_EQ(l.items[0].text, std::string(25, 'a'));
  EXPECT_EQ(l.items[1].text, std::string(10, 'b'));
  EXPECT_EQ(l.items[1].rect.topLeft(), QPoint(0, 16));

  // Several spaces: the longest run of whole words that fits stays on the line.
  l = Lay({"jeden dwa trzy cztery piec szesc siedem"});
  ASSERT_GE(l.items.size(), 2u);
  EXPECT_EQ(l.items[0].text, "jeden dwa trzy cztery piec");
  EXPECT_EQ(l.items[1].text, "szesc siedem");

  // A second run without spaces that does not fit after the first moves whole to a new line.
  l = Lay({std::string(20, 'x'), std::string(15, 'y')});
  ASSERT_EQ(l.items.size(), 2u);
  EXPECT_EQ(l.items[1].rect.topLeft(), QPoint(0, 16));
  EXPECT_EQ(l.items[1].text.size(), 15u);

  // A margin set by "X" is where wrapped lines start.
  l = Lay({Cmd('X', "30") + std::string(40, 'z')});
  ASSERT_EQ(l.items.size(), 2u);
  EXPECT_EQ(l.items[0].rect.topLeft(), QPoint(30, 0));
  EXPECT_EQ(l.items[0].text.size(), 25u);
  EXPECT_EQ(l.items[1].rect.topLeft(), QPoint(30, 16));

  // Past the right limit not one character fits: the rest of the run is dropped, nothing hangs.
  l = Lay({Cmd('X', "190") + "abc"});
  EXPECT_TRUE(l.items.empty());
}

TEST_F(LayoutFixture, StylesColoursAndFactor) {
  MarkupLayout l = Lay({Cmd('S', "BI") + "a" + Cmd('S') + "b" + Cmd('C', "$FF") + "c" +
                        Cmd('C', "?") + "d" + Cmd('C', "G") + "e"});
  ASSERT_EQ(l.items.size(), 5u);
  EXPECT_TRUE(l.items[0].font.bold && l.items[0].font.italic);
  EXPECT_FALSE(l.items[1].font.bold || l.items[1].font.italic);
  EXPECT_EQ(l.items[2].colour, 0x0000FFu);
  EXPECT_EQ(l.items[3].colour, 0x0000FFu);  // a first character outside the table changes nothing
  EXPECT_EQ(l.items[4].colour, 0x008000u);

  // Factor 2: font height -24, line height 12 x 2.6 = 31.2 -> 31.
  l = Lay({Cmd('H', "2") + "ab" + Cmd('/') + "c" + Cmd('H', "x,y") + Cmd('/') + "d"});
  ASSERT_EQ(l.items.size(), 3u);
  EXPECT_EQ(l.items[0].font.height, -24);
  EXPECT_EQ(l.items[0].rect.width(), 24);
  EXPECT_EQ(l.items[1].rect.y(), 31);
  EXPECT_EQ(l.items[2].rect.y(), 62);  // a malformed factor keeps the last one
}

TEST_F(LayoutFixture, LinksInCellAndView) {
  const std::vector<std::string> lines = {Cmd('S', "B") + Cmd('H', "2") + Cmd('L', "JPG 5||zdjęcie") +
                                          Cmd('L', "Hasła|Kraków") + Cmd('L', "powiazania")};
  MarkupLayout cell = Lay(lines);
  ASSERT_EQ(cell.items.size(), 3u);
  EXPECT_EQ(cell.items[0].kind, Kind::Link);
  EXPECT_EQ(cell.items[0].action, "JPG 5");
  EXPECT_EQ(cell.items[0].text, "zdjęcie");
  EXPECT_EQ(cell.items[0].colour, 0xFF0000u);
  EXPECT_EQ(cell.items[0].font, (MarkupFont{-24, true, false, true}));
  EXPECT_EQ(cell.items[1].action, "Hasła|Kraków");
  EXPECT_EQ(cell.items[1].text, "Kraków");
  EXPECT_EQ(cell.items[2].text, "powiazania");

  MarkupLayout view = Lay(lines, MarkupTarget::View);
  ASSERT_EQ(view.items.size(), 3u);
  EXPECT_EQ(view.items[0].font, (MarkupFont{-12, false, false, true}));  // underline alone, unscaled
}

TEST_F(LayoutFixture, PicturesPileUpFromTheRightAndTheAnchorStartsANewColumn) {
  MarkupLayout l = Lay({Cmd('B', "a.bmp") + Cmd('B', "act||b.bmp") + Cmd('A', "H") + Cmd('B', "a.bmp") +
                        std::string(25, 't')});
  ASSERT_EQ(l.items.size(), 5u);
  EXPECT_EQ(l.items[0].rect, QRect(160, 0, 20, 10));
  EXPECT_EQ(l.items[0].action, "a.bmp");  // without "||" the file name is the action
  EXPECT_EQ(l.items[1].rect, QRect(128, 0, 30, 15));
  EXPECT_EQ(l.items[1].action, "act");
  EXPECT_EQ(l.items[2].rect, QRect(160, 17, 20, 10));  // below the lowest picture, at the right
  // Text keeps clear of the pictures: the limit is now 126, 21 characters.
  EXPECT_EQ(l.items[3].text.size(), 21u);
  EXPECT_EQ(l.items[4].rect.topLeft(), QPoint(0, 16));
  EXPECT_EQ(asked, (std::vector<std::string>{"a.bmp", "b.bmp", "a.bmp"}));

  // The view leaves 3 pixels between pictures and starts 2 pixels further left.
  l = Lay({Cmd('B', "a.bmp") + Cmd('B', "b.bmp")}, MarkupTarget::View);
  ASSERT_EQ(l.items.size(), 2u);
  EXPECT_EQ(l.items[0].rect.x(), 158);
  EXPECT_EQ(l.items[1].rect.x(), 125);

  // A missing picture is empty and zero-sized but still placed.
  l = Lay({Cmd('B', "missing.bmp") + "x"});
  ASSERT_EQ(l.items.size(), 2u);
  EXPECT_EQ(l.items[0].rect.size(), QSize(0, 0));
}

TEST_F(LayoutFixture, CheckMarksOnlyInCells) {
  MarkupLayout l = Lay({Cmd('?', "kolekcja|7||k.bmp") + Cmd('?', "k.bmp")});
  ASSERT_EQ(l.items.size(), 2u);
  EXPECT_EQ(l.items[0].kind, Kind::Check);
  EXPECT_EQ(l.items[0].action, "kolekcja|7");
  EXPECT_EQ(l.items[1].action, "k.bmp");
  EXPECT_TRUE(Lay({Cmd('?', "k.bmp")}, MarkupTarget::View).items.empty());
}

TEST_F(LayoutFixture, InlinePictures) {
  const std::string jpeg = forms_test::MakeJpeg(8, 6);
  MarkupLayout l = Lay({Cmd('I', "JPG 3||" + EscapeMarkupBytes(jpeg)) + Cmd('I', EscapeMarkupBytes(jpeg))});
  ASSERT_EQ(l.items.size(), 2u);
  EXPECT_EQ(l.items[0].kind, Kind::InlinePicture);
  EXPECT_EQ(l.items[0].rect, QRect(172, 0, 8, 6));
  EXPECT_EQ(l.items[0].action, "JPG 3");
  EXPECT_EQ(l.items[1].action, "");
  EXPECT_TRUE(l.error.empty());
}

TEST_F(LayoutFixture, MalformedArgumentsStopOrAreIgnoredNeverCrash) {
  struct Row {
    const char* name;
    std::string line;
    std::size_t items;
    bool stops;
  };
  const std::string jpeg = forms_test::MakeJpeg(8, 6);
  const std::vector<Row> rows = {
      {"bad X", "a" + Cmd('X', "1x") + "b", 1, true},
      {"bad Y", "a" + Cmd('Y', "") + "b", 1, true},
      {"damaged in-line picture", "a" + Cmd('I', "not a jpeg") + "b", 1, true},
      {"truncated in-line picture", "a" + Cmd('I', EscapeMarkupBytes(jpeg.substr(0, 20))) + "b", 1, true},
      {"bad colour", "a" + Cmd('C', "$XYZ") + Cmd('R', "$") + "b", 2, false},
      {"bad factor", "a" + Cmd('H', "dwa") + "b", 2, false},
      {"unknown letter", "a" + Cmd('Q', "x") + "b", 2, false},
      {"huge Y held at the edge", Cmd('Y', "2147483647") + "a" + Cmd('/') + "b", 2, false},
      {"missing SUB eats the rest", "a" + ESC + "CRb", 1, false},
  };
  for (const Row& r : rows) {
    MarkupLayout l = Lay({r.line, "c"});
    EXPECT_EQ(l.items.size(), r.items + (r.stops ? 0 : 1)) << r.name;
    EXPECT_EQ(!l.error.empty(), r.stops) << r.name;
  }
  EXPECT_EQ(Lay({Cmd('X', "1x")}).error, MalformedIntegerMessage("1x"));
}

TEST_F(LayoutFixture, BackgroundColour) {
  EXPECT_FALSE(Lay({"a"}).background.has_value());
  MarkupLayout l = Lay({Cmd('R', "Y") + Cmd('R', "nic")});
  ASSERT_TRUE(l.background.has_value());
  EXPECT_EQ(*l.background, 0x00FFFFu);
}

}  // namespace

// A long value costs what its lines cost: the measuring never goes over the whole rest of the run
// for each output line. Measured like the real font measurer, character by character.
TEST(MarkupLayoutWork, LongRunsMeasureAboutWhatTheyShow) {
  struct CountingMeasurer : FixedMeasurer {
    mutable std::size_t measured = 0;
    int textWidth(std::string_view text, const MarkupFont& f) const override {
      measured += text.size();
      return FixedMeasurer::textWidth(text, f);
    }
  };
  MarkupLayoutOptions o;
  o.width = 200;
  o.scrollBarWidth = 16;
  o.fontHeight = -12;
  std::string words;
  while (words.size() < 160'000) words += "slowo" + std::to_string(words.size() % 97) + " ";
  const std::string oneWord(160'000, 'x');
  for (const std::string& text : {words, oneWord}) {
    CountingMeasurer m;
    const MarkupLayout l = LayoutMarkup({text}, o, m);
    std::size_t shown = 0;
    for (const MarkupItem& it : l.items) shown += it.text.size();
    EXPECT_GE(shown + l.items.size(), text.size());  // nothing lost but the spaces at the cuts
    EXPECT_LT(m.measured, 40 * text.size()) << text.substr(0, 10);
  }
}
