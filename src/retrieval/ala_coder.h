#pragma once
// ALA (ANSEL) characters of MARC records and the Windows code page: the converters between them
// go through code page 852, whose codes the ALA table is written in.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "session/coder.h"

namespace retrieval {

// The ANSEL sequence of a code-page-852 code 0x80..0xFD, or empty when the table has none.
std::string_view AlaSequence(unsigned char cp852);

// ANSEL text to program text. A byte of 0x80 or more is matched against the table in code order
// (one- and two-byte sequences only); an unmatched byte is kept. The result then passes the
// code-page-852 to Windows map.
class ala_win : public session::converter {
 public:
  ala_win();
  std::string Convert(std::string_view ansel) const override;
  // The same conversion written to dest, which has room for ansel.size() bytes (the output is
  // never longer than the input). Returns the bytes written.
  std::size_t ConvertTo(std::string_view ansel, char* dest) const;

 private:
  session::converter inner_;
  // The reading of a byte, the inner map already applied: the output byte in the low 8 bits and
  // bit 9 set when it takes one byte, clear when two. For a byte b with a byte next after it, the
  // reading is reading_[b] + delta_[(reading_[b] >> 16) + next] in its low 10 bits: reading_[b]
  // holds the reading of b alone, and above it the start of b's row in delta_, the change a
  // following byte makes (row 0, all zero, serves every byte that begins no two-byte entry).
  std::array<std::uint32_t, 256> reading_{};
  std::vector<std::uint16_t> delta_;
  bool plainBelow80_ = false;  // every byte below 0x80 reads as itself
};

// Program text to ANSEL: the Windows to code-page-852 map, then every code with a table entry
// replaced by its sequence.
class win_ala : public session::converter {
 public:
  win_ala();
  std::string Convert(std::string_view text) const override;

 private:
  session::converter inner_;
};

// The program-wide instances, made on first use and kept for the whole run.
const ala_win& ala_to_win();
const win_ala& win_to_ala();

}  // namespace retrieval
