/*
 * Checks two converters from wyszuk, each returned as one shared object. win_to_bn turns each
 * Windows-1250 Polish letter into a braced numeric code, followed by its base letter except for Ł
 * and ł, and copies every other byte. bn_to_win decodes ISO 6937 diacritic pairs and a few single
 * bytes into Windows-1250 letters. Row tables drive most tests, and glibc's iconv is the outside
 * reference for rows flagged trueLetter. Pairs and bytes outside the tables must come out braced,
 * and a mark that ends the text must pair with a blank without reading past its view.
 */
#include "wyszuk/bn_coder.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "platform/codepage.h"

using namespace platform::literals;

namespace {

// Cuts each int to a char, so table rows can hold bytes above 0x7F and 0x00; for example {0xC2,
// 'o'} gives two bytes.
std::string bytes(std::initializer_list<int> list) {
  std::string s;
  for (int b : list) s.push_back(char(b));
  return s;
}

// Writes each byte as two uppercase hex digits and a space for failure messages: "\xC2o" gives "C2
// 6F ". The 4-byte buffer holds both digits, the space and the terminator.
std::string hex(std::string_view s) {
  std::string h;
  char buf[4];
  for (unsigned char c : s) {
    snprintf(buf, sizeof buf, "%02X ", c);
    h += buf;
  }
  return h;
}

// What glibc makes of ISO 6937 bytes, as Windows-1250 text; nothing when it refuses them.
std::optional<std::string> iconvIso6937(const std::string& in) {
  // Converts to UTF-8 first and then to Windows-1250 through utf8ToCp1250, so the result compares
  // directly with the decoder's output. If iconv_open fails, the result is nullopt, which the
  // iconv test reports as glibc lacking ISO_6937.
  iconv_t cd = iconv_open("UTF-8", "ISO_6937");
  if (cd == iconv_t(-1)) return std::nullopt;
  // iconv needs a non-const input pointer, so the bytes are copied first.
  std::string src = in;
  char out[32];
  char *ip = src.data(), *op = out;
  size_t il = src.size(), ol = sizeof out;
  // Success needs both no error return and every input byte consumed (il == 0); anything else
  // gives nullopt.
  const bool ok = iconv(cd, &ip, &il, &op, &ol) != size_t(-1) && il == 0;
  iconv_close(cd);
  if (!ok) return std::nullopt;
  return platform::utf8ToCp1250(std::string(out, op));
}

// ---- Windows text to BN ----

struct WinBnRow {
  const char* letter;  // UTF-8
  const char* bn;
};

// The same table also decides which bytes EveryOtherByteIsCopied skips, so a new row changes both
// tests.
const std::vector<WinBnRow> kWinBnRows = {
    {"Ś", "{834}S"}, {"ś", "{834}s"}, {"Ź", "{834}Z"}, {"ź", "{834}z"}, {"Ć", "{834}C"},
    {"ć", "{834}c"}, {"Ń", "{834}N"}, {"ń", "{834}n"}, {"Ó", "{834}O"}, {"ó", "{834}o"},
    {"Ą", "{846}A"}, {"ą", "{846}a"}, {"Ę", "{846}E"}, {"ę", "{846}e"}, {"Ż", "{839}Z"},
    {"ż", "{839}z"}, {"Ł", "{888}"},  {"ł", "{888}"},
};

TEST(WinBn, EachPolishLetterBecomesItsCode) {
  for (const auto& r : kWinBnRows) {
    const std::string win = platform::utf8ToCp1250(r.letter);
    // A letter that is not exactly one Windows-1250 byte would make the row meaningless, so it
    // stops the test.
    ASSERT_EQ(win.size(), 1u) << r.letter;
    EXPECT_EQ(wyszuk::win_to_bn().Convert(win), r.bn) << r.letter;
  }
}

TEST(WinBn, EveryOtherByteIsCopied) {
  std::set<unsigned char> mapped;
  // Collects the one byte of each mapped letter. Every other value of the 256, 0x00 included, must
  // pass through as itself.
  for (const auto& r : kWinBnRows) mapped.insert((unsigned char)platform::utf8ToCp1250(r.letter)[0]);
  for (int b = 0; b < 256; ++b) {
    if (mapped.count((unsigned char)b)) continue;
    const std::string one(1, char(b));
    EXPECT_EQ(wyszuk::win_to_bn().Convert(one), one) << std::hex << b;
  }
}

TEST(WinBn, Words) {
  const auto& c = wyszuk::win_to_bn();
  EXPECT_EQ(c.Convert("Łódź"_cp), "{888}{834}od{834}z");
  EXPECT_EQ(c.Convert("Gęślą jaźń"_cp), "G{846}e{834}sl{846}a ja{834}z{834}n");
  // Letters that are in Windows-1250 but not in the table are copied byte for byte.
  EXPECT_EQ(c.Convert("Žluťoučký"_cp), "Žluťoučký"_cp);  // not Polish: left alone
  EXPECT_EQ(c.Convert(""), "");
}

// ---- ISO 6937 to Windows text ----

struct IsoRow {
  std::string iso;
  const char* letter;  // UTF-8
  bool trueLetter;     // false: a deliberate stand-in where glibc gives the real character
};

// Rows whose iso is two bytes are the known pairs. EveryPairOutsideTheTableIsMarked builds its
// exclusion set from them, so adding a pair here changes what that test expects.
const std::vector<IsoRow> kIsoRows = {
    // grave: dropped, Windows-1250 has no È
    {bytes({0xC1, 'E'}), "E", false}, {bytes({0xC1, 'e'}), "e", false},
    // acute
    {bytes({0xC2, 'A'}), "Á", true}, {bytes({0xC2, 'C'}), "Ć", true},
    {bytes({0xC2, 'E'}), "É", true}, {bytes({0xC2, 'N'}), "Ń", true},
    {bytes({0xC2, 'O'}), "Ó", true}, {bytes({0xC2, 'S'}), "Ś", true},
    {bytes({0xC2, 'Z'}), "Ź", true}, {bytes({0xC2, 'a'}), "á", true},
    {bytes({0xC2, 'c'}), "ć", true}, {bytes({0xC2, 'e'}), "é", true},
    {bytes({0xC2, 'n'}), "ń", true}, {bytes({0xC2, 'o'}), "ó", true},
    {bytes({0xC2, 's'}), "ś", true}, {bytes({0xC2, 'z'}), "ź", true},
    // dot above
    {bytes({0xC7, 'Z'}), "Ż", true}, {bytes({0xC7, 'z'}), "ż", true},
    // diaeresis
    {bytes({0xC8, 'A'}), "Ä", true}, {bytes({0xC8, 'E'}), "Ë", true},
    {bytes({0xC8, 'O'}), "Ö", true}, {bytes({0xC8, 'U'}), "Ü", true},
    {bytes({0xC8, 'a'}), "ä", true}, {bytes({0xC8, 'e'}), "ë", true},
    {bytes({0xC8, 'o'}), "ö", true}, {bytes({0xC8, 'u'}), "ü", true},
    // ogonek
    {bytes({0xCE, 'A'}), "Ą", true}, {bytes({0xCE, 'E'}), "Ę", true},
    {bytes({0xCE, 'a'}), "ą", true}, {bytes({0xCE, 'e'}), "ę", true},
    // single bytes: curly quotes become the plain one, ø becomes o
    {bytes({0xAA}), "\"", false}, {bytes({0xBA}), "\"", false},
    {bytes({0xE8}), "Ł", true}, {bytes({0xF8}), "ł", true},
    {bytes({0xF9}), "o", false},
};

TEST(BnWin, EachKnownPairAndByteGivesItsLetter) {
  for (const auto& r : kIsoRows) {
    const std::string expected = platform::utf8ToCp1250(r.letter);
    ASSERT_EQ(expected.size(), 1u) << r.letter;
    EXPECT_EQ(wyszuk::bn_to_win().Convert(r.iso), expected) << hex(r.iso);
  }
}

TEST(BnWin, TrueLettersAgreeWithIconvAndStandInsDiffer) {
  for (const auto& r : kIsoRows) {
    const auto reference = iconvIso6937(r.iso);
    // A row iconv cannot convert fails outright, so these checks need a glibc that supports
    // ISO_6937.
    ASSERT_TRUE(reference.has_value()) << "glibc lacks ISO_6937 or refused " << hex(r.iso);
    const std::string ours = wyszuk::bn_to_win().Convert(r.iso);
    // Rows with trueLetter false must differ from iconv: for example 0xC1 'E' gives a plain E
    // here.
    if (r.trueLetter)
      EXPECT_EQ(ours, *reference) << hex(r.iso);
    else
      EXPECT_NE(ours, *reference) << hex(r.iso);
  }
}

TEST(BnWin, UnknownPairsAreMarkedWithTheDiacriticCode) {
  const auto& c = wyszuk::bn_to_win();
  // The expected text is "{#", the mark in decimal, the next byte as it stands, then "}": 0xC2
  // followed by 'Q' gives "{#194Q}".
  const std::vector<std::pair<std::string, std::string>> rows = {
      {bytes({0xC2, 0x51}), "{#194Q}"},
      {bytes({0xC1, 'a'}), "{#193a}"},
      {bytes({0xC7, 'A'}), "{#199A}"},
      {bytes({0xC8, 'i'}), "{#200i}"},
      {bytes({0xCE, 'I'}), "{#206I}"},   // an ogonek on a letter Polish does not use
      {bytes({0xC2, 'Y'}), "{#194Y}"},   // an acute the table does not know
      {bytes({0xC2, 0xC2, 'a'}), "{#194\xC2}a"},  // the next byte goes with the mark, whatever it is
      {bytes({0xC8, 0x00}), bytes({'{', '#', '2', '0', '0', 0x00, '}'})},
  };
  for (const auto& [in, out] : rows) EXPECT_EQ(c.Convert(in), out) << hex(in);
}

TEST(BnWin, EveryPairOutsideTheTableIsMarked) {
  std::set<std::string> known;
  for (const auto& r : kIsoRows)
    if (r.iso.size() == 2) known.insert(r.iso);
  // The five mark bytes with their decimal spellings. For each mark, all 256 following bytes that
  // are not in the table must give that marker.
  const std::vector<std::pair<int, const char*>> marks = {
      {0xC1, "193"}, {0xC2, "194"}, {0xC7, "199"}, {0xC8, "200"}, {0xCE, "206"}};
  for (const auto& [mark, code] : marks) {
    for (int next = 0; next < 256; ++next) {
      const std::string in = bytes({mark, next});
      if (known.count(in)) continue;
      EXPECT_EQ(wyszuk::bn_to_win().Convert(in), std::string("{#") + code + char(next) + "}")
          << hex(in);
    }
  }
}

TEST(BnWin, OtherHighBytesAreBracedAndLowBytesCopied) {
  const std::set<int> handled = {0xC1, 0xC2, 0xC7, 0xC8, 0xCE, 0xAA, 0xBA, 0xE8, 0xF8, 0xF9};
  for (int b = 0; b < 256; ++b) {
    if (handled.count(b)) continue;
    const std::string one(1, char(b));
    // Bytes below 0x80 are copied; any byte from 0x80 up, other than those handled, is braced
    // alone, so 0xA9 gives "{\xA9}".
    const std::string expected = b < 0x80 ? one : "{" + one + "}";
    EXPECT_EQ(wyszuk::bn_to_win().Convert(one), expected) << std::hex << b;
  }
  EXPECT_EQ(wyszuk::bn_to_win().Convert(bytes({0xA9})), "{\xA9}");
  // Diacritics the table does not take as marks stand alone; the letter after them is kept.
  EXPECT_EQ(wyszuk::bn_to_win().Convert(bytes({0xCF, 'c'})), "{\xCF}c");
}

TEST(BnWin, DiacriticEndingTheTextIsPairedWithABlank) {
  const std::vector<std::pair<int, std::string>> rows = {
      {0xC1, "{#193 }"}, {0xC2, "{#194 }"}, {0xC7, "{#199 }"}, {0xC8, "{#200 }"}, {0xCE, "{#206 }"}};
  for (const auto& [mark, out] : rows) {
    // The byte past the end is a letter that would pair: it must not be read.
    const std::string buffer = bytes({'x', mark, 'a'});
    // The view ends right after the mark, so the 'a' in the buffer must stay unread. The blank in
    // the expected marker shows the mark was paired with a space instead.
    EXPECT_EQ(wyszuk::bn_to_win().Convert(std::string_view(buffer.data(), 2)), "x" + out);
    // Here the mark is the only byte of its own string.
    EXPECT_EQ(wyszuk::bn_to_win().Convert(std::string(1, char(mark))), out);
  }
  // A text that is exactly one pair and the mark alone on a heap buffer of its own size.
  const std::string exact = bytes({0xC2, 'o', 0xCE});
  // 0xC2 'o' decodes to ó, then 0xCE, the last byte, is paired with the blank.
  EXPECT_EQ(wyszuk::bn_to_win().Convert(exact), "ó{#206 }"_cp);
}

TEST(BnWin, Words) {
  const auto& c = wyszuk::bn_to_win();
  EXPECT_EQ(c.Convert(bytes({0x4C, 0xC2, 0x6F, 0x64, 0xC2, 0x7A})), "Lódź"_cp);
  EXPECT_EQ(c.Convert(bytes({0xE8, 0xC2, 0x6F, 0x64, 0xC2, 0x7A})), "Łódź"_cp);
  EXPECT_EQ(c.Convert(bytes({'G', 0xCE, 'e', 0xC2, 's', 'l', 0xCE, 'a'})), "Gęślą"_cp);
  EXPECT_EQ(c.Convert(bytes({0xC8, 0x41})), "Ä"_cp);
  // A heading in capitals: every Polish capital decodes as its small letter does.
  EXPECT_EQ(c.Convert(bytes({0xC2, 'Z', 'R', 0xC2, 'O', 'D', 0xE8, 'O', ' ', 0xCE, 'A', 0xCE, 'E'})), "ŹRÓDŁO ĄĘ"_cp);
  // Both 0xAA and 0xBA become the plain double quote, and 0xC7 'z' gives ż.
  EXPECT_EQ(c.Convert(bytes({0xAA, 'Z', 'a', 0xC7, 'z', 'y', 'n', 0xBA})), "\"Zażyn\""_cp);
  EXPECT_EQ(c.Convert(""), "");
}

TEST(BothConverters, PlainAsciiPassesUnchanged) {
  std::string ascii;
  for (int b = 0; b < 0x80; ++b) ascii.push_back(char(b));
  EXPECT_EQ(wyszuk::win_to_bn().Convert(ascii), ascii);
  EXPECT_EQ(wyszuk::bn_to_win().Convert(ascii), ascii);
}

TEST(BothConverters, WorkThroughTheBaseAndKeepAnIdentityMap) {
  const session::converter& toBn = wyszuk::win_to_bn();
  const session::converter& toWin = wyszuk::bn_to_win();
  EXPECT_EQ(toBn.Convert("ż"_cp), "{839}z");
  EXPECT_EQ(toWin.Convert(bytes({0xC7, 'z'})), "ż"_cp);
  for (int b = 0; b < 256; ++b) {
    // map returns each byte unchanged, so the conversion is done only through Convert.
    EXPECT_EQ(toBn.map((unsigned char)b), b);
    EXPECT_EQ(toWin.map((unsigned char)b), b);
  }
  // Each accessor returns the same object on every call.
  EXPECT_EQ(&wyszuk::win_to_bn(), &wyszuk::win_to_bn());
  EXPECT_EQ(&wyszuk::bn_to_win(), &wyszuk::bn_to_win());
}

}  // namespace
