#pragma once
// The catalogue card text of KARTA reports and the small text operations its layout is built
// from: card starts and section headers, the "<A>"/"<L>" ... "</X>" line wrapper, blank
// collapsing, the splitting of a text into pieces at separators, and the laid-out line.
// All texts are CP1250 bytes.
#include <string>
#include <string_view>
#include <vector>

namespace printer {

// One laid-out line of a card. text is always wrapped ("<A>" or "<L>" in front, "</X>" behind)
// and at most 255 characters; X and Y are preview pixels, or the column and row of a branch
// mark (kind F).
struct TLiniaKarty {
  std::string text;
  char kind = 'P';
  int X = 0;
  int Y = 0;
  bool operator==(const TLiniaKarty&) const = default;
};

// The longest text of a laid-out line, wrapper included.
constexpr std::size_t kCardLineMax = 255;

// True when the line holds a card start ("[KARTA]" or "[KARTA_CENTRALNA]") anywhere.
bool Eok(std::string_view line);
// True when the line holds a section header anywhere.
bool Eos(std::string_view line);
// A card start marks a central card only when the trimmed line is exactly "[KARTA_CENTRALNA]".
bool IsCentralCardStart(std::string_view line);

// Index of the n-th card start (n from 1), or -1 when the text has fewer cards.
int CardStartLine(const std::vector<std::string>& text, int n);
int CountCards(const std::vector<std::string>& text);

// Removes bytes up to and including the blank from both ends (line ends and tabs included).
std::string TrimCard(std::string_view text);

// The text of a content line without its wrapper: "<A>" or "<L>" in front is removed, and then
// "</X>" behind. A line without the front mark is returned whole.
std::string StripWrapper(std::string_view line);

// Leading and trailing blanks go, inner runs of blanks become one, then every "_" (the hard
// blank) becomes a blank.
std::string UsunZbedneSpacje(std::string_view text);

// Splits a text into pieces, each ending with the first character of the separator that cut it.
// a, b and c are separators and d a protected token (any may be empty, and an empty one never
// matches): a or b found at the start of d is looked for again behind it (see SzukajNast), so
// "a::b:c" with a = ":" and d = "::" gives "a::b:" and "c". The pieces join to the text.
std::vector<std::string> DzielLinie(std::string_view text, std::string_view a, std::string_view b,
                                    std::string_view c, std::string_view d);

// The 1-based position of the separator a behind the token d that starts at the 1-based
// position tokenPos of text, looking at most 500 characters ahead and passing over further d
// tokens; when a is not there, the position of the last character of the last token passed.
std::size_t SzukajNast(std::string_view text, std::string_view a, std::string_view d,
                       std::size_t tokenPos);
// The same, for a caller that needs no answer at or beyond the 1-based position enough (a
// separator it has found there already): the search stops once it reaches it, answering a
// position not below it. 0 means no such bound.
std::size_t SzukajNast(std::string_view text, std::string_view a, std::string_view d,
                       std::size_t tokenPos, std::size_t enough);

// Appends a laid-out line: the text wrapped ("<A>" for an indented P line, "<L>" otherwise; a
// lone hard blank becomes two blanks), X = round(x / g), Y = round(y / g).
void GenLine(std::vector<TLiniaKarty>& out, std::string_view text, int x, int y, char kind,
             bool indent, double g);

}  // namespace printer
