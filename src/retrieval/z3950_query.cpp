/*
 * Builds the BER bytes of a Type-1 query from the inside out. Each attribute pair becomes a
 * SEQUENCE, and a term with its attributes becomes the [102] node. EncodeTerm wraps that node as a
 * [0] operand, and operator nodes wrap the concatenated encodings of their two operands.
 * EncodeRpnQuery is the last step: it puts the attribute-set identifier before the finished tree.
 */
#include "retrieval/z3950_query.h"

#include "retrieval/ber.h"

namespace retrieval {
namespace {

struct PrefixRow {
  char prefix;
  Bib1Attributes attributes;
};

constexpr PrefixRow kPrefixes[] = {
    {'@', {1003, 0, 0, 2, 0, 0}}, {'!', {4, 0, 1, 2, 0, 0}},    {'&', {21, 3, 1, 1, 1, 1}},
    {'$', {7, 3, 1, 1, 1, 1}},    {'#', {8, 3, 1, 1, 1, 1}},    {'^', {1018, 0, 0, 2, 0, 0}},
};

std::string attributeElement(int32_t type, int32_t value) {
  return Encode(kUniversal, true, 16,
                Encode(kContext, false, 120, IntToBer(type)) +
                    Encode(kContext, false, 121, IntToBer(value)));
}

std::string operatorNode(std::string_view leftAndRight, int32_t op) {
  std::string contents(leftAndRight);
  // The operator goes after both operands, as a primitive context tag whose number is op, with
  // empty contents, inside [46].
  contents += Encode(kContext, true, 46, Encode(kContext, false, op, {}));
  return Encode(kContext, true, 1, contents);
}

}  // namespace

std::optional<Bib1Attributes> PrefixAttributes(char prefix) {
  for (const PrefixRow& row : kPrefixes)
    if (row.prefix == prefix) return row.attributes;
  return std::nullopt;
}

std::string EncodeAttributesPlusTerm(std::string_view term, const Bib1Attributes& a) {
  std::string list = attributeElement(1, a.use);
  const int32_t others[] = {a.relation, a.position, a.structure, a.truncation, a.completeness};
  // Types 2 to 6 follow use (type 1) in field order and are sent only when positive. For '!'
  // ({4,0,1,2,0,0}) this gives use 4, type 3 value 1 and type 4 value 2.
  for (int i = 0; i < 5; ++i)
    if (others[i] > 0) list += attributeElement(i + 2, others[i]);
  return Encode(kContext, true, 102,
                Encode(kContext, true, 44, list) + Encode(kContext, false, 45, term));
}

std::string EncodeTerm(std::string_view term, const Bib1Attributes& a) {
  return Encode(kContext, true, 0, EncodeAttributesPlusTerm(term, a));
}

std::string EncodeAnd(std::string_view leftAndRight) { return operatorNode(leftAndRight, 0); }
std::string EncodeOr(std::string_view leftAndRight) { return operatorNode(leftAndRight, 1); }
std::string EncodeAndNot(std::string_view leftAndRight) { return operatorNode(leftAndRight, 2); }

std::string EncodeRpnQuery(std::string_view encodedQuery) {
  std::string contents = Encode(kUniversal, false, 6, EncodeOid("1.2.840.10003.3.1"));
  contents.append(encodedQuery);
  return Encode(kContext, true, 1, contents);
}

}  // namespace retrieval
