/*
 * Checks the session's byte scrambler and login-text encoding against fixed expected outputs and
 * against properties: for every key byte the nonzero bytes must map one to one onto nonzero bytes
 * and back, while 0 stays 0.
 */
#include "session/bufor.h"
#include "session/users.h"

#include <gtest/gtest.h>

#include "platform/codepage.h"

using namespace session;
using platform::literals::operator""_cp;

namespace {

// Lower-case two-digit hex with one space between bytes, the form the expected wire strings are
// written in.
std::string hex(const std::string& s) {
  static const char* d = "0123456789abcdef";
  std::string out;
  for (unsigned char c : s) {
    if (!out.empty()) out += ' ';
    out += d[c >> 4];
    out += d[c & 15];
  }
  return out;
}

std::string bytes(std::initializer_list<int> list) {
  std::string s;
  for (int b : list) s += static_cast<char>(b);
  return s;
}

}  // namespace

TEST(Scrambler, EveryKeyByteMapsOneToOneAndBack) {
  for (int k = 0; k < 256; ++k) {
    bool seen[256] = {};
    // Byte 0 is left out because it must map to itself, checked after the loop; the other 255 must
    // land on distinct nonzero values.
    for (int b = 1; b < 256; ++b) {
      const unsigned char c = ScrambleByte(static_cast<unsigned char>(b), static_cast<unsigned char>(k));
      ASSERT_NE(c, 0) << "k=" << k << " b=" << b;
      ASSERT_FALSE(seen[c]) << "k=" << k << " b=" << b;
      seen[c] = true;
      ASSERT_EQ(UnscrambleByte(c, static_cast<unsigned char>(k)), b) << "k=" << k << " b=" << b;
    }
    EXPECT_EQ(ScrambleByte(0, static_cast<unsigned char>(k)), 0);
    EXPECT_EQ(UnscrambleByte(0, static_cast<unsigned char>(k)), 0);
  }
  // The byte whose naive inverse came out as 0.
  EXPECT_EQ(UnscrambleByte(0x01, 0xFF), 0xFF);
}

TEST(Scrambler, KnownUnits) {
  struct Row {
    std::string key, plain, wire;
  } rows[] = {
      {"XXab", "Hello", "aa c8 ce cf d1"},
      {"XXk7", "ZUVA3&wersja=2010.01.01",
       "c6 8d c2 79 9f 5e e3 9d de ab d6 99 a9 6a 9c 69 9c 66 9c 69 9a 68 9d"},
      {"XXk7", bytes({0x00, 0x01, 0x02, 0xff, 0x80}), "00 39 6e 38 ec"},
      {"XXa", "abc", "c3 c4 c5"},
      {bytes({0x58, 0x58, 0xff}), bytes({0xff, 0x01, 0xfe}), "01 02 ff"},
      {"XX", "abc", "61 62 63"},
      {"ABcd", "abc", "61 62 63"},
      {"", "abc", "61 62 63"},
      {"XXab", "", ""},
  };
  for (const auto& r : rows) {
    // Every row is checked both ways, so rows whose wire form equals the plain text, and the empty
    // text, also prove Unscramble leaves them alone.
    const std::string wire = Scramble(r.key, r.plain);
    EXPECT_EQ(hex(wire), r.wire) << r.key;
    EXPECT_EQ(Unscramble(r.key, wire), r.plain) << r.key;
  }
}

TEST(Scrambler, FourCharacterKeyAlternatesAndRestartsPerUnit) {
  std::string text(6, 'a');
  const std::string once = Scramble("XXab", text);
  // With six equal plain bytes, equal outputs at even and at odd positions show that only the
  // position's parity selects the key byte used.
  EXPECT_EQ(once[0], once[2]);
  EXPECT_EQ(once[1], once[3]);
  EXPECT_NE(once[0], once[1]);
  EXPECT_EQ(Scramble("XXab", text), once);  // a new unit starts at the first key byte again
}

TEST(LoginEncoding, KnownTexts) {
  EXPECT_EQ(EncodeLoginText(5, "ab"), "53011033");
  EXPECT_EQ(EncodeLoginText(0, "abc"), "22091833010");
  EXPECT_EQ(EncodeLoginText(123, "hasło"_cp), "93322238630232321342");
  EXPECT_EQ(EncodeLoginText(7, "a"), "5301");
  // An empty text gives an empty result whatever the number.
  EXPECT_EQ(EncodeLoginText(99, ""), "");
}
