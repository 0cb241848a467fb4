/*
 * Tests LayOutCard, which turns one card of marked-up text into laid-out lines, each with its
 * text, a one-letter kind and an X and Y. The fixture fixes a small geometry and uses the fixed
 * measurer, so every position can be worked out by hand. Errors reach a sink that the fixture
 * collects into a vector. Later tests cover MakeCardGeometry, the font lookups and the message box
 * the layout shows when it has no sink.
 */
#include "printer/card_layout.h"

#include "forms/capped_messages.h"
#include "platform/codepage.h"
#include "session/message_boxes.h"

#include <QFont>
#include <QImage>
#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace printer;
using platform::literals::operator""_cp;

namespace {

// With the default fonts: heading and call numbers 7 px a character and 18 high, description 6
// and 16, UDC and inventory 5 and 14, branch marks 4 and 12, the note 4 and 13 (33 characters).
class CardLayoutTest : public ::testing::Test {
 protected:
  // p 4, W 400, Ht 200, margins 10 and RS 50 give a text width of 380 (63 description characters)
  // and right-aligned call numbers at 400 − 10 − 50 = 340.
  CardLayoutTest() {
    geo.p = 4;
    geo.W = 400;
    geo.Ht = 200;
    geo.L = geo.R = geo.T = 10;
    geo.B = 0;
    geo.RS = 50;
  }
  // Each call keeps the fixture's settings, geometry and measurer, so a test changes settings
  // before calling; errors build up across calls unless they are cleared.
  CardLayoutResult lay(const std::vector<std::string>& text, int n = 1) {
    return LayOutCard(text, n, settings, geo, measurer,
                      [this](const std::string& e) { errors.push_back(e); });
  }
  static std::string kinds(const CardLayoutResult& r) {
    std::string k;
    for (const TLiniaKarty& l : r.lines) k += l.kind;
    return k;
  }
  static std::vector<TLiniaKarty> ofKind(const CardLayoutResult& r, char kind) {
    std::vector<TLiniaKarty> out;
    for (const TLiniaKarty& l : r.lines) {
      if (l.kind == kind) out.push_back(l);
    }
    return out;
  }
  // A description of `lines` lines: ten 6-character words fill one line.
  static std::string words(int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += i ? " abcde" : "abcde";
    return s;
  }

  CardSettings settings;
  CardGeometry geo;
  FixedCardMeasurer measurer;
  std::vector<std::string> errors;
};

// The blank line between sections adds no line, and the double space in the call number is
// collapsed to one.
const std::vector<std::string> kBasicCard = {
    "[KARTA]",       "[SYGNATURY]", "<L>III  123</X>", "",
    "[HASLO]",       "<L>Kowalski, Jan</X>", "[PARAGRAF]", "<A>Ala ma kota.</X>",
};

// X 340 for the call number is the edge it is right-aligned to, not where its text starts.
TEST_F(CardLayoutTest, OrdinaryCardPlacesCallNumbersHeadingAndDescription) {
  CardLayoutResult r = lay(kBasicCard);
  ASSERT_TRUE(r.found);
  EXPECT_FALSE(r.central);
  EXPECT_EQ(r.pages, 1);
  // Call numbers right-aligned at W - R - RS; their bottom (28 + 6) pushes the description down.
  const std::vector<TLiniaKarty> expected = {
      {"<L>III 123</X>", 'S', 340, 10},
      {"<L>Kowalski, Jan</X>", 'H', 12, 10},
      {"<A>Ala ma kota.</X>", 'P', 11, 34},
  };
  EXPECT_EQ(r.lines, expected);
  EXPECT_TRUE(errors.empty());
}

// 200 words make 20 description lines that need three pages: 8 on the first and 7 on the second,
// because the first holds its heading, and then 5.
TEST_F(CardLayoutTest, LongDescriptionContinuesOnNumberedPages) {
  std::vector<std::string> text = kBasicCard;
  text.back() = "<A>" + words(200) + "</X>";  // 20 lines
  CardLayoutResult r = lay(text);
  EXPECT_EQ(r.pages, 3);
  EXPECT_EQ(kinds(r), "SH" + std::string(8, 'P') + "CNYO" + std::string(7, 'P') + "CNYO" +
                          std::string(5, 'P'));
  const std::vector<TLiniaKarty> notes = ofKind(r, 'C');
  ASSERT_EQ(notes.size(), 2u);
  // X 134 is (400 − 33 × 4) / 2, so the 33-character note sits centred across the card.
  EXPECT_EQ(notes[0], (TLiniaKarty{"<L>(ciąg dalszy na następnej karcie)</X>"_cp, 'C', 134, 188}));
  const std::vector<TLiniaKarty> numbers = ofKind(r, 'N');
  ASSERT_EQ(numbers.size(), 2u);
  EXPECT_EQ(numbers[0], (TLiniaKarty{"<L>2.</X>", 'N', 10, 10}));
  EXPECT_EQ(numbers[1].text, "<L>3.</X>");
  // The page repeats the call numbers at the top and the heading below the page number.
  EXPECT_EQ(ofKind(r, 'Y')[0], (TLiniaKarty{"<L>III 123</X>", 'Y', 340, 10}));
  EXPECT_EQ(ofKind(r, 'O')[0], (TLiniaKarty{"<L>Kowalski, Jan</X>", 'O', 12, 28}));
  // Only the paragraph's first line is indented; the text goes on at y 48 on page 2.
  const std::vector<TLiniaKarty> p = ofKind(r, 'P');
  EXPECT_EQ(p[0].text.substr(0, 3), "<A>");
  EXPECT_EQ(p[1].text.substr(0, 3), "<L>");
  EXPECT_EQ(p[7].Y, 167);
  EXPECT_EQ(p[8].Y, 48);
  EXPECT_TRUE(errors.empty());
}

// With call numbers off no Y lines are made, and the repeated heading still sits at 28, below the
// page number.
TEST_F(CardLayoutTest, ContinuationWithCallNumbersOffRepeatsTheHeadingOnly) {
  settings.printCallNumbers = false;
  std::vector<std::string> text = kBasicCard;
  text.back() = "<A>" + words(100) + "</X>";
  CardLayoutResult r = lay(text);
  EXPECT_EQ(kinds(r), "H" + std::string(8, 'P') + "CNOPP");
  EXPECT_EQ(ofKind(r, 'O')[0].Y, 28);
}

// The error is raised once, on the first page; continuation pages drop the heading without a
// second message, so no O line appears either.
TEST_F(CardLayoutTest, OversizedHeadingIsReportedOnTheFirstPageOnly) {
  settings.headingFont.size = 150;  // 154 high: no room for a description line and the note
  const std::vector<std::string> text = {"[KARTA]", "[HASLO]", "<L>Nazwisko</X>", "[PARAGRAF]",
                                         "<A>" + words(100) + "</X>"};
  CardLayoutResult r = lay(text);
  EXPECT_EQ(r.pages, 2);
  EXPECT_TRUE(ofKind(r, 'H').empty());
  EXPECT_TRUE(ofKind(r, 'O').empty());
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0],
            "Hasła są zbyt duże - zmniejsz wielkość czcionki\r\n Hasło Nazwisko zostanie pominięte"_cp);
}

// 60 H's at 7 px come to 420 px, more than the 380 of text width, so that word is dropped and
// "Jan" alone is kept and repeated.
TEST_F(CardLayoutTest, TooWideHeadingWordIsNotReportedAgainOnContinuationPages) {
  const std::vector<std::string> text = {"[KARTA]", "[HASLO]", "<L>" + std::string(60, 'H') + " Jan</X>",
                                         "[PARAGRAF]", "<A>" + words(100) + "</X>"};
  CardLayoutResult r = lay(text);
  EXPECT_EQ(r.pages, 2);
  EXPECT_EQ(ofKind(r, 'O'), (std::vector<TLiniaKarty>{{"<L>Jan</X>", 'O', 12, 28}}));
  EXPECT_EQ(errors.size(), 1u);
}

// A call number too wide gives no error and keeps its right edge at 340; only one too tall for the
// card is dropped.
TEST_F(CardLayoutTest, CallNumbersTooTallOrTooWide) {
  const std::vector<std::string> wide = {"[KARTA]", "[SYGNATURY]", "<L>" + std::string(80, 'S') + "</X>"};
  CardLayoutResult r = lay(wide);
  ASSERT_EQ(r.lines.size(), 1u);
  EXPECT_EQ(r.lines[0].X, 340);  // placed anyway; it runs out to the left
  EXPECT_TRUE(errors.empty());

  settings.callNumberFont.size = 200;
  // At size 200 even "III" is too tall, so both lines are dropped with one message each.
  r = lay({"[KARTA]", "[SYGNATURY]", "<L>III</X>", "<L>" + std::string(1 << 20, 'S') + "</X>"});
  EXPECT_TRUE(r.lines.empty());
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_EQ(errors[0],
            "Sygnatury są zbyt duże - zmniejsz wielkość czcionki\r\n Sygnatura III zostanie pominięta"_cp);
  // A line of a megabyte is quoted by its beginning.
  EXPECT_EQ(errors[1], "Sygnatury są zbyt duże - zmniejsz wielkość czcionki\r\n Sygnatura "_cp + std::string(60, 'S') +
                           "… zostanie pominięta"_cp);
}

// The description moves below the call numbers only when a heading section is present;
// printHeading decides whether H lines are made, not where the description starts.
TEST_F(CardLayoutTest, DescriptionStartsBelowCallNumbersOnlyAfterAHeadingSection) {
  struct Row {
    std::vector<std::string> text;
    bool heading;
    int descriptionY;
  };
  const std::vector<Row> rows = {
      {{"[KARTA]", "[SYGNATURY]", "<L>III</X>", "[PARAGRAF]", "<A>opis</X>"}, true, 10},
      {{"[KARTA]", "[SYGNATURY]", "<L>III</X>", "[HASLO]", "<L>Nowak</X>", "[PARAGRAF]",
        "<A>opis</X>"}, false, 34},
      {{"[KARTA]", "[SYGNATURY]", "<L>III</X>", "[HASLO]", "<L>Nowak</X>", "[PARAGRAF]",
        "<A>opis</X>"}, true, 34},
  };
  for (const Row& row : rows) {
    settings.printHeading = row.heading;
    CardLayoutResult r = lay(row.text);
    ASSERT_EQ(ofKind(r, 'P').size(), 1u);
    EXPECT_EQ(ofKind(r, 'P')[0].Y, row.descriptionY);
    // text.size() > 5 picks out the rows that hold a [HASLO] section.
    EXPECT_EQ(ofKind(r, 'H').size(), row.heading && row.text.size() > 5 ? 1u : 0u);
  }
}

// 70 x's at 6 px are 420 px wide; the word is dropped, and the words around it end up on separate
// lines.
TEST_F(CardLayoutTest, TooWideWordIsReportedOnceAndTheLayoutGoesOn) {
  const std::string big(70, 'x');
  CardLayoutResult r = lay({"[KARTA]", "[PARAGRAF]", "<A>a " + big + " b</X>"});
  ASSERT_EQ(r.lines.size(), 2u);
  EXPECT_EQ(r.lines[0].text, "<A>a </X>");
  EXPECT_EQ(r.lines[1].text, "<L>b</X>");
  ASSERT_EQ(errors.size(), 1u);
  // The message quotes the piece's first 60 characters and "…".
  EXPECT_EQ(errors[0], "Tekst \""_cp + std::string(60, 'x') +
                           "…\" jest zbyt duży i zostanie pominięty \r\nZmniejsz wielkość czcionki"_cp);
}

// A first line with no opening mark is given "<A>"; a paragraph spread over several text lines is
// joined with single spaces, and its blank line adds nothing.
TEST_F(CardLayoutTest, ParagraphIndentsFollowTheirMarks) {
  const std::vector<std::string> text = {
      "[KARTA]", "[HASLO]", "<L>Kowalski</X>",
      "[PARAGRAF]", "bez znacznika</X>", "<L>dalej</X>", "<A>Ala ma", "", "kota</X>",
      "[PARAGRAF]", "<L>płasko</X>"_cp,
  };
  CardLayoutResult r = lay(text);
  std::vector<std::string> p;
  for (const TLiniaKarty& l : ofKind(r, 'P')) p.push_back(l.text);
  const std::vector<std::string> expected = {"<A>bez znacznika</X>", "<L>dalej</X>",
                                             "<A>Ala ma kota</X>", "<L>płasko</X>"_cp};
  EXPECT_EQ(p, expected);
}

// 59 a's and a space make 60 characters; adding "bb " would give 63, more than the 61 the first
// line holds, so "bb" starts the second line, where 63 characters fit exactly.
TEST_F(CardLayoutTest, IndentNarrowsTheFirstLineByTheHeadingsFirstTwoCharacters) {
  // Heading "Ko" is 14 px: the first line has 366 px (61 characters), the others 380 (63).
  const std::string line61 = std::string(59, 'a') + " ";
  const std::vector<std::string> text = {"[KARTA]", "[HASLO]", "<L>Ko</X>", "[PARAGRAF]",
                                         "<A>" + line61 + "bb " + line61 + "bb</X>"};
  CardLayoutResult r = lay(text);
  const std::vector<TLiniaKarty> p = ofKind(r, 'P');
  ASSERT_EQ(p.size(), 3u);
  EXPECT_EQ(p[0].text, "<A>" + line61 + "</X>");
  EXPECT_EQ(p[1].text, "<L>bb " + line61 + "</X>");
  EXPECT_EQ(p[2].text, "<L>bb</X>");
}

// Both foot blocks wait for the foot of the card instead of following the description.
TEST_F(CardLayoutTest, UdcAndInventoryArePushedToTheFoot) {
  const std::vector<std::string> foot = {"[UKD]", "<L>821.162.1</X>", "[INWENTARZ]",
                                         "<L>I-1234, I-5678</X>"};
  std::vector<std::string> text = {"[KARTA]", "[PARAGRAF]", "<A>opis</X>"};
  text.insert(text.end(), foot.begin(), foot.end());
  CardLayoutResult r = lay(text);
  // The UDC block ends where room for the inventory block (14 + 3) begins, above the note.
  EXPECT_EQ(ofKind(r, 'U'), (std::vector<TLiniaKarty>{{"<L>821.162.1</X>", 'U', 390, 155}}));
  EXPECT_EQ(ofKind(r, 'I'), (std::vector<TLiniaKarty>{{"<L>I-1234, I-5678</X>", 'I', 12, 171}}));
  EXPECT_EQ(r.pages, 1);

  // Without an inventory block, or with the inventory switched off, no room is kept for it.
  settings.printInventory = false;
  r = lay(text);
  EXPECT_EQ(ofKind(r, 'U')[0].Y, 172);
  EXPECT_TRUE(ofKind(r, 'I').empty());
}

// Eight one-word lines push the description down until the foot position is already passed.
TEST_F(CardLayoutTest, UdcAndInventoryStartAtTheCurrentYWhenRoomIsShort) {
  std::vector<std::string> text = {"[KARTA]", "[PARAGRAF]"};
  for (int i = 0; i < 8; ++i) text.push_back("<A>w</X>");  // the description ends at y 162
  text.insert(text.end(), {"[UKD]", "<L>821.162.1</X>", "[INWENTARZ]", "<L>I-1234, I-5678</X>"});
  CardLayoutResult r = lay(text);
  EXPECT_EQ(ofKind(r, 'U')[0].Y, 162);
  // The inventory line no longer fits above the note: it moves to a second page, to the foot.
  EXPECT_EQ(kinds(r), std::string(8, 'P') + "UCNI");
  EXPECT_EQ(ofKind(r, 'I')[0], (TLiniaKarty{"<L>I-1234, I-5678</X>", 'I', 12, 171}));
  EXPECT_EQ(r.pages, 2);
}

// The first three numbers with their separators come to 64 characters, or 320 px, and fit; the
// fourth would make 420 px, so the cut falls after the "+" and never inside "::".
TEST_F(CardLayoutTest, UdcNumbersAreNotCutInsideTheDoubleColon) {
  const std::string n1(20, '1'), n2(20, '2'), n3(20, '3'), n4(20, '4');
  CardLayoutResult r = lay({"[KARTA]", "[UKD]", "<L>" + n1 + "::" + n2 + ":" + n3 + "+" + n4 + "</X>"});
  std::vector<std::string> u;
  for (const TLiniaKarty& l : ofKind(r, 'U')) u.push_back(l.text);
  EXPECT_EQ(u, (std::vector<std::string>{"<L>" + n1 + "::" + n2 + ":" + n3 + "+</X>",
                                         "<L>" + n4 + "</X>"}));
}

// A central card keeps all 20 description lines on one page, skips the inventory section and lays
// out its branch marks.
TEST_F(CardLayoutTest, CentralCardHasBranchTableAndNoInventoryOrContinuation) {
  const std::vector<std::string> tail = {"[PARAGRAF]", "<A>" + words(200) + "</X>", "[INWENTARZ]",
                                         "<L>I-1</X>", "[FILIE]", "<L>F1</X>"};
  std::vector<std::string> central = {"[KARTA_CENTRALNA]"};
  central.insert(central.end(), tail.begin(), tail.end());
  CardLayoutResult r = lay(central);
  EXPECT_TRUE(r.central);
  EXPECT_EQ(kinds(r), std::string(20, 'P') + "F");
  EXPECT_EQ(r.pages, 1);

  // The start mark must open the line; with text before it the card is ordinary, so it gets three
  // pages and an inventory line and its branch section is skipped.
  std::vector<std::string> ordinary = {"x [KARTA_CENTRALNA]"};
  ordinary.insert(ordinary.end(), tail.begin(), tail.end());
  r = lay(ordinary);
  EXPECT_FALSE(r.central);
  EXPECT_TRUE(ofKind(r, 'F').empty());
  EXPECT_EQ(ofKind(r, 'I').size(), 1u);
  EXPECT_EQ(r.pages, 3);
}

// F lines carry their cell's column in X and its row in Y, both counted from 1.
TEST_F(CardLayoutTest, BranchTableFillsColumnsThenReportsOverflow) {
  struct Row {
    int columns, rows;
    std::vector<std::string> marks;
    std::vector<TLiniaKarty> laid;
    std::vector<std::string> errors;
  };
  // With four columns the cell is 380 / 4 = 95 px wide.
  const std::string full = "Tabela filii jest zbyt mała\r\n Część oznaczeń zostanie pominięta"_cp;
  const std::string wide(30, 'W');  // 120 px in a 95 px cell
  const std::vector<Row> rows = {
      {4, 1, {"<L>F1</X>", "<L>F2</X>", "", "<L>F3</X>", "<L>F4</X>"},
       {{"<L>F1</X>", 'F', 1, 1}, {"<L>F2</X>", 'F', 2, 1}, {"<L>F3</X>", 'F', 3, 1},
        {"<L>F4</X>", 'F', 4, 1}},
       {}},
      {4, 1, {"<L>F1</X>", "<L>F2</X>", "<L>F3</X>", "<L>F4</X>", "<L>F5</X>", "<L>F6</X>"},
       {{"<L>F1</X>", 'F', 1, 1}, {"<L>F2</X>", 'F', 2, 1}, {"<L>F3</X>", 'F', 3, 1},
        {"<L>F4</X>", 'F', 4, 1}},
       {full}},
      {2, 2, {"<L>A</X>", "<L>B</X>", "<L>C</X>"},
       {{"<L>A</X>", 'F', 1, 1}, {"<L>B</X>", 'F', 1, 2}, {"<L>C</X>", 'F', 2, 1}},
       {}},
      {4, 1, {"<L>  A  B </X>", "<L>" + wide + "</X>", "<L>C</X>"},
       {{"<L>A B   </X>", 'F', 1, 1}, {"<L>C</X>", 'F', 3, 1}},
       {"Oznaczenia filii są zbyt duże - zmniejsz wielkość czcionki\r\n Oznaczenie "_cp + wide +
        " zostanie pominięte"_cp}},
  };
  // The [KARTA] lines appended after the marks start another card, whose branch mark must never
  // show up in the results.
  for (const Row& row : rows) {
    settings.branchColumns = row.columns;
    settings.branchRows = row.rows;
    // Errors are cleared because the fixture vector would otherwise carry messages from earlier
    // rows.
    errors.clear();
    std::vector<std::string> text = {"[KARTA_CENTRALNA]", "[FILIE]"};
    text.insert(text.end(), row.marks.begin(), row.marks.end());
    text.push_back("[KARTA]");
    text.push_back("[FILIE]");
    text.push_back("<L>inna karta</X>");
    CardLayoutResult r = lay(text);
    EXPECT_EQ(r.lines, row.laid);
    EXPECT_EQ(errors, row.errors);
  }
}

// The row height is 6 mm at p 4, which is 24 px, shorter than the 34 px mark.
TEST_F(CardLayoutTest, BranchMarkTallerThanTheRowIsReported) {
  settings.branchFont.size = 30;  // 34 high, rows are 24
  CardLayoutResult r = lay({"[KARTA_CENTRALNA]", "[FILIE]", "<L>F1</X>"});
  EXPECT_TRUE(r.lines.empty());
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], "Oznaczenia filii są zbyt duże - zmniejsz wielkość czcionki\r\n Oznaczenie F1 zostanie pominięte"_cp);
}

TEST_F(CardLayoutTest, OnlyTheAskedCardIsLaidOut) {
  const std::vector<std::string> text = {
      "[KARTA]", "[PARAGRAF]", "<A>pierwsza</X>", "",
      "[KARTA]", "", "  ", "[PARAGRAF]", "<A>druga</X>", "[UKD]", "<L>82</X>",
      "[KARTA]",
  };
  CardLayoutResult r = lay(text, 2);
  ASSERT_TRUE(r.found);
  EXPECT_EQ(r.startLine, 4);
  EXPECT_EQ(kinds(r), "PU");
  EXPECT_EQ(ofKind(r, 'P')[0].text, "<A>druga</X>");
  EXPECT_TRUE(lay(text, 3).lines.empty());
  EXPECT_FALSE(lay(text, 4).found);
  EXPECT_FALSE(lay({}, 1).found);
}

// With call numbers off the description starts at T, 10, and the skipped sections produce no
// lines.
TEST_F(CardLayoutTest, SwitchedOffSectionsAreSkippedWhole) {
  settings.printUdc = false;
  settings.printInventory = false;
  settings.printCallNumbers = false;
  CardLayoutResult r = lay({"[KARTA]", "[SYGNATURY]", "<L>III</X>", "[UKD]", "<L>82</X>",
                            "[INWENTARZ]", "<L>I-1</X>", "[PARAGRAF]", "<A>opis</X>"});
  EXPECT_EQ(r.lines, (std::vector<TLiniaKarty>{{"<A>opis</X>", 'P', 11, 10}}));
}

// At 96 dpi p is 3.78 px a millimetre; for a printer at 600 dpi g is 600 / 96 = 6.25, and the last
// argument becomes the pen width.
TEST(CardGeometry, FromSettingsAndResolutions) {
  CardSettings s;
  CardGeometry screen = MakeCardGeometry(s, 96, 96, false);
  EXPECT_DOUBLE_EQ(screen.p, 3.78);
  EXPECT_EQ(screen.W, 416);   // 415.8
  EXPECT_EQ(screen.Ht, 284);  // 283.5, half to even
  EXPECT_EQ(screen.L, 11);
  EXPECT_EQ(screen.R, 11);
  EXPECT_EQ(screen.T, 11);
  EXPECT_EQ(screen.B, 0);
  EXPECT_EQ(screen.RS, 57);
  EXPECT_DOUBLE_EQ(screen.g, 1.0);
  EXPECT_DOUBLE_EQ(screen.f, 1.0);

  CardGeometry printer = MakeCardGeometry(s, 96, 600, true, 3);
  EXPECT_DOUBLE_EQ(printer.g, 6.25);
  EXPECT_NEAR(printer.f, 600 / (3.78 * 25.4), 1e-9);
  EXPECT_EQ(printer.penWidth, 3);
}

// The repeated kinds Y and O use the fonts of the call numbers and the heading; the note has a
// font of its own.
TEST(CardFonts, KindsAndQtFonts) {
  CardSettings s;
  EXPECT_EQ(CardFontOfKind('Y', s), s.callNumberFont);
  EXPECT_EQ(CardFontOfKind('O', s), s.headingFont);
  EXPECT_EQ(CardFontOfKind('C', s).name, "Arial");
  QFont q = CardQFont(s.udcFont);
  EXPECT_TRUE(q.bold());
  EXPECT_EQ(q.pointSize(), 10);

  // FontCardMeasurer measures with real Qt fonts on the canvas it is given, so only the order of
  // sizes is checked.
  QImage canvas(50, 50, QImage::Format_Mono);
  FontCardMeasurer m(&canvas);
  EXPECT_GT(m.textWidth("WW", s.paragraphFont), m.textWidth("W", s.paragraphFont));
  EXPECT_GT(m.textHeight("x", s.headingFont), m.textHeight("x", s.branchFont));
}

// A font so small that a line holds more than a laid-out line may carry: the text is split into
// lines of at most the cap, every word kept in its order; a word longer than the cap is split too.
TEST_F(CardLayoutTest, LinesLongerThanTheCapAreSplitNotCut) {
  // Size 1 makes the fixed measurer give widths small enough that width never ends a line, so the
  // cap alone does.
  settings.paragraphFont.size = 1;  // no width at all: only the cap ends a line
  std::string para, words;
  for (int w = 0; w < 600; ++w) para += "s" + std::to_string(w) + " ";
  const std::string longWord(600, 'w');
  CardLayoutResult r = lay({"[KARTA]", "[PARAGRAF]", "<A>" + para + longWord + "</X>"});
  std::string joined;
  for (const TLiniaKarty& l : ofKind(r, 'P')) {
    EXPECT_LE(l.text.size(), kCardLineMax);
    joined += StripWrapper(l.text);
  }
  // Joining the unwrapped lines gives back the whole text, so nothing was lost at the cuts.
  EXPECT_EQ(joined, para + longWord);
  EXPECT_GT(ofKind(r, 'P').size(), 10u);
  EXPECT_TRUE(errors.empty());
}

// Without a sink of its own the layout shows one box with all it left out, as text.
TEST(CardLayoutMessages, OneBoxPerLayoutShowingTextNotMarkup) {
  std::vector<std::string> boxes;
  // The hook replaces the real message box for its scope and records each text it is asked to
  // show.
  session::ScopedMessageBoxHook hook([&boxes](session::MessageKind, const std::string& text) {
    boxes.push_back(text);
    return session::ID_OK;
  });
  CardSettings settings;
  CardGeometry geo;
  geo.p = 4;
  // W 100 leaves 80 px, 13 description characters, so every 70-character word is dropped and only
  // "a" and "b" remain, on two lines.
  geo.W = 100;
  geo.Ht = 200;
  geo.L = geo.R = geo.T = 10;
  geo.RS = 50;
  FixedCardMeasurer measurer;
  const std::string big(70, 'x');
  const CardLayoutResult r =
      LayOutCard({"[KARTA]", "[PARAGRAF]", "<A>" + big + " a " + big + " b " + big + "</X>"}, 1, settings, geo, measurer);
  EXPECT_EQ(r.lines.size(), 2u);
  ASSERT_EQ(boxes.size(), 1u);
  const std::string one = "Tekst \""_cp + std::string(60, 'x') + "…\" jest zbyt duży i zostanie pominięty \r\nZmniejsz wielkość czcionki"_cp;
  // Three messages end up in one box, joined by newlines, instead of three boxes.
  EXPECT_EQ(boxes[0], one + "\n" + one + "\n" + one);
}

// A piece too wide for a line is dropped whole with one message that quotes its beginning, however
// long it is, and the words around it stay; a layout that drops many pieces shows one box with the
// first messages and the count of the rest.
TEST_F(CardLayoutTest, PiecesTooWideAreDroppedWholeInOneBoundedBox) {
  // The description 6 px a character: 63 to a line.
  std::string url = "http://example.org/";
  while (url.size() < 265) url += "aaaaaaaaaa/";
  // 265 characters plus 11 make a single 276-character piece with no space to cut at, 1656 px
  // against 380.
  url.resize(265);
  url += "koniec.html";
  ASSERT_EQ(url.size(), 276u);
  std::string thousand;
  for (int i = 0; i < 1000; ++i) thousand += std::string(70, char('a' + i % 26)) + " ";
  const std::string tooWide = "\" jest zbyt duży i zostanie pominięty \r\nZmniejsz wielkość czcionki"_cp;
  const auto message = [&](const std::string& piece) { return "Tekst \""_cp + piece.substr(0, 60) + "…"_cp + tooWide; };

  struct Row {
    std::string name, description;
    std::vector<std::string> lines;  // the laid-out description, unwrapped
    std::string box;  // all of it, or its beginning and end when it begins and ends with "*"
  };
  // A 4 MB word is quoted by its first 60 characters like any other piece, and a single box still
  // comes out.
  const std::vector<Row> rows = {
      {"a 276-character URL between two words", "przed " + url + " po", {"przed ", "po"}, message(url)},
      {"a word of 4 MB", "a " + std::string(4 << 20, 'w') + " b", {"a ", "b"}, message(std::string(60, 'w'))},
      {"1000 words too wide", "a " + thousand + "b", {"a ", "b"}, "*"},
  };
  for (const Row& row : rows) {
    std::vector<std::string> boxes;
    session::ScopedMessageBoxHook hook([&boxes](session::MessageKind, const std::string& text) {
      boxes.push_back(text);
      return session::ID_OK;
    });
    const CardLayoutResult r = LayOutCard({"[KARTA]", "[PARAGRAF]", "<A>" + row.description + "</X>"}, 1,
                                          settings, geo, measurer);
    std::vector<std::string> lines;
    for (const TLiniaKarty& l : r.lines) lines.push_back(StripWrapper(l.text));
    EXPECT_EQ(lines, row.lines) << row.name;
    ASSERT_EQ(boxes.size(), 1u) << row.name;
    if (row.box != "*") {
      EXPECT_EQ(boxes[0], row.box) << row.name;
      continue;
    }
    // The first messages, then how many more there were.
    std::string expected;
    // After kKept messages the box adds only the count of those left out, so its size stays
    // bounded however many pieces are dropped.
    const int kept = int(forms::CappedMessages::kKept);
    for (int i = 0; i < kept; ++i) expected += message(std::string(60, char('a' + i % 26))) + "\n";
    EXPECT_EQ(boxes[0], expected + "Dalszych komunikatów: "_cp + std::to_string(1000 - kept)) << row.name;
  }
}

}  // namespace
