#pragma once
// Character-set maps: a 256-entry byte map with a conversion and a comparison through the map. The
// base of every converter of the system (upper-casing, sort keys, CP852/ALA, UTF-8, BN, ISO 6937).
#include <array>
#include <string>
#include <string_view>

namespace session {

class converter {
 public:
  // Kinds made by the programs: 5 CP852 -> Windows-1250, 8 Windows-1250 -> CP852, 9 upper-casing,
  // 10 sort keys. Any other kind (above 10 by custom) keeps the identity map.
  explicit converter(unsigned char kind = 0);
  virtual ~converter() = default;

  // Each byte replaced by its map entry; the length stays.
  virtual std::string Convert(std::string_view text) const;
  // 1, 0 or -1 over the mapped bytes; a common prefix makes the longer text the greater.
  virtual int Compare(std::string_view a, std::string_view b) const;

  unsigned char map(unsigned char b) const { return map_[b]; }

 protected:
  std::array<unsigned char, 256> map_;
};

// UTF-8 to Windows text. Undecodable or truncated sequences and characters without a CP1250
// counterpart become '?'.
class utf_win : public converter {
 public:
  std::string Convert(std::string_view utf8) const override;
};

// Windows text to UTF-8.
class win_utf : public converter {
 public:
  std::string Convert(std::string_view text) const override;
};

// The program-wide instances, made on first use and kept for the whole run.
const converter& upper_converter();  // kind 9
const converter& sort_converter();   // kind 10
const utf_win& utf_to_win();
const win_utf& win_to_utf();

}  // namespace session
