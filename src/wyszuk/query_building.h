#pragma once
// The queries of wyszuk_tcp, without widgets: the attribute form "Zapytanie Z39.50" (every Bib-1
// attribute of one term picked from a list), the one-line simplified syntax with its search
// prefixes and operators, the search character set of a query, and the texts the query history
// shows. Every compiler returns an encoded type-1 operand or operator node (z3950_query.h).
#include <memory>
#include <string>
#include <string_view>

#include "forms/form_engine.h"
#include "windows/queries/z3950_form.h"

namespace wyszuk {

using windows::SearchCharset;

// The attribute form: six COMBOs Q.1 (use) to Q.6 (completeness) and the term FIELD L.1.
std::unique_ptr<forms::my_formular> BudujFormularzAtrybutowy();
// The simplified form: its explanation and the FIELD A.1.
std::unique_ptr<forms::my_formular> BudujFormularzUproszczony();
// The COMBO item list of the use attribute: 99 value "|" caption "|" pairs.
std::string UseAttributeList();

// A query text in the search character set: "BN {nnn}c" in the BN notation, "UTF-8" in UTF-8,
// "1-1" unchanged.
std::string KonwertujZapytanie(const std::string& text, SearchCharset choice);

// A term of the attribute form with its codes expanded: the text is cut at each backslash and
// each piece kept trimmed of blanks; the decimal digits right after a backslash add one byte, their
// value modulo 256 (no digits add the byte 0); a backslash at the very end adds nothing.
std::string RozwinKody(std::string_view text);

// The operand of an answer of the attribute form: the numbers of Q.1 to Q.6 as the Bib-1
// attributes (missing, empty or not a number: 0, which sends no element of that type, except the
// use, which is always sent) over the term of L.1 with its codes expanded.
std::string KodujZapytanieAtrybutowe(const std::string& answer);

// The history text of an attribute query: each non-empty value of its pairs, in order, between
// double quotes and followed by a blank.
std::string OpisParametrowZapytania(const std::string& question);

// The encoding of a simplified query: "@" author, "!" title, "&" subject heading, "$" ISBN, each
// followed by its word; "*" and "+" share one level and group from the right, "/" is the lowest
// and groups from the left; brackets. A word without a prefix searches by author, as the first
// criterion row does; a term written right after another is joined to it by "*". An "and" or
// "or" with an empty operand (nothing, or a prefix without a word, on one side) is dropped and
// the other operand stands alone, so every node sent has both its operands. An "and not" whose
// left operand is missing (nothing, a bracket or another operator before the "/") while its right
// one is there is refused: the empty text, and error (when given) is "Niekompletne wyrażenie
// wyszukiwawcze"; dropping it would search for what was to be left out. The empty text with no
// error when nothing is left to search for (a blank text, operators alone): such a query must not
// be sent either. Always ends: nesting deeper than kSimpleQueryLimit (operators and brackets
// alike) or more than kSimpleQueryLimit operands drop the rest of the text, and the encoding read
// so far is returned; the work is linear in the text.
inline constexpr int kSimpleQueryLimit = 256;
std::string ParseSimpleQuery(std::string_view text, std::string* error = nullptr);

}  // namespace wyszuk
