/*
 * Checks the CP1250 conversions against glibc's iconv: each byte iconv defines must decode to the
 * same UTF-8, all 256 bytes must survive toQt then fromQt, and the _cp literal and fromQt must
 * give CP1250 bytes, with characters outside CP1250 becoming "?".
 */
#include "platform/codepage.h"

#include <gtest/gtest.h>
#include <iconv.h>

using namespace platform::literals;

namespace {

// glibc's own CP1250 table is the reference for every defined byte.
std::string iconvToUtf8(unsigned char byte) {
  iconv_t cd = iconv_open("UTF-8", "CP1250");
  char in[1] = {char(byte)};
  char out[8] = {};
  char* ip = in;
  char* op = out;
  size_t il = 1, ol = sizeof out;
  // A byte CP1250 leaves undefined makes iconv return size_t(-1); the empty result then tells the
  // caller to skip it.
  size_t r = iconv(cd, &ip, &il, &op, &ol);
  iconv_close(cd);
  return r == size_t(-1) ? std::string() : std::string(out, op);
}

TEST(Codepage, EveryDefinedByteAgreesWithIconv) {
  for (int b = 1; b < 256; ++b) {
    std::string ref = iconvToUtf8((unsigned char)b);
    if (ref.empty()) continue;  // undefined in CP1250
    EXPECT_EQ(platform::toQt(std::string(1, char(b))).toStdString(), ref) << std::hex << b;
  }
}

TEST(Codepage, EveryByteSurvivesARoundTrip) {
  std::string all;
  // Bytes iconv skips are included too, so toQt must map them to characters that fromQt turns
  // back.
  for (int b = 0; b < 256; ++b) all.push_back(char(b));
  EXPECT_EQ(platform::fromQt(platform::toQt(all)), all);
}

TEST(Codepage, LiteralsBecomeCp1250AndUnmappableBecomesQuestionMark) {
  EXPECT_EQ("Błąd!"_cp, "B\xB3\xB9" "d!");
  EXPECT_EQ("Zażółć"_cp, "Za\xBF\xF3\xB3\xE6");
  EXPECT_EQ(platform::fromQt(QString::fromUtf8("a\xE2\x98\x83" "b")), "a?b");  // snowman
  EXPECT_EQ(platform::cp1250ToUtf8("\xA5"), "\xC4\x84");                     // Ą
}

}  // namespace
