#include "printer/card_format.h"

#include "platform/codepage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace printer;
using platform::literals::operator""_cp;

namespace {

TEST(CardFormat, CardStartsAndSectionHeaders) {
  struct Row {
    std::string line;
    bool card, central, section;
  };
  const std::vector<Row> rows = {
      {"[KARTA]", true, false, false},
      {"  [KARTA_CENTRALNA] ", true, true, false},
      {"x[KARTA_CENTRALNA]", true, false, false},  // a start, but an ordinary card
      {"[KARTA] [UKD]", true, false, true},
      {"<L>[HASLO]</X>", false, false, true},
      {"abc [INWENTARZ]", false, false, true},
      {"[FILIE]", false, false, true},
      {"[karta]", false, false, false},
      {"<A>[PARAGRAF</X>", false, false, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.line);
    EXPECT_EQ(Eok(r.line), r.card);
    EXPECT_EQ(IsCentralCardStart(r.line), r.central);
    EXPECT_EQ(Eos(r.line), r.section);
  }
}

TEST(CardFormat, CardsAreFoundInTextOrder) {
  const std::vector<std::string> text = {"", "[KARTA]", "a", "[KARTA_CENTRALNA]", "b", "[KARTA]"};
  EXPECT_EQ(CountCards(text), 3);
  EXPECT_EQ(CardStartLine(text, 1), 1);
  EXPECT_EQ(CardStartLine(text, 2), 3);
  EXPECT_EQ(CardStartLine(text, 3), 5);
  EXPECT_EQ(CardStartLine(text, 4), -1);
  EXPECT_EQ(CardStartLine(text, 0), -1);
}

TEST(CardFormat, WrapperAndBlanks) {
  EXPECT_EQ(StripWrapper("<A>Ala ma</X>"), "Ala ma");
  EXPECT_EQ(StripWrapper("<L>_</X>"), "_");
  EXPECT_EQ(StripWrapper("bez znacznika</X>"), "bez znacznika</X>");
  EXPECT_EQ(StripWrapper("<L>bez końca"_cp), "bez końca"_cp);  // no text is lost
  EXPECT_EQ(StripWrapper("<A>"), "");

  const std::vector<std::pair<std::string, std::string>> collapse = {
      {"  a   b  ", "a b"}, {"a__b", "a  b"}, {" _a_ ", " a "}, {"", ""}, {"   ", ""},
      {"AB___", "AB   "},
  };
  for (const auto& [in, out] : collapse) EXPECT_EQ(UsunZbedneSpacje(in), out) << in;
}

TEST(CardFormat, SplittingIntoPieces) {
  struct Row {
    std::string text, a, b, c, d;
    std::vector<std::string> pieces;
  };
  const std::vector<Row> rows = {
      {"Kowalski, Jan", ",", " ", "-", "", {"Kowalski,", " ", "Jan"}},
      {"Ala ma kota", " ", ",", "", "", {"Ala ", "ma ", "kota"}},
      {"bezseparatorow", " ", ",", "", "", {"bezseparatorow"}},
      {"", " ", ",", "", "", {}},
      {"a b", "", "", "", "", {"a b"}},
      // The protected token: the separator is looked for again behind it.
      {"a::b:c", ":", "+", " ", "::", {"a::b:", "c"}},
      {"a::b", ":", "+", " ", "::", {"a::", "b"}},
      {"a::::b", ":", "+", " ", "::", {"a::::", "b"}},
      {"x+a::b:c", "+", ":", " ", "::", {"x+", "a::b:", "c"}},
      {"94(438)::355 929", "+", ":", " ", "::", {"94(438)::", "355 ", "929"}},
      // Inventory: the estimate cuts at "- ", the layout at " - ".
      {"I - 12,I - 13", "- ", ",", " ", "", {"I ", "-", " ", "12,", "I ", "-", " ", "13"}},
      {"I - 12,I - 13", " - ", ",", " ", "", {"I ", "- ", "12,", "I ", "- ", "13"}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.text);
    EXPECT_EQ(DzielLinie(r.text, r.a, r.b, r.c, r.d), r.pieces);
  }
  EXPECT_EQ(SzukajNast("a::b:c", ":", "::", 2), 5u);
  EXPECT_EQ(SzukajNast("a::b", ":", "::", 2), 3u);
}

TEST(CardFormat, GenLineWrapsEveryText) {
  std::vector<TLiniaKarty> out;
  GenLine(out, "tekst", 15, 31, 'P', true, 1.0);
  GenLine(out, "tekst", 15, 31, 'H', true, 1.5);
  GenLine(out, "_", 0, 0, 'P', false, 1.0);
  GenLine(out, "_", 0, 0, 'P', true, 1.0);
  GenLine(out, "<1999> rok", 0, 0, 'P', false, 1.0);
  GenLine(out, std::string(300, 'x'), 0, 0, 'P', false, 1.0);
  ASSERT_EQ(out.size(), 6u);
  EXPECT_EQ(out[0], (TLiniaKarty{"<A>tekst</X>", 'P', 15, 31}));
  EXPECT_EQ(out[1], (TLiniaKarty{"<L>tekst</X>", 'H', 10, 21}));  // 31 / 1.5 = 20.67
  EXPECT_EQ(out[2].text, "<L>  </X>");
  EXPECT_EQ(out[3].text, "<A>  </X>");
  EXPECT_EQ(out[4].text, "<L><1999> rok</X>");
  EXPECT_EQ(out[5].text.size(), kCardLineMax);
  EXPECT_TRUE(out[5].text.ends_with("x</X>"));
}

}  // namespace
