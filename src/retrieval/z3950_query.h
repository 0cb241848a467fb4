#pragma once
// Type-1 (RPN) query structures with Bib-1 attributes. An encoded query is the byte string of one
// operand or operator node; query builders keep such strings and combine them, and the Search
// request wraps one with the Bib-1 attribute set.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace retrieval {

// Bib-1 attribute values of one search (0 = not sent, except use, which is always sent).
struct Bib1Attributes {
  int32_t use = 0;
  int32_t relation = 0;
  int32_t position = 0;
  int32_t structure = 0;
  int32_t truncation = 0;
  int32_t completeness = 0;
};

// The attributes of a search prefix character ("@" author, "!" title, "&" subject heading,
// "$" ISBN, "#" ISSN, "^" publisher); nullopt for any other character.
std::optional<Bib1Attributes> PrefixAttributes(char prefix);

// [102] attributes-plus-term: the attribute list, then the term's bytes unchanged (already in the
// search character set).
std::string EncodeAttributesPlusTerm(std::string_view term, const Bib1Attributes& a);
// [0] operand holding one attributes-plus-term.
std::string EncodeTerm(std::string_view term, const Bib1Attributes& a);
// Operator nodes over the left and right encodings given as one concatenated string.
std::string EncodeAnd(std::string_view leftAndRight);
std::string EncodeOr(std::string_view leftAndRight);
std::string EncodeAndNot(std::string_view leftAndRight);
// [1] RPN query: the Bib-1 attribute set identifier, then the operand or operator node.
std::string EncodeRpnQuery(std::string_view encodedQuery);

}  // namespace retrieval
