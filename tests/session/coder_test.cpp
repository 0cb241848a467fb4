/*
 * Checks the session converters: byte tables chosen by a numeric kind, the upper-casing and sort
 * converters for Polish letters, and the UTF-8 conversions to and from Windows-1250. Table tests
 * compare single bytes through map, the casing and sort tests go through Convert and Compare on
 * code-page literals, and the UTF-8 tests cover decomposed letters, cut characters and agreement
 * with iconv.
 */
#include "session/coder.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include "platform/codepage.h"

using namespace platform::literals;
using session::converter;

namespace {

// One input byte and the byte the table is expected to give for it.
struct ByteRow {
  unsigned char in, out;
};

std::string bytes(std::initializer_list<int> list) {
  std::string s;
  for (int b : list) s.push_back(char(b));
  return s;
}

TEST(Converter, Cp852ToWindowsTable) {
  // Bytes with no counterpart, as the box-drawing row shows, come back unchanged rather than as a
  // placeholder.
  const converter c(5);
  const std::vector<ByteRow> rows = {
      {0x41, 0x41}, {0xA5, 0xB9} /*ą*/, {0xA4, 0xA5} /*Ą*/, {0x88, 0xB3} /*ł*/,
      {0x9D, 0xA3} /*Ł*/, {0x86, 0xE6} /*ć*/, {0xE4, 0xF1} /*ń*/, {0xA2, 0xF3} /*ó*/,
      {0x98, 0x9C} /*ś*/, {0xAB, 0x9F} /*ź*/, {0xBE, 0xBF} /*ż*/, {0xBD, 0xAF} /*Ż*/,
      {0xA9, 0xEA} /*ę*/, {0xE0, 0xD3} /*Ó*/, {0x9B, 0x9B} /*kept*/, {0xAA, 0xAA},
      {0xD4, 0xD4},       {0xF5, 0xF5},       {0xFF, 0xFF},       {0xE2, 'O'},
      {0xB0, 0xDE},       {0xB1, 0x8D},       {0xB2, 0xA9},       {0xB3, 0x80},
      {0xB4, 0xA7},       {0xC4, 0xC4} /*box drawing: no counterpart*/,
  };
  for (auto r : rows) EXPECT_EQ(c.map(r.in), r.out) << std::hex << int(r.in);
}

TEST(Converter, WindowsToCp852TableUndoesTheMovedEntries) {
  const converter to852(8), from852(5);
  const std::vector<ByteRow> rows = {
      {0xB9, 0xA5}, {0xA5, 0xA4}, {0xB3, 0x88}, {0xA3, 0x9D}, {0xEA, 0xA9}, {0xF3, 0xA2},
      {0x9C, 0x98}, {0xBF, 0xBE}, {0xA0, 0xA0}, {0xA7, 0xB4}, {0xD7, 0xD7}, {0xFF, 0xFF},
      {0x80, 0xB3}, {0x8D, 0xB1}, {0xA9, 0xB2}, {0xDE, 0xB0}, {0x20, 0x20},
  };
  for (auto r : rows) EXPECT_EQ(to852.map(r.in), r.out) << std::hex << int(r.in);
  // Bytes that kind 8 sends to moved positions must come back through kind 5, so the two tables
  // invert each other there.
  for (int b : {0x80, 0x8D, 0xA7, 0xA9, 0xDE}) EXPECT_EQ(from852.map(to852.map(b)), b);
}

TEST(Converter, UpperCasing) {
  const converter& up = session::upper_converter();
  EXPECT_EQ(up.Convert("zażółć gęślą jaźń"_cp), "ZAŻÓŁĆ GĘŚLĄ JAŹŃ"_cp);
  EXPECT_EQ(up.Convert("ł ó ź ť ď š ľ ş"_cp), "Ł Ó Ź T D Š Ľ Ş"_cp);
  EXPECT_EQ(up.Convert("\xF7"), "\xF7");   // division sign stays
  EXPECT_EQ(up.Convert("1;[]"), "1;[]");
}

TEST(Converter, SortKeysOrderPolishLetters) {
  const converter& s = session::sort_converter();
  // Compare ignores case and returns -1, 0 or 1; a proper prefix sorts first.
  EXPECT_EQ(s.Compare("ABC", "abc"), 0);
  EXPECT_EQ(s.Compare("ab", "abc"), -1);
  EXPECT_EQ(s.Compare("abc", "ab"), 1);
  // A word starting with ą sorts after every word starting with a, however it continues, and
  // before b; ł likewise falls between l and m.
  for (const char* w : {"a", "azzz", "AZ", "aaa"}) {
    EXPECT_EQ(s.Compare("ąb"_cp, w), 1) << w;
  }
  EXPECT_EQ(s.Compare("ązz"_cp, "b"), -1);
  EXPECT_EQ(s.Compare("łaska"_cp, "lz"), 1);
  EXPECT_EQ(s.Compare("łaska"_cp, "m"), -1);
  // Ż sorts after ź, "^" shares a key with byte 1 and sorts before "!", and ś and Š compare equal.
  EXPECT_EQ(s.Compare("Żaba"_cp, "źrebię"_cp), 1);
  EXPECT_EQ(s.Compare("^", std::string(1, '\x01')), 0);
  EXPECT_EQ(s.Compare("^", "!"), -1);
  EXPECT_EQ(s.Compare("ś"_cp, "Š"_cp), 0);
}

TEST(Converter, KindAboveTenChangesNothing) {
  // Kind 11 must return every one of the 256 bytes unchanged.
  const converter c(11);
  std::string all;
  for (int b = 0; b < 256; ++b) all.push_back(char(b));
  EXPECT_EQ(c.Convert(all), all);
}

struct Utf8Row {
  std::string utf8, win;
};

TEST(Utf8, BothDirections) {
  const std::vector<Utf8Row> rows = {
      {bytes({0xC4, 0x85}), "\xB9"},                     // ą
      {bytes({0xE2, 0x82, 0xAC}), "\x80"},               // €
      {"abc", "abc"},
      {bytes({0xC5, 0x81, 0xC3, 0xB3, 0x64, 0xC5, 0xBA}), "\xA3\xF3" "d\x9F"},  // Łódź
  };
  // Each row is converted both ways, so the Windows bytes must turn back into exactly the
  // precomposed UTF-8 bytes given.
  for (const auto& r : rows) {
    EXPECT_EQ(session::utf_to_win().Convert(r.utf8), r.win);
    EXPECT_EQ(session::win_to_utf().Convert(r.win), r.utf8);
  }
}

// Letters written decomposed (base letter and combining mark) read as the precomposed letter;
// a mark with no Windows-1250 letter to compose into still gives "?".
TEST(Utf8, DecomposedLettersAreComposedFirst) {
  struct Row {
    std::string utf8, win;
  };
  const std::vector<Row> rows = {
      // Ło + U+0301, dz + U+0301: "Łódź"
      {bytes({0xC5, 0x81, 'o', 0xCC, 0x81, 'd', 'z', 0xCC, 0x81}), "\xA3\xF3" "d\x9F"},
      {bytes({'e', 0xCC, 0xA8, 'z', 0xCC, 0x87}), "\xEA\xBF"},  // ę ż (ogonek, dot above)
      {bytes({'S', 0xCC, 0x8C}), "\x8A"},                        // Š
      {bytes({'q', 0xCC, 0x81}), "q?"},                           // no q with acute anywhere
      {bytes({'e', 0xCC, 0x81, 0xC4}), "\xE9?"},                 // é, then a cut character
  };
  // Only the UTF-8 to Windows direction is checked, since converting back gives the precomposed
  // form, not the decomposed input.
  for (const Row& r : rows) EXPECT_EQ(session::utf_to_win().Convert(r.utf8), r.win) << r.utf8;
}

TEST(Utf8, UnconvertibleAndTruncatedInput) {
  const auto& u = session::utf_to_win();
  // Each unconvertible or cut character yields a single "?", and the text before it is kept.
  EXPECT_EQ(u.Convert(bytes({0xE2, 0x98, 0x83})), "?");           // snowman: no CP1250 byte
  EXPECT_EQ(u.Convert(bytes({'a', 0xC4})), "a?");                 // cut in a two-byte character
  EXPECT_EQ(u.Convert(bytes({'a', 0xE2, 0x82})), "a?");           // cut in a three-byte one
  EXPECT_EQ(u.Convert(bytes({0xE2})), "?");
}

TEST(Utf8, WindowsToUtf8AgreesWithIconvForEveryDefinedByte) {
  iconv_t cd = iconv_open("UTF-8", "CP1250");
  // Bytes below 0x20 are not compared, and a byte iconv cannot convert is skipped, so only bytes
  // the code page defines are checked.
  for (int b = 0x20; b < 256; ++b) {
    char in[1] = {char(b)}, out[8];
    char *ip = in, *op = out;
    size_t il = 1, ol = sizeof out;
    if (iconv(cd, &ip, &il, &op, &ol) == size_t(-1)) continue;
    // Eight output bytes suffice because one Windows-1250 character becomes at most three UTF-8
    // bytes.
    EXPECT_EQ(session::win_to_utf().Convert(std::string(1, char(b))), std::string(out, op))
        << std::hex << b;
  }
  iconv_close(cd);
}

}  // namespace
