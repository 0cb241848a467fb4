#include "retrieval/ala_coder.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

namespace retrieval {
namespace {

// Code-page-852 code -> ANSEL bytes; the codes without a sequence are absent.
struct AlaRow {
  unsigned char code;
  const char* ansel;
};
constexpr AlaRow kAla[] = {
    {0x80, "\xF0\x43"}, {0x81, "\xE8\x75"}, {0x82, "\xE2\x65"}, {0x83, "\xE3\x61"},
    {0x84, "\xE8\x61"}, {0x85, "\xEA\x75"}, {0x86, "\xE2\x63"}, {0x87, "\xF0\x63"},
    {0x88, "\xB1"},     {0x89, "\xE8\x65"}, {0x8A, "\xEE\x4F"}, {0x8B, "\xEE\x6F"},
    {0x8C, "\xE3\x69"}, {0x8D, "\xE2\x5A"}, {0x8E, "\xE8\x41"}, {0x8F, "\xE2\x43"},
    {0x90, "\xE2\x45"}, {0x91, "\xE2\x4C"}, {0x92, "\xE2\x6C"}, {0x93, "\xE3\x6F"},
    {0x94, "\xE8\x6F"}, {0x95, "\xE9\x4C"}, {0x96, "\xE9\x6C"}, {0x97, "\xE2\x53"},
    {0x98, "\xE2\x73"}, {0x99, "\xE8\x4F"}, {0x9A, "\xE8\x55"}, {0x9B, "\xE9\x54"},
    {0x9C, "\xE9\x74"}, {0x9D, "\xA1"},     {0x9F, "\xE9\x63"}, {0xA0, "\xE2\x61"},
    {0xA1, "\xE2\x69"}, {0xA2, "\xE2\x6F"}, {0xA3, "\xE2\x75"}, {0xA4, "\xF1\x41"},
    {0xA5, "\xF1\x61"}, {0xA6, "\xE9\x5A"}, {0xA7, "\xE9\x7A"}, {0xA8, "\xF1\x45"},
    {0xA9, "\xF1\x65"}, {0xAB, "\xE2\x7A"}, {0xAC, "\xE9\x43"}, {0xAD, "\xF7\x73"},
    {0xB3, "\xB3"},     {0xB5, "\xE2\x41"}, {0xB6, "\xE3\x41"}, {0xB7, "\xE9\x45"},
    {0xB8, "\xF7\x53"}, {0xBD, "\xE7\x5A"}, {0xBE, "\xE7\x7A"}, {0xC6, "\xE6\x41"},
    {0xC7, "\xE6\x61"}, {0xD0, "\xB3"},     {0xD1, "\xA3"},     {0xD2, "\xE9\x44"},
    {0xD3, "\xE8\x45"}, {0xD4, "\xE9\x64"}, {0xD5, "\xE6\x4E"}, {0xD6, "\xE2\x49"},
    {0xD7, "\xE3\x49"}, {0xD8, "\xE9\x65"}, {0xDD, "\xF7\x54"}, {0xE0, "\xE2\x4F"},
    {0xE1, "\x1B\x67\x62"}, {0xE2, "\xE3\x4F"}, {0xE3, "\xE2\x4E"}, {0xE4, "\xE2\x6E"},
    {0xE5, "\xE6\x6E"}, {0xE6, "\xE6\x1B\x73\x53"}, {0xE7, "\xE6\x73"}, {0xE8, "\xE2\x52"},
    {0xE9, "\xE2\x55"}, {0xEA, "\xE2\x72"}, {0xEB, "\xEE\x55"}, {0xEC, "\xE2\x79"},
    {0xED, "\xE2\x59"}, {0xEE, "\xF7\x74"}, {0xFA, "\xA8"},     {0xFB, "\xEE\x75"},
    {0xFC, "\xE9\x52"}, {0xFD, "\xE9\x72"},
};

// Whether no byte that ends a two-byte sequence begins one. Every byte of 0x80 or more then
// begins a reading wherever it stands, and whether a byte is taken by the one before it follows
// from those two bytes alone: the reader can treat each byte on its own, without a branch.
constexpr bool secondBytesBeginNothing() {
  const auto twoByte = [](const AlaRow& r) { return r.ansel[0] && r.ansel[1] && !r.ansel[2]; };
  for (const AlaRow& a : kAla)
    for (const AlaRow& b : kAla)
      if (twoByte(a) && twoByte(b) && a.ansel[1] == b.ansel[0]) return false;
  return true;
}
static_assert(secondBytesBeginNothing());

// The bit of a reading that tells it takes one byte, so that the byte after it is read on its own.
constexpr unsigned kOneByte = 0x200;

// One way of reading a byte: the code it gives, with the byte that must follow it (-1: none).
struct Match {
  int second;
  unsigned char code;
};

struct Tables {
  std::array<std::string_view, 256> sequence{};  // by code-page-852 code
  // By first ANSEL byte: the one- and two-byte entries that begin with it, in code order.
  std::array<std::vector<Match>, 256> byFirst;
  Tables() {
    for (const AlaRow& row : kAla) {
      std::string_view s(row.ansel);
      sequence[row.code] = s;
      if (s.size() <= 2)
        byFirst[(unsigned char)s[0]].push_back({s.size() == 2 ? (unsigned char)s[1] : -1, row.code});
    }
  }
};

const Tables& tables() {
  static const Tables t;
  return t;
}

}  // namespace

std::string_view AlaSequence(unsigned char cp852) { return tables().sequence[cp852]; }

ala_win::ala_win() : inner_(5) {
  // For each first byte, and for each byte after it, the first entry in code order that matches,
  // already through the inner map: a one-byte entry always, a two-byte one on its second byte.
  const Tables& t = tables();
  delta_.assign(256, 0);  // row 0
  for (int b = 0; b < 256; ++b) {
    const std::vector<Match>& ways = t.byFirst[b];
    std::uint16_t alone = std::uint16_t(kOneByte | inner_.map((unsigned char)b));
    for (const Match& m : ways)
      if (m.second < 0) {
        alone = std::uint16_t(kOneByte | inner_.map(m.code));
        break;
      }
    reading_[b] = alone;
    bool twoByte = false;
    for (const Match& m : ways) twoByte |= m.second >= 0;
    if (!twoByte) continue;
    reading_[b] |= std::uint32_t(delta_.size()) << 16;
    for (int next = 0; next < 256; ++next) {
      std::uint16_t v = std::uint16_t(kOneByte | inner_.map((unsigned char)b));
      for (const Match& m : ways)
        if (m.second < 0 || m.second == next) {
          v = std::uint16_t((m.second < 0 ? kOneByte : 0) | inner_.map(m.code));
          break;
        }
      delta_.push_back(std::uint16_t(v - alone));
    }
  }
  plainBelow80_ = true;
  for (int b = 0; b < 0x80; ++b)
    if (reading_[b] != std::uint32_t(kOneByte | b)) plainBelow80_ = false;
}

std::string ala_win::Convert(std::string_view in) const {
  std::string out(in.size(), '\0');
  out.resize(ConvertTo(in, out.data()));
  return out;
}

std::size_t ala_win::ConvertTo(std::string_view in, char* const out) const {
  const unsigned char* const s = reinterpret_cast<const unsigned char*>(in.data());
  const std::size_t n = in.size();
  const std::uint32_t* const reading = reading_.data();
  const std::uint16_t* const delta = delta_.data();
  // Every byte is read as if it began a reading, and its output byte is written; the output moves
  // on past it (own is 1) unless the byte before took this one (own is 0). The output never
  // runs ahead of the input, so every write lands inside the text's length.
  char* dest = out;
  unsigned own = 1;
  const auto step = [&](std::uint32_t v) {
    *dest = char(v);
    dest += own;
    own = (v / kOneByte) & 1;
  };
  // The reading of the byte at j, which has a byte after it.
  const auto readAt = [&](std::size_t j) {
    const std::uint32_t r = reading[s[j]];
    return r + delta[(r >> 16) + s[j + 1]];
  };
  std::size_t i = 0;
  if constexpr (std::endian::native == std::endian::little) {
    // Eight bytes at a time, each word with a byte after it. A word of bytes below 0x80 reads as
    // itself (when the table lets it) and is copied whole, less a first byte already taken.
    const std::uint64_t highs = 0x8080808080808080ull;
    while (i + 9 <= n) {
      std::uint64_t word;
      std::memcpy(&word, s + i, 8);
      if (plainBelow80_ && !(word & highs)) {
        word >>= 8 - 8 * own;
        std::memcpy(dest, &word, 8);
        dest += 7 + own;
        own = 1;
      } else {
#pragma GCC unroll 8
        for (std::size_t k = 0; k < 8; ++k) step(readAt(i + k));
      }
      i += 8;
    }
  }
  for (; i + 1 < n; ++i) step(readAt(i));
  // A two-byte sequence cut off at the end of the text does not match.
  if (i < n) step(reading[s[i]]);
  return std::size_t(dest - out);
}

win_ala::win_ala() : inner_(8) {}

std::string win_ala::Convert(std::string_view text) const {
  const Tables& t = tables();
  const std::string cp852 = inner_.Convert(text);
  std::string out;
  out.reserve(cp852.size());
  for (char c : cp852) {
    std::string_view s = t.sequence[(unsigned char)c];
    if (s.empty()) out.push_back(c);
    else out.append(s);
  }
  return out;
}

const ala_win& ala_to_win() {
  static const ala_win instance;
  return instance;
}

const win_ala& win_to_ala() {
  static const win_ala instance;
  return instance;
}

}  // namespace retrieval
