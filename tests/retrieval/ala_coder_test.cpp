#include "retrieval/ala_coder.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>

#include "platform/codepage.h"
#include "retrieval/ber_test_support.h"

using namespace platform::literals;
using retrieval::ala_to_win;
using retrieval::win_to_ala;
using zuva_test::hex;
using zuva_test::toHex;

namespace {

// One row per character: ANSEL bytes in, the character of the Windows code page out.
struct Row {
  const char* ansel;
  const char* utf8;
};

const Row kPolish[] = {
    {"F1 61", "ą"}, {"E2 63", "ć"}, {"F1 65", "ę"}, {"B1", "ł"},    {"E2 6E", "ń"},
    {"E2 6F", "ó"}, {"E2 73", "ś"}, {"E2 7A", "ź"}, {"E7 7A", "ż"}, {"F1 41", "Ą"},
    {"E2 43", "Ć"}, {"F1 45", "Ę"}, {"A1", "Ł"},    {"E2 4E", "Ń"}, {"E2 4F", "Ó"},
    {"E2 53", "Ś"}, {"E2 5A", "Ź"}, {"E7 5A", "Ż"},
};

TEST(AlaWin, PolishLetters) {
  for (const Row& r : kPolish)
    EXPECT_EQ(ala_to_win().Convert(hex(r.ansel)), platform::utf8ToCp1250(r.utf8)) << r.ansel;
}

TEST(AlaWin, OtherLettersOfTheTable) {
  const Row rows[] = {
      {"E2 65", "é"}, {"E2 61", "á"}, {"E8 75", "ü"}, {"E8 6F", "ö"}, {"E8 41", "Ä"},
      {"F0 63", "ç"}, {"E9 63", "č"}, {"E9 7A", "ž"}, {"E9 72", "ř"}, {"E3 61", "â"},
      {"EE 6F", "ő"}, {"E2 79", "ý"}, {"E6 61", "ă"}, {"F7 73", "ş"}, {"E9 74", "ť"},
      {"EA 75", "ů"}, {"E8 65", "ë"}, {"E9 4C", "Ľ"}, {"E9 5A", "Ž"}, {"E2 52", "Ŕ"},
  };
  for (const Row& r : rows)
    EXPECT_EQ(ala_to_win().Convert(hex(r.ansel)), platform::utf8ToCp1250(r.utf8)) << r.ansel;
}

TEST(AlaWin, UnmatchedAndCutOffBytes) {
  const session::converter cp852(5);
  // E9 53 is no sequence: E9 is kept (as a code-page-852 byte) and S follows.
  EXPECT_EQ(ala_to_win().Convert(hex("E9 53")), cp852.Convert(hex("E9")) + "S");
  // E4 begins no sequence: it is kept and read as a code-page-852 byte (ń).
  EXPECT_EQ(ala_to_win().Convert(hex("E4")), "ń"_cp);
  // An escape cut off at the end of the text is kept as it is, never read past.
  EXPECT_EQ(ala_to_win().Convert(hex("4B 6F 74 E2")), "Kot" + cp852.Convert(hex("E2")));
  EXPECT_EQ(ala_to_win().Convert(hex("E2 E2 61")), cp852.Convert(hex("E2")) + "á"_cp);
  // Sequences longer than two bytes never match when reading.
  EXPECT_EQ(ala_to_win().Convert(hex("1B 67 62")), "\x1Bgb");
  // Plain text passes unchanged.
  EXPECT_EQ(ala_to_win().Convert("Ala ma kota 0123 ^a"), "Ala ma kota 0123 ^a");
  EXPECT_EQ(ala_to_win().Convert(""), "");
  // Where two codes share a sequence, the lower code wins.
  EXPECT_EQ(ala_to_win().Convert(hex("B3")), cp852.Convert(hex("B3")));
}

// The reading rule taken one byte at a time: at each byte the first code (in code order) whose
// one-byte sequence is that byte or whose two-byte sequence starts there, else the byte itself.
std::string readOneByOne(std::string_view in) {
  const session::converter cp852(5);
  std::string out;
  for (std::size_t i = 0; i < in.size();) {
    int code = -1, taken = 1;
    for (int c = 0x80; c <= 0xFD && code < 0; ++c) {
      const std::string_view s = retrieval::AlaSequence((unsigned char)c);
      if (s.size() == 1 && s[0] == in[i]) code = c;
      else if (s.size() == 2 && i + 1 < in.size() && in.substr(i, 2) == s) code = c, taken = 2;
    }
    out += cp852.Convert(std::string(1, code < 0 ? in[i] : char(code)));
    i += std::size_t(taken);
  }
  return out;
}

TEST(AlaWin, AnyMixOfBytesReadsAsOneByOne) {
  // Letters, sequence starts, bytes that begin nothing, delimiters and escapes, in every position
  // against the eight-byte words (a start as a word's last byte, its second byte in the next
  // word, a start as the text's last byte) and in texts of every length up to three words.
  const char alphabet[] = "aAe Z\x1F\x1B\xE2\xE7\xF1\xB1\xA1\xE9\xE4\x80\xFF";
  std::mt19937 rng(30);
  for (std::size_t length = 0; length <= 26; ++length)
    for (int round = 0; round < 60; ++round) {
      std::string text;
      for (std::size_t k = 0; k < length; ++k)
        text.push_back(alphabet[std::uniform_int_distribution<std::size_t>(0, sizeof alphabet - 2)(rng)]);
      ASSERT_EQ(toHex(ala_to_win().Convert(text)), toHex(readOneByOne(text))) << toHex(text);
    }
  for (const char* ansel : {"61 61 61 61 61 61 61 E2 65 61 61 61 61 61 61 61 61",
                            "61 61 61 61 61 61 61 61 E2", "E2 61 61 61 61 61 61 61 61 61",
                            "61 61 61 61 61 61 61 E2 E2 61 61 61 61 61 61 61 61 61"})
    EXPECT_EQ(toHex(ala_to_win().Convert(hex(ansel))), toHex(readOneByOne(hex(ansel)))) << ansel;
}

TEST(WinAla, PolishLettersAndRoundTrip) {
  for (const Row& r : kPolish) {
    const std::string text = platform::utf8ToCp1250(r.utf8);
    EXPECT_EQ(toHex(win_to_ala().Convert(text)), r.ansel) << r.utf8;
    EXPECT_EQ(ala_to_win().Convert(win_to_ala().Convert(text)), text) << r.utf8;
  }
  const std::string sentence = "Zażółć gęślą jaźń, ŻÓŁW"_cp;
  EXPECT_EQ(ala_to_win().Convert(win_to_ala().Convert(sentence)), sentence);
}

TEST(WinAla, LongSequencesAndCharactersWithoutOne) {
  EXPECT_EQ(toHex(win_to_ala().Convert("ß"_cp)), "1B 67 62");
  EXPECT_EQ(toHex(win_to_ala().Convert("Š"_cp)), "E6 1B 73 53");
  EXPECT_EQ(toHex(win_to_ala().Convert("é"_cp)), "E2 65");
  // A character whose code-page-852 code has no sequence stays that code.
  EXPECT_EQ(win_to_ala().Convert("§"_cp), session::converter(8).Convert("§"_cp));
  EXPECT_EQ(win_to_ala().Convert("abc ^a 123"), "abc ^a 123");
}

}  // namespace
