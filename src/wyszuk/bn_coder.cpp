#include "wyszuk/bn_coder.h"

#include <optional>

namespace wyszuk {
namespace {

// Windows-1250 byte -> BN text. 834 is the acute, 846 the ogonek, 839 the dot above; 888 stands for
// the whole letter Ł in either case.
struct BnRow {
  unsigned char byte;
  const char* bn;
};
constexpr BnRow kWinBn[] = {
    {0x8C, "{834}S"} /*Ś*/, {0x9C, "{834}s"} /*ś*/, {0x8F, "{834}Z"} /*Ź*/, {0x9F, "{834}z"} /*ź*/,
    {0xC6, "{834}C"} /*Ć*/, {0xE6, "{834}c"} /*ć*/, {0xD1, "{834}N"} /*Ń*/, {0xF1, "{834}n"} /*ń*/,
    {0xD3, "{834}O"} /*Ó*/, {0xF3, "{834}o"} /*ó*/, {0xA5, "{846}A"} /*Ą*/, {0xB9, "{846}a"} /*ą*/,
    {0xCA, "{846}E"} /*Ę*/, {0xEA, "{846}e"} /*ę*/, {0xAF, "{839}Z"} /*Ż*/, {0xBF, "{839}z"} /*ż*/,
    {0xA3, "{888}"} /*Ł*/,  {0xB3, "{888}"} /*ł*/,
};

// ISO 6937 diacritic byte + base letter -> Windows-1250 byte. Only these pairs are known; the
// grave is dropped (Windows-1250 has no È). Every Polish letter is here in both cases, so a
// capital never reaches the catalogue as a marked pair.
struct PairRow {
  unsigned char mark;
  char base;
  unsigned char letter;
};
constexpr PairRow kIsoPairs[] = {
    {0xC1, 'E', 'E'},  {0xC1, 'e', 'e'},                                          // grave
    {0xC2, 'A', 0xC1} /*Á*/, {0xC2, 'C', 0xC6} /*Ć*/, {0xC2, 'E', 0xC9} /*É*/,     // acute
    {0xC2, 'N', 0xD1} /*Ń*/, {0xC2, 'O', 0xD3} /*Ó*/, {0xC2, 'S', 0x8C} /*Ś*/,
    {0xC2, 'Z', 0x8F} /*Ź*/, {0xC2, 'a', 0xE1} /*á*/,
    {0xC2, 'c', 0xE6} /*ć*/, {0xC2, 'e', 0xE9} /*é*/, {0xC2, 'n', 0xF1} /*ń*/,
    {0xC2, 'o', 0xF3} /*ó*/, {0xC2, 's', 0x9C} /*ś*/, {0xC2, 'z', 0x9F} /*ź*/,
    {0xC7, 'Z', 0xAF} /*Ż*/, {0xC7, 'z', 0xBF} /*ż*/,                              // dot above
    {0xC8, 'A', 0xC4} /*Ä*/, {0xC8, 'E', 0xCB} /*Ë*/, {0xC8, 'O', 0xD6} /*Ö*/,     // diaeresis
    {0xC8, 'U', 0xDC} /*Ü*/, {0xC8, 'a', 0xE4} /*ä*/, {0xC8, 'e', 0xEB} /*ë*/,
    {0xC8, 'o', 0xF6} /*ö*/, {0xC8, 'u', 0xFC} /*ü*/,
    {0xCE, 'A', 0xA5} /*Ą*/, {0xCE, 'E', 0xCA} /*Ę*/,                              // ogonek
    {0xCE, 'a', 0xB9} /*ą*/, {0xCE, 'e', 0xEA} /*ę*/,
};

// The diacritic bytes that take the next byte with them.
constexpr unsigned char kIsoMarks[] = {0xC1, 0xC2, 0xC7, 0xC8, 0xCE};

// ISO 6937 bytes that stand alone -> Windows-1250 byte: both curly double quotes become the plain
// one, ø becomes "o".
struct SingleRow {
  unsigned char byte;
  unsigned char letter;
};
constexpr SingleRow kIsoSingles[] = {
    {0xAA, '"'}, {0xBA, '"'}, {0xE8, 0xA3} /*Ł*/, {0xF8, 0xB3} /*ł*/, {0xF9, 'o'},
};

bool isMark(unsigned char b) {
  for (unsigned char m : kIsoMarks)
    if (m == b) return true;
  return false;
}

std::optional<unsigned char> pairLetter(unsigned char mark, unsigned char base) {
  for (const PairRow& r : kIsoPairs)
    if (r.mark == mark && (unsigned char)r.base == base) return r.letter;
  return std::nullopt;
}

std::optional<unsigned char> singleLetter(unsigned char b) {
  for (const SingleRow& r : kIsoSingles)
    if (r.byte == b) return r.letter;
  return std::nullopt;
}

}  // namespace

std::string win_bn::Convert(std::string_view text) const {
  std::string out;
  out.reserve(text.size());
  for (char ch : text) {
    const char* bn = nullptr;
    for (const BnRow& r : kWinBn)
      if (r.byte == (unsigned char)ch) bn = r.bn;
    if (bn)
      out += bn;
    else
      out.push_back(ch);
  }
  return out;
}

std::string bn_win::Convert(std::string_view text) const {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const unsigned char b = (unsigned char)text[i];
    if (b < 0x80) {
      out.push_back(char(b));
    } else if (isMark(b)) {
      // The pair is read as a unit; a diacritic that ends the text is paired with a blank.
      const unsigned char next = i + 1 < text.size() ? (unsigned char)text[++i] : ' ';
      if (auto letter = pairLetter(b, next)) {
        out.push_back(char(*letter));
      } else {
        out += "{#";
        out += std::to_string(b);
        out.push_back(char(next));
        out.push_back('}');
      }
    } else if (auto letter = singleLetter(b)) {
      out.push_back(char(*letter));
    } else {
      out.push_back('{');
      out.push_back(char(b));
      out.push_back('}');
    }
  }
  return out;
}

const win_bn& win_to_bn() {
  static const win_bn instance;
  return instance;
}

const bn_win& bn_to_win() {
  static const bn_win instance;
  return instance;
}

}  // namespace wyszuk
