// The card text correction without widgets: collecting a laid-out card, the memo, new paragraphs
// at the caret, and the corrected card text, which rebuilds the description only.
#include "printer/card_correction.h"

#include "platform/codepage.h"
#include "printer/card_layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>

#include <string>
#include <vector>

using namespace printer;
using platform::literals::operator""_cp;

namespace {

using Lines = std::vector<std::string>;

TEST(CardCorrection, CollectsFromTheBatchByKind) {
  std::vector<TLiniaKarty> laid;
  // Page 1: S H P P C, page 2: N Y O P U I F (batch 2 starts at the N line).
  const std::string kinds = "SHPPCNYOPUIF";
  for (std::size_t i = 0; i < kinds.size(); ++i)
    laid.push_back({"<L>" + std::string(1, kinds[i]) + std::to_string(i) + "</X>", kinds[i], 0, 0});
  const CardCorrection all = EdytujKarte(laid, 0);
  EXPECT_EQ(all.callNumbers, Lines{"<L>S0</X>"});
  EXPECT_EQ(all.heading, Lines{"<L>H1</X>"});
  EXPECT_EQ(all.description, (Lines{"<L>P2</X>", "<L>P3</X>", "<L>P8</X>"}));
  EXPECT_EQ(all.udc, Lines{"<L>U9</X>"});
  EXPECT_EQ(all.inventory, Lines{"<L>I10</X>"});
  EXPECT_EQ(all.branches, Lines{"<L>F11</X>"});
  EXPECT_TRUE(all.earlierDescription.empty());

  const CardCorrection later = EdytujKarte(laid, 5);
  EXPECT_TRUE(later.callNumbers.empty());  // Y and O lines are not collected
  EXPECT_TRUE(later.heading.empty());
  EXPECT_EQ(later.description, Lines{"<L>P8</X>"});
  EXPECT_EQ(later.earlierDescription, (Lines{"<L>P2</X>", "<L>P3</X>"}));
}

TEST(CardCorrection, MemoShowsParagraphStartsIndented) {
  EXPECT_EQ(MemoLines({"<A>Początek akapitu</X>"_cp, "<L>dalszy ciąg</X>"_cp, "<L>  </X>", "<A>x</X> reszta",
                       "<L>bez końca"_cp}),
            (Lines{"  Początek akapitu"_cp, "dalszy ciąg"_cp, "  ", "  x", "bez końca"_cp}));
}

TEST(CardCorrection, NewParagraphAtTheCaret) {
  struct Case {
    Lines memo;
    MemoCaret at;
    Lines after;
    MemoCaret caret;
  };
  const std::vector<Case> cases = {
      {{"ab", "cdef"}, {1, 0}, {"ab", "  cdef"}, {1, 2}},           // line start
      {{"ab", "cd ef", "g"}, {1, 2}, {"ab", "cd", "   ef", "g"}, {2, 2}},  // middle: split
      {{"ab", "cd"}, {1, 2}, {"ab", "cd", "  "}, {2, 2}},           // end: an empty paragraph
      {{}, {0, 0}, {"  "}, {0, 2}},                                  // an empty memo
  };
  for (const Case& c : cases) {
    Lines memo = c.memo;
    EXPECT_EQ(DodajAkapit(memo, c.at), c.caret);
    EXPECT_EQ(memo, c.after);
  }
}

TEST(CardCorrection, MemoLinesBecomeDescriptionLines) {
  struct Case {
    Lines memo, section;
  };
  const std::vector<Case> cases = {
      {{""}, {"[PARAGRAF]", "<A>_</X>"}},
      {{"   "}, {"[PARAGRAF]", "<A>_</X>"}},
      {{"  x "}, {"[PARAGRAF]", "<A>x</X>"}},
      {{" x"}, {"[PARAGRAF]", "<L>x</X>"}},  // one blank is not a paragraph start
      // A flush line continues the paragraph before it; every indented one has its own header.
      {{"  a", "b", "", "  c"},
       {"[PARAGRAF]", "<A>a</X>", "<L>b</X>", "[PARAGRAF]", "<A>_</X>", "[PARAGRAF]", "<A>c</X>"}},
      {{}, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(DescriptionSection(MemoToDescription(c.memo)), c.section);
}

// Corrections of laid-out cards. Fixed measures: the description is 6 px a character, so about
// sixty characters fill a line of the 400 px card.
class CardCorrectionLayout : public ::testing::Test {
 protected:
  CardCorrectionLayout() {
    geo.p = 4;
    geo.W = 400;
    geo.Ht = 200;
    geo.L = geo.R = geo.T = 10;
    geo.B = 0;
    geo.RS = 50;
  }
  CardLayoutResult lay(const Lines& text, int n = 1) {
    return LayOutCard(text, n, settings, geo, measurer, [this](const std::string& e) { errors.push_back(e); });
  }
  // The card corrected without an edit of its memo, from laid-out line first on.
  Lines unedited(const Lines& text, int n = 1, int first = 0) {
    const CardLayoutResult laid = lay(text, n);
    const CardCorrection c = EdytujKarte(laid.lines, first);
    return GenerujNowaKarta(text, n, c.earlierDescription, MemoLines(c.description));
  }
  // The laid-out lines as kind, place and text, the blanks around the text left out (the layout
  // leaves one behind a line's last word).
  static Lines shape(const CardLayoutResult& r) {
    Lines out;
    for (const TLiniaKarty& l : r.lines)
      out.push_back(std::string(1, l.kind) + " " + std::to_string(l.X) + " " + std::to_string(l.Y) +
                    " " + l.text.substr(0, 3) + TrimCard(StripWrapper(l.text)));
    return out;
  }
  static Lines ofKind(const CardLayoutResult& r, char kind) {
    Lines out;
    for (const TLiniaKarty& l : r.lines)
      if (l.kind == kind) out.push_back(l.text);
    return out;
  }

  CardSettings settings;
  CardGeometry geo;
  FixedCardMeasurer measurer;
  std::vector<std::string> errors;
};

const Lines kOrdinary = {
    "[KARTA]", "[SYGNATURY]", "<L>III  123</X>", "", "[HASLO]", "<L>Kowalski, Jan</X>",
    "[PARAGRAF]", "<A>Ala ma kota, a kot ma Alę, która go karmi codziennie rano i wieczorem.</X>"_cp,
    "<A>Uwaga.</X>", "[UKD]", "<L>821.162.1</X>", "[INWENTARZ]", "<L>I-17</X>"};

TEST_F(CardCorrectionLayout, UneditedCardComesBackLaidOutAlike) {
  const CardLayoutResult before = lay(kOrdinary);
  const Lines corrected = unedited(kOrdinary);
  EXPECT_EQ(corrected,
            (Lines{"[KARTA]", "[SYGNATURY]", "<L>III  123</X>", "", "[HASLO]", "<L>Kowalski, Jan</X>",
                   "[PARAGRAF]", "<A>Ala ma kota, a kot ma Alę, która go karmi codziennie rano i</X>"_cp,
                   "<L>wieczorem.</X>", "[PARAGRAF]", "<A>Uwaga.</X>", "[UKD]", "<L>821.162.1</X>",
                   "[INWENTARZ]", "<L>I-17</X>"}));
  EXPECT_EQ(shape(lay(corrected)), shape(before));
  EXPECT_TRUE(errors.empty());
}

TEST_F(CardCorrectionLayout, ParagraphSplitAndJoined) {
  const CardLayoutResult laid = lay(kOrdinary);
  CardCorrection c = EdytujKarte(laid.lines, 0);
  Lines memo = MemoLines(c.description);
  ASSERT_EQ(memo, (Lines{"  Ala ma kota, a kot ma Alę, która go karmi codziennie rano i "_cp, "wieczorem.",
                         "  Uwaga."}));
  DodajAkapit(memo, {0, 14});  // "  Ala ma kota," | " a kot ..."
  memo.back() = "Uwaga.";      // joined to the paragraph before
  const Lines corrected = GenerujNowaKarta(kOrdinary, 1, c.earlierDescription, memo);
  const Lines description(corrected.begin() + 6, corrected.begin() + 12);
  EXPECT_EQ(description, (Lines{"[PARAGRAF]", "<A>Ala ma kota,</X>", "[PARAGRAF]",
                                "<A>a kot ma Alę, która go karmi codziennie rano i</X>"_cp,
                                "<L>wieczorem.</X>", "<L>Uwaga.</X>"}));
  const Lines p = ofKind(lay(corrected), 'P');
  EXPECT_EQ(p, (Lines{"<A>Ala ma kota,</X>", "<A>a kot ma Alę, która go karmi codziennie rano i</X>"_cp,
                      "<L>wieczorem.</X>", "<L>Uwaga.</X>"}));
}

// Unedited corrections give the card text back: what the layout did not lay out (a section
// switched off, one not printed for the card's kind, a call number too large) is still there.
TEST_F(CardCorrectionLayout, WhatTheLayoutLeftOutStays) {
  struct Case {
    const char* what;
    Lines text;
    std::function<void(CardSettings&)> set;
    bool messages;
  };
  const Lines central = {"[KARTA_CENTRALNA]", "[SYGNATURY]", "<L>II-1</X>", "[HASLO]", "<L>Hasło</X>"_cp,
                         "[PARAGRAF]", "<A>Opis.</X>", "[UKD]", "<L>821</X>", "[INWENTARZ]", "<L>I-1</X>",
                         "[FILIE]", "<L>G</X>", "<L>C</X>"};
  const Lines ordinary = {"[KARTA]", "[SYGNATURY]", "<L>II-1</X>", "[HASLO]", "<L>Hasło</X>"_cp,
                          "[PARAGRAF]", "<A>Opis.</X>", "[UKD]", "<L>821</X>", "[INWENTARZ]", "<L>I-1</X>",
                          "[FILIE]", "<L>G</X>"};
  const std::vector<Case> cases = {
      {"central card", central, {}, false},
      {"ordinary card", ordinary, {}, false},
      {"sections switched off", ordinary,
       [](CardSettings& s) { s.printHeading = s.printCallNumbers = s.printUdc = s.printInventory = false; },
       false},
      {"call number too large", ordinary, [](CardSettings& s) { s.callNumberFont.size = 400; }, true},
      {"description opening flush", {"[KARTA]", "[HASLO]", "<L>Hasło</X>"_cp, "[PARAGRAF]", "<L>Opis.</X>",
                                      "[PARAGRAF]", "<A>Dalej.</X>"}, {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    settings = CardSettings{};
    if (c.set) c.set(settings);
    errors.clear();
    EXPECT_EQ(unedited(c.text), c.text);
    EXPECT_EQ(!errors.empty(), c.messages);
  }
}

TEST_F(CardCorrectionLayout, DescriptionTakesTheFirstDescriptionSectionsPlace) {
  struct Case {
    Lines text, memo, corrected;
  };
  const std::vector<Case> cases = {
      // The other description sections go.
      {{"[KARTA]", "[PARAGRAF]", "<A>a</X>", "", "[UKD]", "<L>1</X>", "[PARAGRAF]", "<A>b</X>"},
       {"  a", "  b"},
       {"[KARTA]", "[PARAGRAF]", "<A>a</X>", "[PARAGRAF]", "<A>b</X>", "[UKD]", "<L>1</X>"}},
      // None: before the first UDC, inventory or branch section, else at the card's end.
      {{"[KARTA]", "[HASLO]", "<L>H</X>", "[INWENTARZ]", "<L>I-1</X>", "[UKD]", "<L>1</X>"},
       {"x"},
       {"[KARTA]", "[HASLO]", "<L>H</X>", "[PARAGRAF]", "<L>x</X>", "[INWENTARZ]", "<L>I-1</X>", "[UKD]",
        "<L>1</X>"}},
      {{"[KARTA]", "[HASLO]", "<L>H</X>", "[KARTA]", "[PARAGRAF]", "<A>b</X>"},
       {"  x"},
       {"[KARTA]", "[HASLO]", "<L>H</X>", "[PARAGRAF]", "<A>x</X>", "[KARTA]", "[PARAGRAF]", "<A>b</X>"}},
      // Lines before the first card and lines before the card's first section stay.
      {{"Karty katalogowe", "", "[KARTA]", "uwaga", "[PARAGRAF]", "<A>a</X>"},
       {"b"},
       {"Karty katalogowe", "", "[KARTA]", "uwaga", "[PARAGRAF]", "<L>b</X>"}},
      // A typed header is taken as it is.
      {{"[KARTA]", "[PARAGRAF]", "<A>a</X>"}, {"  a", "[UKD] 5"},
       {"[KARTA]", "[PARAGRAF]", "<A>a</X>", "<L>[UKD] 5</X>"}},
  };
  for (const Case& c : cases) EXPECT_EQ(GenerujNowaKarta(c.text, 1, {}, c.memo), c.corrected);
}

TEST_F(CardCorrectionLayout, OnlyTheCardShownChanges) {
  Lines three;
  for (const char* h : {"<L>Pierwsza</X>", "<L>Druga</X>", "<L>Trzecia</X>"})
    three.insert(three.end(), {"[KARTA]", "[HASLO]", h, "[PARAGRAF]", "<A>Opis karty.</X>", "[UKD]", "<L>1</X>"});
  const CardLayoutResult laid = lay(three, 2);
  const CardCorrection c = EdytujKarte(laid.lines, 0);
  ASSERT_EQ(MemoLines(c.description), Lines{"  Opis karty."});
  Lines expected = three;
  expected[11] = "<A>Opis drugiej karty.</X>";
  EXPECT_EQ(GenerujNowaKarta(three, 2, c.earlierDescription, {"  Opis drugiej karty."}), expected);
  // A card that is not there: the text as it was.
  EXPECT_EQ(GenerujNowaKarta(three, 4, {}, {"x"}), three);
}

TEST_F(CardCorrectionLayout, SecondBatchKeepsWhatWasLaidOutBefore) {
  std::string words;
  for (int i = 0; i < 1500; ++i) words += i ? " abcde" : "abcde";
  const Lines text = {"[KARTA]", "[SYGNATURY]", "<L>II-1</X>", "[HASLO]", "<L>Hasło</X>"_cp, "[PARAGRAF]",
                      "<A>" + words + "</X>", "[UKD]", "<L>821</X>"};
  const CardLayoutResult laid = lay(text);
  ASSERT_GT(laid.pages, 11);
  // The second batch starts behind the tenth continuation note.
  int first = 0;
  for (int notes = 0; notes < 10; ++first) notes += laid.lines[std::size_t(first)].kind == 'C';
  const CardCorrection c = EdytujKarte(laid.lines, first);
  ASSERT_FALSE(c.earlierDescription.empty());
  ASSERT_FALSE(c.description.empty());
  const Lines corrected = GenerujNowaKarta(text, 1, c.earlierDescription, MemoLines(c.description));
  // Call numbers, heading and UDC as they were; the description laid out before the batch as it
  // was laid out, then the memo.
  EXPECT_EQ(Lines(corrected.begin(), corrected.begin() + 7),
            (Lines{"[KARTA]", "[SYGNATURY]", "<L>II-1</X>", "[HASLO]", "<L>Hasło</X>"_cp, "[PARAGRAF]",
                   c.earlierDescription.front()}));
  EXPECT_EQ(Lines(corrected.end() - 2, corrected.end()), (Lines{"[UKD]", "<L>821</X>"}));
  const Lines p(corrected.begin() + 6, corrected.end() - 2);
  EXPECT_EQ(p.size(), c.earlierDescription.size() + c.description.size());
  EXPECT_EQ(shape(lay(corrected)), shape(laid));
}

// "&Zakończ Edycję" with the memo as it came leaves the card text exactly as it was (the laid-out
// lines are not written back as paragraphs); a changed memo is written back.
TEST_F(CardCorrectionLayout, AnUnchangedCorrectionLeavesTheCardAsItWas) {
  Lines text = kOrdinary;
  text.insert(text.begin() + 8, "<L>dalszy ciąg akapitu, który trwa i trwa przez kilka wierszy karty.</X>"_cp);
  const CardCorrection c = EdytujKarte(lay(text).lines, 0);
  const Lines memo = MemoLines(c.description);
  ASSERT_GT(memo.size(), 3u);
  EXPECT_EQ(ZakonczEdycje(text, 1, c, memo), text);
  Lines changed = memo;
  changed.back() += " dopisek";
  EXPECT_NE(ZakonczEdycje(text, 1, c, changed), text);
}

// A card of many paragraphs, each laid out over several lines.
Lines ManyParagraphs(int count) {
  Lines text = {"[KARTA]", "[HASLO]", "<L>Kowalski, Jan</X>", "[PARAGRAF]"};
  for (int k = 0; k < count; ++k)
    text.push_back("<A>Akapit " + std::to_string(k) +
                   " ma tyle słów, że zajmuje na karcie kilka wierszy, a każdy z nich kończy się"_cp +
                   " w innym miejscu niż wiersz tekstu karty.</X>"_cp);
  text.push_back("<A>Uwaga.</X>");
  text.insert(text.end(), {"[UKD]", "<L>821</X>"});
  return text;
}

// "&Zakończ Edycję" reads back only the paragraphs the user changed: every other paragraph keeps
// its card text, so a changed word does not make each laid-out line a paragraph of its own.
TEST_F(CardCorrectionLayout, OnlyTheParagraphsChangedAreReadBack) {
  const Lines text = ManyParagraphs(6);
  const CardLayoutResult laid = lay(text);
  const CardCorrection c = EdytujKarte(laid.lines, 0);
  const Lines memo = MemoLines(c.description);
  // Where each paragraph starts in the memo.
  std::vector<std::size_t> starts;
  for (std::size_t i = 0; i < memo.size(); ++i)
    if (memo[i].starts_with("  ")) starts.push_back(i);
  ASSERT_EQ(starts.size(), 7u);
  ASSERT_GT(starts[3] - starts[2], 1u);
  const std::size_t p2 = 6;  // the third paragraph's line in the text

  auto without = [](Lines l, std::size_t at) { l.erase(l.begin() + std::ptrdiff_t(at)); return l; };
  auto with = [](Lines l, std::size_t at, Lines put) {
    l.insert(l.begin() + std::ptrdiff_t(at), put.begin(), put.end());
    return l;
  };
  Lines wordChanged = memo;
  wordChanged[starts[2] + 1].insert(0, "zmienione");
  Lines lineOfParagraphGone = without(memo, starts[2] + 1);
  Lines paragraphReplaced = memo;
  paragraphReplaced.erase(paragraphReplaced.begin() + std::ptrdiff_t(starts[2]),
                          paragraphReplaced.begin() + std::ptrdiff_t(starts[3]));
  paragraphReplaced.insert(paragraphReplaced.begin() + std::ptrdiff_t(starts[2]), {"  Inny akapit,", "dalej."});

  // Two paragraphs apart changed and one between removed: the paragraphs between keep their text.
  Lines scattered = memo;
  scattered[starts[5]] += "!";
  scattered.erase(scattered.begin() + std::ptrdiff_t(starts[3]), scattered.begin() + std::ptrdiff_t(starts[4]));
  scattered[starts[1]] += "!";
  const std::vector<std::size_t> starts2 = [&] {
    std::vector<std::size_t> s2;
    for (std::size_t i = 0; i < scattered.size(); ++i)
      if (scattered[i].starts_with("  ")) s2.push_back(i);
    return s2;
  }();
  Lines firstReplaced = memo;
  firstReplaced.erase(firstReplaced.begin(), firstReplaced.begin() + std::ptrdiff_t(starts[1]));
  firstReplaced.insert(firstReplaced.begin(), "  Początek."_cp);

  struct Case {
    const char* name;
    Lines memo;
    Lines corrected;
  };
  const Case cases[] = {
      {"unchanged", memo, text},
      {"paragraph added", with(memo, starts[2], {"  Nowy akapit."}), with(text, p2, {"[PARAGRAF]", "<A>Nowy akapit.</X>"})},
      {"one-line paragraph deleted", without(memo, starts[6]), without(text, p2 + 4)},
      {"empty line added", with(memo, starts[6], {""}), with(text, p2 + 4, {"[PARAGRAF]", "<A>_</X>"})},
      {"paragraph replaced", paragraphReplaced,
       with(without(text, p2), p2, {"[PARAGRAF]", "<A>Inny akapit,</X>", "<L>dalej.</X>"})},
      {"first paragraph replaced", firstReplaced, with(without(text, 4), 4, {"<A>Początek.</X>"_cp})},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    EXPECT_EQ(ZakonczEdycje(text, 1, c, k.memo), k.corrected);
  }
  {
    const Lines corrected = ZakonczEdycje(text, 1, c, scattered);
    // Paragraphs 0, 2 and 4 as they were, 1 and 5 read back, 3 gone, "Uwaga." as it was.
    const Lines read1 = MemoToDescription(Lines(scattered.begin() + std::ptrdiff_t(starts2[1]),
                                                scattered.begin() + std::ptrdiff_t(starts2[2])));
    const Lines read5 = MemoToDescription(Lines(scattered.begin() + std::ptrdiff_t(starts2[4]),
                                                scattered.begin() + std::ptrdiff_t(starts2[5])));
    Lines expected(text.begin(), text.begin() + 5);
    expected.push_back("[PARAGRAF]");
    expected.insert(expected.end(), read1.begin(), read1.end());
    expected.push_back(text[6]);
    expected.push_back(text[8]);
    expected.push_back("[PARAGRAF]");
    expected.insert(expected.end(), read5.begin(), read5.end());
    expected.insert(expected.end(), text.begin() + 10, text.end());
    EXPECT_EQ(corrected, expected);
  }

  // From a later batch (its first line in the middle of paragraph 2): the paragraphs laid out
  // before it are matched too, and a change in paragraph 4 reads back that one alone.
  {
    std::size_t first = 0;
    for (std::size_t seen = 0; first < laid.lines.size(); ++first)
      if (laid.lines[first].kind == 'P' && seen++ == starts[2] + 1) break;
    const CardCorrection later = EdytujKarte(laid.lines, int(first));
    Lines laterMemo = MemoLines(later.description);
    ASSERT_FALSE(laterMemo.front().starts_with("  "));
    EXPECT_EQ(ZakonczEdycje(text, 1, later, laterMemo), text);
    const std::size_t at = starts[4] - (starts[2] + 1);
    ASSERT_TRUE(laterMemo[at].starts_with("  "));
    laterMemo[at] += "!";
    const Lines corrected = ZakonczEdycje(text, 1, later, laterMemo);
    EXPECT_TRUE(std::equal(text.begin(), text.begin() + 8, corrected.begin()));
    EXPECT_TRUE(std::equal(text.begin() + 9, text.end(), corrected.end() - std::ptrdiff_t(text.size() - 9)));
    EXPECT_EQ(corrected[8], "[PARAGRAF]");
  }

  // A word changed or a line taken out of a paragraph: that paragraph alone is read back, the
  // lines before and after it stay as they were and the card keeps its pages.
  for (const Lines& changed : {wordChanged, lineOfParagraphGone}) {
    const Lines corrected = ZakonczEdycje(text, 1, c, changed);
    EXPECT_TRUE(std::equal(text.begin(), text.begin() + p2, corrected.begin()));
    EXPECT_TRUE(std::equal(text.begin() + p2 + 1, text.end(), corrected.end() - std::ptrdiff_t(text.size() - p2 - 1)));
    const Lines read(corrected.begin() + p2, corrected.end() - std::ptrdiff_t(text.size() - p2 - 1));
    EXPECT_EQ(read.front(), "[PARAGRAF]");
    EXPECT_EQ(read.size(), starts[3] - starts[2] + 1 - (changed == lineOfParagraphGone ? 1 : 0));
  }
}

// A card of thousands of paragraphs keeps its pages when a word of one is changed, and the
// correction is read back in time linear in the card.
TEST_F(CardCorrectionLayout, ABigCardKeepsItsPagesWhenOneWordChanges) {
  const Lines text = ManyParagraphs(3000);
  const CardLayoutResult laid = lay(text);
  const CardCorrection c = EdytujKarte(laid.lines, 0);
  Lines memo = MemoLines(c.description);
  const std::size_t at = memo.size() / 2 + 1;
  memo[at] += " dopisek";
  const auto t0 = std::chrono::steady_clock::now();
  const Lines corrected = ZakonczEdycje(text, 1, c, memo);
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(5));
  EXPECT_LE(corrected.size(), text.size() + 8);
  EXPECT_LE(lay(corrected).pages, laid.pages + 1);
}

}  // namespace
