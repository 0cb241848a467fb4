#pragma once
// ALA (ANSEL) characters of MARC records and the Windows code page: the converters between them
// go through code page 852, whose codes the ALA table is written in.
#include <string>
#include <string_view>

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

 private:
  session::converter inner_;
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
