#include "printer/card_pages.h"

#include "printer/card_layout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace printer;

namespace {

std::string words(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += i ? " abcde" : "abcde";
  return s;
}

TEST(ZliczStrony, OnePagePerContinuationNoteOfAnOrdinaryCard) {
  const std::vector<std::string> foot = {"[UKD]", "<L>821.162.1</X>", "[FILIE]", "<L>F1</X>",
                                         "<L>F2</X>"};
  struct Row {
    std::string start;
    std::string description;
    std::string kinds;  // of the layout, to show which card the row is
    int counter;        // the layout's page counter
    int pages;
  };
  const std::vector<Row> rows = {
      {"[KARTA]", "<A>krótki</X>", "SHPU", 1, 1},
      {"[KARTA]", "<A>" + words(300) + "</X>",
       "SH" + std::string(12, 'P') + "CNYO" + std::string(11, 'P') + "CNYO" + std::string(7, 'P') + "U", 3, 3},
      // A central card's description runs on past the foot; its UDC line then continues the
      // page, yet preview and print cut the description and never break the card.
      {"[KARTA_CENTRALNA]", "<A>" + words(200) + "</X>", "SH" + std::string(20, 'P') + "CNYOUFF", 2, 1},
  };
  const CardSettings settings;
  const CardGeometry geo = MakeCardGeometry(settings, 96, 96, false);
  const FixedCardMeasurer measurer;
  for (const Row& row : rows) {
    std::vector<std::string> text = {row.start,  "[SYGNATURY]", "<L>II-1000</X>", "[HASLO]",
                                     "<L>Nowak</X>", "[PARAGRAF]",  row.description};
    text.insert(text.end(), foot.begin(), foot.end());
    const CardLayoutResult r = LayOutCard(text, 1, settings, geo, measurer, [](const std::string&) {});
    std::string kinds;
    for (const TLiniaKarty& l : r.lines) kinds += l.kind;
    EXPECT_EQ(kinds, row.kinds);
    EXPECT_EQ(r.pages, row.counter);
    EXPECT_EQ(ZliczStrony(r.lines, r.central), row.pages) << row.kinds;
  }
  EXPECT_EQ(ZliczStrony({}, false), 1);
  EXPECT_EQ(ZliczStrony({}, true), 1);
}

}  // namespace
