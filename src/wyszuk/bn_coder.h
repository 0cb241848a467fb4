#pragma once
// Converters for Z39.50 targets that speak neither MARC-8 nor UTF-8: search terms written in the
// "BN {nnn}c" notation, and record text read from ISO 6937 into the program's Windows-1250 text.
// Each works one way only and overrides Convert alone; their byte maps stay the identity.
#include <string>
#include <string_view>

#include "session/coder.h"

namespace wyszuk {

// Windows text to the BN notation: a Polish letter becomes the three-digit code of its diacritic in
// braces followed by its base letter ("ś" -> "{834}s"); Ł and ł both become "{888}". Every other
// byte is copied.
class win_bn : public session::converter {
 public:
  std::string Convert(std::string_view text) const override;
};

// ISO 6937 text (a non-spacing diacritic byte before its base letter) to Windows text. The known
// pairs and single bytes give their letters; an unknown pair gives "{#", the diacritic's decimal
// code, the next byte and "}" (a blank standing for the next byte when the diacritic ends the text);
// any other byte from 0x80 gives "{", the byte and "}". Bytes below 0x80 are copied.
class bn_win : public session::converter {
 public:
  std::string Convert(std::string_view text) const override;
};

// The program-wide instances, made on first use and kept for the whole run.
const win_bn& win_to_bn();
const bn_win& bn_to_win();

}  // namespace wyszuk
