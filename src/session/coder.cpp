/*
 * Provides byte-to-byte and UTF-8 conversions for Windows-1250 text. converter builds a 256-entry
 * table per kind, starting from the identity and overwriting entries: kind 5 maps CP852 bytes to
 * Windows-1250 through Unicode, kind 8 does the reverse, kind 9 upper-cases and kind 10 gives sort
 * keys, while any other kind stays the identity. Convert maps each byte through the table, and
 * Compare orders two texts by their mapped bytes. utf_win and win_utf convert between UTF-8 and
 * Windows-1250. The accessor functions each hand out one static instance, built on first use.
 */
#include "session/coder.h"

#include <algorithm>
#include <utility>

#include "platform/codepage.h"

namespace session {
namespace {

// A character cut off at the end of a text: it has no Windows-1250 letter and becomes "?".
constexpr char16_t kUnconvertible = 0xFFFD;

// 0x80..0xFF of CP852 (the Central European DOS code page).
constexpr char16_t kCp852[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x016F, 0x0107, 0x00E7, 0x0142, 0x00EB, 0x0150, 0x0151,
    0x00EE, 0x0179, 0x00C4, 0x0106, 0x00C9, 0x0139, 0x013A, 0x00F4, 0x00F6, 0x013D, 0x013E, 0x015A,
    0x015B, 0x00D6, 0x00DC, 0x0164, 0x0165, 0x0141, 0x00D7, 0x010D, 0x00E1, 0x00ED, 0x00F3, 0x00FA,
    0x0104, 0x0105, 0x017D, 0x017E, 0x0118, 0x0119, 0x00AC, 0x017A, 0x010C, 0x015F, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x00C1, 0x00C2, 0x011A, 0x015E, 0x2563, 0x2551, 0x2557,
    0x255D, 0x017B, 0x017C, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x0102, 0x0103,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x00A4, 0x0111, 0x0110, 0x010E, 0x00CB,
    0x010F, 0x0147, 0x00CD, 0x00CE, 0x011B, 0x2518, 0x250C, 0x2588, 0x2584, 0x0162, 0x016E, 0x2580,
    0x00D3, 0x00DF, 0x00D4, 0x0143, 0x0144, 0x0148, 0x0160, 0x0161, 0x0154, 0x00DA, 0x0155, 0x0170,
    0x00FD, 0x00DD, 0x0163, 0x00B4, 0x00AD, 0x02DD, 0x02DB, 0x02C7, 0x02D8, 0x00A7, 0x00F7, 0x00B8,
    0x00B0, 0x00A8, 0x02D9, 0x0171, 0x0158, 0x0159, 0x25A0, 0x00A0,
};

// A linear search of the CP852 table. It returns -1 when the character has no CP852 byte, which
// leaves that map entry at the identity in kind 8.
int cp852Byte(char16_t ch) {
  for (int i = 0; i < 128; ++i)
    if (kCp852[i] == ch) return 0x80 + i;
  return -1;
}

// Bytes the CP852 -> Windows map leaves alone although a counterpart exists, and the moved ones.
constexpr unsigned char kKeep5[] = {0x9B, 0x9E, 0xAA, 0xAE, 0xAF, 0xB7, 0xCF, 0xD4, 0xD6,
                                    0xD7, 0xDD, 0xEF, 0xF0, 0xF1, 0xF2, 0xF3, 0xF4, 0xF5,
                                    0xF6, 0xF7, 0xF8, 0xF9, 0xFA, 0xFF};
constexpr std::pair<unsigned char, unsigned char> kMoved5[] = {
    {0xE2, 'O'}, {0xB0, 0xDE}, {0xB1, 0x8D}, {0xB2, 0xA9}, {0xB3, 0x80}, {0xB4, 0xA7}};
constexpr unsigned char kKeep8[] = {0xA0, 0xA1, 0xA2, 0xA4, 0xA8, 0xAB, 0xAC, 0xAD,
                                    0xB0, 0xB2, 0xB4, 0xB8, 0xBB, 0xBD, 0xCC, 0xCD,
                                    0xCE, 0xD4, 0xD7, 0xEF, 0xF7, 0xFF};
constexpr std::pair<unsigned char, unsigned char> kMoved8[] = {
    {0x80, 0xB3}, {0x8D, 0xB1}, {0xA7, 0xB4}, {0xA9, 0xB2}, {0xDE, 0xB0}};

// Sort keys: each letter with a diacritic right after its base letter, case ignored.
struct SortRow {
  unsigned char key;
  const char* utf8;
};
constexpr SortRow kSortKeys[] = {
    {0x41, "Aa"},       {0x42, "ĄąÁáÂâĂăÄä"}, {0x43, "Bb"},     {0x44, "Cc"},
    {0x45, "ĆćÇçČč"},   {0x46, "Dd"},         {0x47, "ĎďĐđ"},   {0x48, "Ee"},
    {0x49, "ÉéĘęËëĚě"}, {0x4A, "Ff"},         {0x4B, "Gg"},     {0x4C, "Hh"},
    {0x4D, "Ii"},       {0x4E, "ÍíÎî"},       {0x4F, "Jj"},     {0x50, "Kk"},
    {0x51, "Ll"},       {0x52, "ŁłĽľĹĺ"},     {0x53, "Mm"},     {0x55, "Nn"},
    {0x56, "ŃńŇň"},     {0x57, "Oo"},         {0x58, "ÓóÔôŐőÖö"}, {0x59, "Pp"},
    {0x5A, "Qq"},       {0x5B, "Rr"},         {0x5C, "ŔŕŘř"},   {0x5D, "Ss"},
    {0x5E, "ŠšŚśŞşß"},  {0x5F, "TtťŢţ"},      {0x60, "Uu"},     {0x61, "ŮůÚúŰűÜü"},
    {0x62, "Vv"},       {0x63, "Ww"},         {0x64, "Xx"},     {0x65, "YyÝý"},
    {0x66, "Zz"},       {0x67, "Źź"},         {0x68, "ŽžŻż"},   {0x69, "["},
    {0x6A, "\\"},       {0x6B, "]"},          {0x6D, "_"},      {0x6E, "`"},
    {0x01, "^"},
};

}  // namespace

// Every entry starts as the identity, so bytes that no rule touches, including all bytes below
// 0x80 in kinds 5 and 8, convert to themselves.
converter::converter(unsigned char kind) {
  for (int i = 0; i < 256; ++i) map_[i] = (unsigned char)i;
  switch (kind) {
    case 5:
      for (int b = 0x80; b < 0x100; ++b) {
        int w = platform::unicodeToCp1250(kCp852[b - 0x80]);
        if (w >= 0) map_[b] = (unsigned char)w;
      }
      // Applied after the Unicode pass, so these bytes keep their own value whatever that pass
      // found. The moved pairs are applied last, so they win over both.
      for (unsigned char b : kKeep5) map_[b] = b;
      for (auto [from, to] : kMoved5) map_[from] = to;
      break;
    case 8:
      for (int b = 0x80; b < 0x100; ++b) {
        // Bytes whose Windows-1250 character has no CP852 byte keep the identity.
        int d = cp852Byte(platform::cp1250ToUnicode((unsigned char)b));
        if (d >= 0) map_[b] = (unsigned char)d;
      }
      for (unsigned char b : kKeep8) map_[b] = b;
      for (auto [from, to] : kMoved8) map_[from] = to;
      break;
    case 9:
      for (int c = 'a'; c <= 'z'; ++c) map_[c] = (unsigned char)(c - 32);
      for (auto [from, to] : {std::pair{0x9A, 0x8A}, {0x9C, 0x8C}, {0x9E, 0x8E}, {0x9F, 0x8F},
                              {0xB3, 0xA3}, {0xB9, 0xA5}, {0xBA, 0xAA}, {0xBE, 0xBC}, {0xBF, 0xAF}})
        map_[from] = (unsigned char)to;
      // 0xF7 is skipped, so it keeps its own value, as does 0xFF, which lies outside the loop.
      for (int c = 0xE0; c <= 0xFE; ++c)
        if (c != 0xF7) map_[c] = (unsigned char)(c - 0x20);
      map_[0x9D] = 'T';  // ť
      map_[0xEF] = 'D';  // ď
      break;
    case 10:
      for (const SortRow& row : kSortKeys)
        for (unsigned char b : platform::utf8ToCp1250(row.utf8)) map_[b] = row.key;
      map_[0x01] = 0x01;
      break;
    default:
      break;
  }
}

std::string converter::Convert(std::string_view text) const {
  std::string out(text);
  // The length never changes: each byte is replaced by its table entry.
  for (char& c : out) c = char(map_[(unsigned char)c]);
  return out;
}

int converter::Compare(std::string_view a, std::string_view b) const {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    unsigned char x = map_[(unsigned char)a[i]], y = map_[(unsigned char)b[i]];
    if (x != y) return x > y ? 1 : -1;
  }
  if (a.size() == b.size()) return 0;
  // When the mapped prefixes are equal, the shorter text comes first. With the sort converter,
  // "ab" and "Ab" compare equal because both letters map to 0x41.
  return a.size() > b.size() ? 1 : -1;
}

std::string utf_win::Convert(std::string_view s) const {
  // Decoded to 16-bit characters first: a letter written decomposed (a base letter and a
  // combining mark, as MARC-8 converters write UTF-8) is composed before the code-page map, so it
  // reads as the letter and not as the base letter and a "?".
  std::u16string chars;
  chars.reserve(s.size());
  const std::size_t n = s.size();
  for (std::size_t i = 0; i < n;) {
    unsigned char b1 = (unsigned char)s[i];
    if (b1 < 0x80) {
      chars.push_back(b1);
      i += 1;
    } else if ((b1 & 0xE0) == 0xC0) {
      if (i + 1 >= n) {  // truncated at the end: unconvertible, never read past it
        chars.push_back(kUnconvertible);
        break;
      }
      // The two-byte form takes five bits from the lead byte and six from the next: C4 85 gives
      // 4*64 + 5 = 0x105.
      chars.push_back(char16_t((b1 & 0x1F) * 64 + ((unsigned char)s[i + 1] & 0x3F)));
      i += 2;
    } else {
      if (i + 2 >= n) {
        chars.push_back(kUnconvertible);
        break;
      }
      // The lead byte is multiplied whole and the sum is cut to 16 bits, which drops its marker
      // bits: E2 82 AC gives 0x20AC.
      chars.push_back(char16_t((b1 * 4096 + ((unsigned char)s[i + 1] & 0x3F) * 64 +
                                ((unsigned char)s[i + 2] & 0x3F)) & 0xFFFF));
      i += 3;
    }
  }
  std::string out;
  out.reserve(chars.size());
  for (char16_t ch : platform::composeCharacters(chars)) {
    int w = platform::unicodeToCp1250(ch);
    // Characters that Windows-1250 cannot hold become "?", so the output has one byte per composed
    // character.
    out.push_back(w < 0 ? '?' : char(w));
  }
  return out;
}

std::string win_utf::Convert(std::string_view text) const {
  std::string out;
  out.reserve(text.size() * 2);
  for (unsigned char b : text) {
    unsigned c = platform::cp1250ToUnicode(b);
    if (c < 0x80) {
      out.push_back(char(c));
    } else if (c < 0x800) {
      out.push_back(char(0xC0 + c / 64));
      out.push_back(char(0x80 + c % 64));
    } else {
      out.push_back(char(0xE0 + c / 4096));
      out.push_back(char(0x80 + (c / 64) % 64));
      out.push_back(char(0x80 + c % 64));
    }
  }
  return out;
}

const converter& upper_converter() {
  // Built on first use and shared by every caller; a function-local static is initialized once
  // even when several threads reach it.
  static const converter c(9);
  return c;
}
const converter& sort_converter() {
  static const converter c(10);
  return c;
}
const utf_win& utf_to_win() {
  static const utf_win c;
  return c;
}
const win_utf& win_to_utf() {
  static const win_utf c;
  return c;
}

}  // namespace session
