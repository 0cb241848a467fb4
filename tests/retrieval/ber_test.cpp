/*
 * Tests the BER encoder and decoder. Encode, IntToBer, BerToInt and EncodeOid build bytes that are
 * compared with hex strings, and DecodeBuffer or BerDecoder read bytes back into DataElement trees
 * whose tags, children, lengths and values are checked. Broken input must make decoding fail, set
 * one of two error texts, and never report more octets used than it was given. The streaming tests
 * add two checks: an oversized length is refused after its header alone, and every prefix of a
 * saved response, like every fuzz corpus file, is handled.
 */
#include "retrieval/ber.h"

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <fstream>

#include "fuzz/ber_fuzz_input.h"
#include "platform/codepage.h"
#include "retrieval/ber_test_support.h"

using namespace platform::literals;
using namespace retrieval;
using zuva_test::hex;
using zuva_test::toHex;

namespace {

TEST(BerEncode, IdentifierAndLengthOctets) {
  struct Row {
    int cls;
    bool constructed;
    int32_t tag;
    std::size_t contents;
    const char* head;
  };
  // Tags above 30 take the 1F escape plus base-128 octets, so context, constructed, 44 gives BF
  // 2C, and tag 128 gives 9F 81 00. Lengths of 128 or more use the long form: 300 is 82 01 2C and
  // 70000 is 83 01 11 70.
  const Row rows[] = {
      {kUniversal, true, 16, 0, "30 00"},     {kContext, true, 22, 3, "B6 03"},
      {kContext, true, 44, 0, "BF 2C 00"},    {kContext, false, 45, 127, "9F 2D 7F"},
      {kContext, false, 1, 128, "81 81 80"},  {kContext, false, 1, 255, "81 81 FF"},
      {kUniversal, false, 4, 300, "04 82 01 2C"}, {kPrivate, false, 30, 1, "DE 01"},
      {kApplication, true, 31, 0, "7F 1F 00"},    {kContext, false, 128, 0, "9F 81 00 00"},
      {kUniversal, false, 4, 70000, "04 83 01 11 70"},
  };
  for (const Row& r : rows) {
    const std::string contents(r.contents, 'x');
    const std::string e = Encode(r.cls, r.constructed, r.tag, contents);
    const std::string head = hex(r.head);
    // Only the header is compared as hex; the next line checks that the contents follow unchanged.
    EXPECT_EQ(toHex(e.substr(0, head.size())), toHex(head)) << r.tag << "/" << r.contents;
    EXPECT_EQ(e.substr(head.size()), contents);
  }
}

TEST(BerEncode, IntegersAndObjectIdentifiers) {
  // Integers are minimal two's complement, so 128 needs a leading 00 to stay positive and -129 is
  // FF 7F.
  const std::pair<int32_t, const char*> ints[] = {
      {0, "00"},          {5, "05"},       {127, "7F"},          {128, "00 80"},
      {255, "00 FF"},     {1003, "03 EB"}, {100000, "01 86 A0"}, {INT32_MAX, "7F FF FF FF"},
      {-1, "FF"},         {-129, "FF 7F"},
  };
  for (auto [v, bytes] : ints) EXPECT_EQ(toHex(IntToBer(v)), bytes) << v;

  // Reading is unsigned and capped: FF gives 255, empty gives 0, anything past INT32_MAX, even
  // with a high first bit, gives INT32_MAX, and leading zeros are skipped.
  const std::pair<const char*, int32_t> reads[] = {
      {"", 0}, {"05", 5}, {"00 FF", 255}, {"01 86 A0", 100000}, {"FF", 255},
      {"7F FF FF FF", INT32_MAX}, {"80 00 00 00", INT32_MAX}, {"01 00 00 00 00 00", INT32_MAX},
      {"00 00 00 00 00 07", 7},
  };
  for (auto [bytes, v] : reads) EXPECT_EQ(BerToInt(hex(bytes)), v) << bytes;

  // The first two arcs fold into 40*1+2 = 2A, and 840 = 6*128+72 becomes 86 48; for 2.999 the sum
  // 80+999 = 1079 = 8*128+55 gives 88 37.
  EXPECT_EQ(toHex(EncodeOid("1.2.840.10003.3.1")), "2A 86 48 CE 13 03 01");
  EXPECT_EQ(toHex(EncodeOid("1.2.840.10003.5.10")), "2A 86 48 CE 13 05 0A");
  EXPECT_EQ(toHex(EncodeOid("2.999.3")), "88 37 03");
}

TEST(BerDecode, TreeOfEncodedElements) {
  const std::string big(300, 'm');
  const std::string pdu = Encode(kContext, true, 25,
                                 Encode(kContext, false, 24, IntToBer(2)) +
                                     Encode(kContext, true, 28,
                                            Encode(kUniversal, true, 16,
                                                   Encode(kContext, false, 200, big))));
  std::size_t used = 0;
  std::optional<DataElement> root = DecodeBuffer(pdu, &used);
  ASSERT_TRUE(root);
  EXPECT_EQ(used, pdu.size());
  // An element's length counts its header too, so the root's equals the whole PDU.
  EXPECT_EQ(root->length, int32_t(pdu.size()));
  EXPECT_EQ(root->cls, kContext);
  EXPECT_TRUE(root->constructed);
  EXPECT_EQ(root->tag, 25);
  ASSERT_EQ(root->children.size(), 2u);
  EXPECT_EQ(BerToInt(root->child(24)->value), 2);
  const DataElement* leaf = root->child(28)->child(16)->child(200);
  ASSERT_TRUE(leaf);
  EXPECT_EQ(leaf->value, big);
  // Tag 200 takes three identifier octets (9F 81 48), and length 300 takes three (82 01 2C).
  EXPECT_EQ(leaf->length, 3 + 3 + 300);
  EXPECT_EQ(FindElement(root->children, 99), nullptr);
}

TEST(BerDecode, LengthForms) {
  // A SEQUENCE of length 0 followed by an INTEGER: the INTEGER is the next element, not a child.
  const std::string two = hex("30 00 02 01 05");
  std::size_t used = 0;
  std::optional<DataElement> seq = DecodeBuffer(two, &used);
  ASSERT_TRUE(seq);
  EXPECT_TRUE(seq->children.empty());
  EXPECT_EQ(seq->length, 2);
  // The second element is decoded from where the first one stopped.
  std::optional<DataElement> i = DecodeBuffer(std::string_view(two).substr(used));
  ASSERT_TRUE(i);
  EXPECT_EQ(i->value, "\x05");
  EXPECT_EQ(i->length, 3);

  // The end-of-contents 00 00 is part of the length: 2 header + 3 integer + 2 = 7.
  std::optional<DataElement> indef = DecodeBuffer(hex("30 80 02 01 01 00 00"), &used);
  ASSERT_TRUE(indef);
  EXPECT_EQ(indef->children.size(), 1u);
  EXPECT_EQ(indef->length, 7);
  EXPECT_EQ(used, 7u);

  // Decoding stops at the end-of-contents, so the trailing 05 00 is left unread and the length is
  // 4.
  std::optional<DataElement> empty = DecodeBuffer(hex("A1 80 00 00 05 00"), &used);
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->children.empty());
  EXPECT_EQ(empty->length, 4);

  // Nested indefinite forms, and a primitive that announces the indefinite form (no contents).
  std::optional<DataElement> nested = DecodeBuffer(hex("B0 80 A1 80 04 80 81 01 07 00 00 00 00"));
  ASSERT_TRUE(nested);
  // 04 80 is a primitive with empty contents and 81 01 07 is its sibling; 2+2+2+3+2+2 = 13 octets
  // in total.
  ASSERT_EQ(nested->child(1)->children.size(), 2u);
  EXPECT_EQ(nested->child(1)->children[0].value, "");
  EXPECT_EQ(nested->child(1)->children[1].value, "\x07");
  EXPECT_EQ(nested->length, 13);

  std::optional<DataElement> longForm = DecodeBuffer(hex("04 82 00 03 61 62 63"));
  ASSERT_TRUE(longForm);
  EXPECT_EQ(longForm->value, "abc");
  std::optional<DataElement> highTag = DecodeBuffer(hex("BF 81 00 03 9F 2D 00"));
  ASSERT_TRUE(highTag);
  EXPECT_EQ(highTag->tag, 128);
  EXPECT_EQ(highTag->children.at(0).tag, 45);
}

TEST(BerDecode, BrokenInputEndsInTheConnectionsError) {
  const std::string bad = "Błędna struktura odpowiedzi"_cp;
  const std::string closed = "Połączenie zostało przerwane"_cp;
  struct Row {
    const char* name;
    std::string bytes;
    std::string error;
  };
  std::string deep, deepEnd;
  for (int i = 0; i < 65; ++i) deep += hex("30 80"), deepEnd += hex("00 00");
  // Data that runs out gives the connection-closed text; any structural fault, including a broken
  // limit, gives the bad-structure text.
  const Row rows[] = {
      {"length of length 5", hex("04 85 00 00 00 00 01 61"), bad},
      {"reserved length octet", hex("04 FF 00"), bad},
      {"length above the cap", hex("04 84 7F FF FF FF"), bad},
      {"PDU one octet over the cap", hex("04 83 01 86 9C") + std::string(100000 - 4, 'x'), bad},
      {"length past the data", hex("04 05 61 62"), closed},
      {"child past its parent", hex("30 03 04 05 61 62 63 64 65"), bad},
      {"child header past its parent", hex("30 01 04 00"), bad},
      {"end of contents past the parent", hex("30 04 30 80 02 00 00 00"), bad},
      {"tag number over four octets", hex("1F 81 81 81 81 01 00"), bad},
      {"nesting deeper than the limit", deep + deepEnd, bad},
      {"nothing at all", "", closed},
      {"indefinite without its end", hex("30 80 02 01 01"), closed},
  };
  for (const Row& r : rows) {
    std::string error;
    std::size_t used = 0;
    EXPECT_FALSE(DecodeBuffer(r.bytes, &used, &error)) << r.name;
    EXPECT_EQ(error, r.error) << r.name;
    // A failed decode must not claim to have consumed octets beyond the input.
    EXPECT_LE(used, r.bytes.size()) << r.name;
  }

  // The limits hold exactly: a PDU of the whole budget and nesting at the limit are read.
  std::string full = hex("04 83 01 86 9B") + std::string(100000 - 5, 'x');
  // 0x01869B = 99995 contents plus a 5-octet header is exactly 100000; the row above, at 99996, is
  // one over.
  EXPECT_TRUE(DecodeBuffer(full));
  std::string ok, okEnd;
  for (int i = 0; i < 64; ++i) ok += hex("30 80"), okEnd += hex("00 00");
  // 64 nested indefinite sequences are accepted, while the 65 in deep are refused.
  EXPECT_TRUE(DecodeBuffer(ok + okEnd));
}

TEST(BerDecode, OversizedLengthIsRefusedBeforeItsContentsAreRead) {
  // 0x0F4240 is one million, far over the budget, so the decoder must fail after the 6 header
  // octets.
  zuva_test::CannedStream stream(hex("04 84 00 0F 42 40") + std::string(64, 'x'));
  BerDecoder decoder(stream);
  EXPECT_FALSE(decoder.Decode());
  EXPECT_EQ(stream.readPosition(), 6u);  // the contents of a million octets were never asked for
  EXPECT_EQ(decoder.error(), "Błędna struktura odpowiedzi"_cp);
}

TEST(BerDecode, EveryPrefixOfARealResponseFailsCleanly) {
  std::ifstream in(std::string(ZUVA_SOURCE_DIR) + "/tests/fuzz/corpus/ber/present_response_indefinite.ber",
                   std::ios::binary);
  const std::string pdu((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GT(pdu.size(), 100u);
  // The whole response must decode, so any failure below comes only from truncation.
  ASSERT_TRUE(DecodeBuffer(pdu));
  for (std::size_t n = 0; n < pdu.size(); ++n) {
    // Over a connection the missing rest is a time-out; the decoder reports the source's text.
    zuva_test::CannedStream stream(pdu.substr(0, n), "Brak odpowiedzi w zadanym czasie"_cp);
    BerDecoder decoder(stream);
    EXPECT_FALSE(decoder.Decode()) << n;
    EXPECT_EQ(decoder.error(), "Brak odpowiedzi w zadanym czasie"_cp) << n;
  }
}

// Replays every saved input of the fuzz target, under every compiler.
TEST(BerDecode, FuzzCorpusReplays) {
  const std::filesystem::path dir = std::string(ZUVA_SOURCE_DIR) + "/tests/fuzz/corpus/ber";
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // RunBerInput returns false on a failure; each saved file must pass.
    EXPECT_TRUE(zuva_fuzz::RunBerInput(reinterpret_cast<const uint8_t*>(data.data()), data.size()))
        << entry.path();
    ++files;
  }
  // Guards against an empty or missing directory letting the test pass with nothing replayed.
  EXPECT_GT(files, 0);
}

}  // namespace
