/*
 * Encodes in two passes: it first builds mid from each character's digit-count-prefixed number,
 * then reads mid alternately from both ends into out.
 */
#include "session/users.h"

namespace session {

std::string EncodeLoginText(std::int32_t challenge, std::string_view text) {
  std::string mid;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // The sum is taken in 64 bits, so a challenge near the int32 limit plus position and byte
    // cannot overflow.
    const std::int64_t n = static_cast<std::int64_t>(challenge) + static_cast<std::int64_t>(i + 1) +
                           static_cast<unsigned char>(text[i]);
    const std::string digits = std::to_string(n);
    // For example, challenge 5 and 'A' (65) at position 1 give N = 71, written as '2' followed by
    // "71".
    mid += static_cast<char>(48 + digits.size());
    mid += digits;
  }
  std::string out;
  out.reserve(mid.size());
  std::size_t lo = 0, hi = mid.size();
  bool fromEnd = true;
  while (lo < hi) {
    if (fromEnd) out += mid[--hi];
    else out += mid[lo++];
    fromEnd = !fromEnd;
  }
  return out;
}

}  // namespace session
