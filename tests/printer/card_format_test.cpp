#include "printer/card_format.h"

#include "platform/codepage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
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

// The splitting as it was first written: every cut looks for the separators in the whole rest,
// and a separator at the protected token is looked for again behind it, token after token, to
// the end of the chain. Slow on long texts, but plain; the pieces must stay exactly these.
std::size_t referenceSearchBehind(std::string_view text, std::string_view a, std::string_view d,
                                  std::size_t tokenPos) {
  std::size_t behind = tokenPos - 1 + d.size();
  for (;;) {
    const std::string_view window = text.substr(std::min(behind, text.size()), 500);
    const std::size_t found = a.empty() ? std::string_view::npos : window.find(a);
    if (found == std::string_view::npos) return behind;
    const std::size_t at = behind + found;
    if (!text.substr(at).starts_with(d)) return at + 1;
    behind = at + d.size();
  }
}

std::vector<std::string> referencePieces(std::string_view text, std::string_view a, std::string_view b,
                                         std::string_view c, std::string_view d) {
  const auto pos = [](std::string_view in, std::string_view what) -> std::size_t {
    if (what.empty()) return 0;
    const std::size_t at = in.find(what);
    return at == std::string_view::npos ? 0 : at + 1;
  };
  std::vector<std::string> pieces;
  while (!text.empty()) {
    std::size_t pa = pos(text, a), pb = pos(text, b), pc = pos(text, c);
    const std::size_t pd = pos(text, d);
    if (pd > 0) {
      if (pa == pd) pa = referenceSearchBehind(text, a, d, pd);
      if (pb == pd) pb = referenceSearchBehind(text, b, d, pd);
      if (pc == pd) pc = 0;
    }
    std::size_t cut = 0;
    for (std::size_t p : {pa, pb, pc})
      if (p > 0 && (cut == 0 || p < cut)) cut = p;
    if (cut == 0 || cut > text.size()) cut = text.size();
    pieces.emplace_back(text.substr(0, cut));
    text.remove_prefix(cut);
  }
  return pieces;
}

// The pieces agree with the plain splitting over the separators the card sections use, on
// written texts (chains of tokens longer than the 500 characters looked at behind one, tokens
// with and without other separators between them) and on generated ones.
TEST(CardFormat, SplittingKeepsThePlainCuts) {
  struct Separators {
    std::string a, b, c, d;
  };
  const std::vector<Separators> separators = {
      {"+", ":", " ", "::"},  // UDC layout
      {":", "+", " ", "::"},  // UDC height estimate
      {":", ":", "", "::"},   // both separators at the token
      {":", "", "", "::"},    // nothing else cuts: the chain alone decides
      {"::", "+", " ", "::"},
      {" - ", ",", " ", ""},
      {"- ", ",", " ", ""},
      {",", " ", "-", ""},
  };
  std::vector<std::string> texts = {
      "", ":", "::", ":::", "::::", "a::b:c", "1::1 1::1 1::1", "1::1::1::1", "1::2+3:4 5::6",
      "+::+::+", ":: :: ::", "x" + std::string(498, 'y') + "::" + std::string(499, 'z') + ":w",
      "1::" + std::string(499, 'a') + ":b", "1::" + std::string(500, 'a') + ":b",
      "1::" + std::string(501, 'a') + "+b c", "I - 12,I - 13 - 14",
  };
  std::string chain, spaced, farApart;
  for (int i = 0; i < 400; ++i) chain += "1::";
  for (int i = 0; i < 400; ++i) spaced += "1::1 ";
  for (int i = 0; i < 20; ++i) farApart += "1::" + std::string(std::size_t(300 + 97 * i % 400), 'x') + " ";
  texts.insert(texts.end(), {chain, chain + ":2", spaced, spaced + "+", farApart, farApart + ":"});
  // Generated: runs of the separators' characters with letters between, now and then a long run.
  unsigned state = 12345;
  const auto next = [&state] { return state = state * 1103515245u + 12345u, (state >> 16) & 0x7fff; };
  const std::string alphabet = ":+ -,ab";
  for (int n = 0; n < 300; ++n) {
    std::string text;
    const unsigned length = next() % 160;
    for (unsigned k = 0; k < length; ++k) {
      if (next() % 40 == 0) text += std::string(next() % 600, 'q');
      text += alphabet[next() % alphabet.size()];
    }
    texts.push_back(text);
  }
  for (const Separators& s : separators)
    for (const std::string& text : texts) {
      SCOPED_TRACE("[" + s.a + "|" + s.b + "|" + s.c + "|" + s.d + "] " + text.substr(0, 80));
      ASSERT_EQ(DzielLinie(text, s.a, s.b, s.c, s.d), referencePieces(text, s.a, s.b, s.c, s.d));
    }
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
