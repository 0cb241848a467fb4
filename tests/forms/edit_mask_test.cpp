// The edit-mask engine: mask characters, literals, blanks, and the text form against the edit text.
#include <gtest/gtest.h>

#include "forms/edit_mask.h"
#include "platform/codepage.h"

using forms::EditMask;
using namespace platform::literals;

TEST(EditMask, ReadsTheThreeFields) {
  // A mask has up to three ';' fields: the positions, whether literals are saved (the default is
  // saved), and the blank character ('_' by default). A leading '!' sets reverse, and case marks,
  // '!' and escapes take no position.
  struct Row { const char* mask; std::size_t size; bool save; char blank; bool reverse; };
  for (const Row& r : std::vector<Row>{
           {"99.99.9999;0; ", 10, false, ' ', false},
           {"999", 3, true, '_', false},
           {"999;1", 3, true, '_', false},
           {"999;0", 3, false, '_', false},
           {"!999;1;*", 3, true, '*', true},
           {">LL<>ll", 4, true, '_', false},
           {"\\;9;0;_", 2, false, '_', false},  // an escaped ';' is a literal
           {"", 0, true, '_', false},
       }) {
    EditMask m(r.mask);
    EXPECT_EQ(m.size(), r.size) << r.mask;
    EXPECT_EQ(m.saveLiterals(), r.save) << r.mask;
    EXPECT_EQ(m.blank(), r.blank) << r.mask;
    EXPECT_EQ(m.reverse(), r.reverse) << r.mask;
  }
  EXPECT_TRUE(EditMask("").empty());
}

TEST(EditMask, EachMaskCharacterAcceptsItsClass) {
  struct Row { char maskChar; std::string accepted; std::string refused; bool required; };
  const std::string pl = "ąŻ"_cp;
  for (const Row& r : std::vector<Row>{
           {'L', "aZ" + pl, "1 -", true},
           {'l', "aZ " + pl, "1-", false},
           {'A', "aZ1" + pl, " -", true},
           {'a', "aZ1 ", "-+", false},
           {'C', "a1-+.", " ", true},
           {'c', "a1- ", "", false},
           {'0', "09", "a -", true},
           {'9', "09 ", "a-", false},
           {'#', "09+- ", "a.", false},
       }) {
    EditMask m(std::string(1, r.maskChar));
    // Uppercase mask characters mark required positions; each lowercase partner also accepts a
    // space.
    EXPECT_EQ(m.required(0), r.required) << r.maskChar;
    for (unsigned char c : r.accepted) EXPECT_TRUE(m.accepts(0, c)) << r.maskChar << " " << c;
    for (unsigned char c : r.refused) EXPECT_FALSE(m.accepts(0, c)) << r.maskChar << " " << c;
  }
  // Literals take no input.
  EditMask lit("\\9-:/_x");
  for (std::size_t i = 0; i < lit.size(); ++i) EXPECT_TRUE(lit.isLiteral(i));
  // An empty value shows each literal: '/' is shown as '.' and '_' as a space, and an escaped '9'
  // is shown as it is.
  EXPECT_EQ(lit.editText(""), "9-:. x");
}

TEST(EditMask, CaseMarksConvertWhatIsTyped) {
  // '>' turns what follows to uppercase, '<' to lowercase, and "<>" ends the conversion.
  EditMask m(">cc<cc<>cc");
  EditMask::State s;
  for (unsigned char c : "aBcDeF"_cp) m.type(s, c);
  EXPECT_EQ(s.text, "ABcdeF");
  EditMask pl(">c");
  EXPECT_EQ(pl.convert(0, "ą"_cp[0]), (unsigned char)"Ą"_cp[0]);
}

TEST(EditMask, ValueAndEditTextConvertBothWays) {
  struct Row { const char* mask; std::string value; std::string edit; std::string text; };
  for (const Row& r : std::vector<Row>{
           {"99.99.9999;0; ", "31022005", "31.02.2005", "31022005"},
           {"99.99.9999;0; ", "310", "31.0 .    ", "310     "},
           {"99.99.9999;0; ", "", "  .  .    ", "        "},
           {"99.99.9999;0; ", "3102200599", "31.02.2005", "31022005"},  // the rest is dropped
           {"99/99;1;_", "12.34", "12.34", "12.34"},
           {"99/99;1;_", "1", "1_.__", "1 .  "},
           {"99/99;1;_", "1 .3", "1_.3_", "1 .3 "},  // literals keep their places
           {"!999;0;_", "12", "_12", " 12"},
           {"!99-99;1;_", "2-34", "_2-34", " 2-34"},
           {"\\A99;0;_", "12", "A12", "12"},
           {"_99:99", "", " __:__", "   :  "},
           {"99999,99;0; ", "   1250", "   12,50", "   1250"},
           {"LL", "1x", "1x", "1x"},  // a stored value is shown as it is
       }) {
    EditMask m(r.mask);
    // The value fills the input positions in order, skipping literals, and a reversed mask aligns
    // it to the right. text() drops literals when they are not saved and turns blanks into spaces.
    EXPECT_EQ(m.editText(r.value), r.edit) << r.mask << " [" << r.value << "]";
    EXPECT_EQ(m.text(r.edit), r.text) << r.mask << " [" << r.edit << "]";
  }
}

TEST(EditMask, TypingFillsInputPositionsAndPassesLiterals) {
  EditMask m("99.99.9999;0; ");
  EditMask::State s{m.editText(""), 0};
  for (unsigned char c : std::string("3102")) EXPECT_TRUE(m.type(s, c));
  EXPECT_EQ(s.text, "31.02.    ");
  EXPECT_EQ(s.cursor, 6u);  // past the dot
  EXPECT_FALSE(m.type(s, 'x'));
  EXPECT_EQ(s.cursor, 6u);

  EditMask::State t{m.editText(""), 0};
  for (unsigned char c : std::string("1.2.2005")) m.type(t, c);  // a typed dot passes its literal
  // Traced: '1' fills 0; '.' at input position 1 is refused; '2' fills 1 and the cursor skips the
  // dot to 3; the next '.' is refused; then "2005" fills 3, 4, 6 and 7.
  EXPECT_EQ(t.text, "12.20.05  ");  // only where the cursor stands on it: these are refused

  EditMask::State u{m.editText(""), 0};
  m.type(u, '1');
  m.type(u, '.');  // not on a literal: refused
  EXPECT_EQ(u.text, "1 .  .    ");

  // Paste types from the cursor at 6, and what does not fit ("xyz") is dropped.
  m.paste(s, "2005xyz");
  EXPECT_EQ(s.text, "31.02.2005");
  EXPECT_FALSE(m.type(s, '1'));  // no room left

  s.cursor = 3;
  m.backspace(s);  // the dot is skipped: the digit before it empties
  EXPECT_EQ(s.text, "3 .02.2005");
  EXPECT_EQ(s.cursor, 1u);
  s.cursor = 2;
  m.erase(s);  // the next input position after the dot
  EXPECT_EQ(s.text, "3 . 2.2005");
  // Clearing a range blanks only its input positions, keeps the literals and leaves the cursor at
  // the range's start.
  m.clear(s, 4, 10);
  EXPECT_EQ(s.text, "3 .  .    ");
  EXPECT_EQ(s.cursor, 4u);
  EXPECT_EQ(m.text(s.text), "3       ");
}

TEST(EditMask, RequiredPositionsMakeTheTextComplete) {
  EditMask m("00-LL;1;_");
  // Complete means every required position holds a character; a mask of only optional positions is
  // complete even when blank.
  EXPECT_TRUE(m.complete("12-AB"));
  EXPECT_FALSE(m.complete("12-A_"));
  EXPECT_FALSE(m.complete(m.editText("")));
  EXPECT_TRUE(EditMask("99").complete("  "));
  EditMask::State s{m.editText(""), 0};
  EXPECT_FALSE(m.type(s, ' '));  // a required position takes no blank
}
