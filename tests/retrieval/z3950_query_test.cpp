/*
 * Checks the RPN query encoders: the exact bytes of one title operand, the attribute list each
 * prefix character maps to, term bytes that pass through untouched, and the layout of the operator
 * nodes and the query wrapper.
 */
#include "retrieval/z3950_query.h"

#include <gtest/gtest.h>

#include <vector>

#include "retrieval/ber.h"
#include "retrieval/ber_test_support.h"

using namespace retrieval;
using zuva_test::hex;
using zuva_test::toHex;

namespace {

// (type, value) of each attribute element of an attributes-plus-term, in order.
std::vector<std::pair<int, int>> attributesOf(const std::string& apt) {
  std::optional<DataElement> e = DecodeBuffer(apt);
  EXPECT_TRUE(e);
  std::vector<std::pair<int, int>> out;
  // Gives an empty list when the buffer is not an attributes-plus-term [102] or has no attribute
  // list [44]; each attribute is read as its type [120] and value [121].
  if (!e || e->tag != 102 || !e->child(44)) return out;
  for (const DataElement& a : e->child(44)->children)
    out.push_back({BerToInt(a.child(120)->value), BerToInt(a.child(121)->value)});
  return out;
}

TEST(Z3950Query, TitleOperandBytes) {
  // The whole operand for prefix ! is compared byte for byte, so any change in tags, lengths or
  // attribute order shows.
  EXPECT_EQ(toHex(EncodeTerm("kot", *PrefixAttributes('!'))),
            toHex(hex("A0 2A BF 66 27 BF 2C 1E"
                      " 30 08 9F 78 01 01 9F 79 01 04"
                      " 30 08 9F 78 01 03 9F 79 01 01"
                      " 30 08 9F 78 01 04 9F 79 01 02"
                      " 9F 2D 03 6B 6F 74")));
}

TEST(Z3950Query, PrefixTableGivesItsAttributes) {
  using V = std::vector<std::pair<int, int>>;
  const std::pair<char, V> rows[] = {
      {'@', {{1, 1003}, {4, 2}}},
      {'!', {{1, 4}, {3, 1}, {4, 2}}},
      {'&', {{1, 21}, {2, 3}, {3, 1}, {4, 1}, {5, 1}, {6, 1}}},
      {'$', {{1, 7}, {2, 3}, {3, 1}, {4, 1}, {5, 1}, {6, 1}}},
      {'#', {{1, 8}, {2, 3}, {3, 1}, {4, 1}, {5, 1}, {6, 1}}},
      {'^', {{1, 1018}, {4, 2}}},
  };
  for (const auto& [prefix, expected] : rows)
    EXPECT_EQ(attributesOf(EncodeAttributesPlusTerm("x", *PrefixAttributes(prefix))), expected)
        << prefix;
  // Characters outside the table give no attributes.
  for (char other : {' ', 'a', '%', '\0'}) EXPECT_FALSE(PrefixAttributes(other)) << int(other);
  // The use element is sent even when it is 0; other types only above 0.
  EXPECT_EQ(attributesOf(EncodeAttributesPlusTerm("x", {0, -1, 0, 0, 0, 0})), (V{{1, 0}}));
}

TEST(Z3950Query, TermBytesPassUnchanged) {
  // The two-argument constructor keeps the embedded NUL, so all six bytes, including those above
  // 0x7F, must come back unchanged in [45].
  const std::string term("\xB3\xF3\x64\xBC 1\x00", 6);
  std::optional<DataElement> e = DecodeBuffer(EncodeAttributesPlusTerm(term, {4}));
  ASSERT_TRUE(e);
  EXPECT_EQ(e->child(45)->value, term);
}

TEST(Z3950Query, OperatorNodesAndTheQueryWrapper) {
  const std::string a = EncodeTerm("a", {4}), b = EncodeTerm("b", {1003});
  const std::pair<std::string, const char*> ops[] = {
      {EncodeAnd(a + b), "80"}, {EncodeOr(a + b), "81"}, {EncodeAndNot(a + b), "82"}};
  for (const auto& [node, op] : ops) {
    // Each node is a constructed [1] holding both operands followed by a fixed trailer that
    // differs only in the operator octet.
    const std::string contents = a + b + hex("BF 2E 02") + hex(op) + hex("00");
    EXPECT_EQ(toHex(node), toHex(Encode(kContext, true, 1, contents))) << op;
  }
  // Nodes nest: (a and b) or a.
  std::optional<DataElement> tree = DecodeBuffer(EncodeOr(EncodeAnd(a + b) + a));
  ASSERT_TRUE(tree);
  ASSERT_EQ(tree->children.size(), 3u);
  // The nested and node shows as tag 1 and the plain operand as tag 0, ahead of the or operator
  // element.
  EXPECT_EQ(tree->children[0].tag, 1);
  EXPECT_EQ(tree->children[1].tag, 0);
  EXPECT_EQ(tree->children[2].children.at(0).tag, 1);

  // EncodeRpnQuery places a fixed object identifier before the operand and wraps both in a
  // constructed [1].
  EXPECT_EQ(toHex(EncodeRpnQuery(a)),
            toHex(Encode(kContext, true, 1, hex("06 07 2A 86 48 CE 13 03 01") + a)));
}

}  // namespace
