/*
 * Implements the byte scrambler. apply walks the bytes with the key after its "XX" prefix and
 * restarts at the first key byte on each call; ScrambleBytes and UnscrambleBytes only pick the
 * per-byte operation.
 */
#include "session/bufor.h"

namespace session {

bool ScramblingKey(std::string_view key) { return key.size() > 2 && key.substr(0, 2) == "XX"; }

unsigned char ScrambleByte(unsigned char b, unsigned char k) {
  if (b == 0) return 0;
  // Example: b 10 under k 3 gives 14, and b 255 under k 0 gives 1, since the mod wraps to 0 before
  // the +1.
  return static_cast<unsigned char>((b + k) % 255 + 1);
}

unsigned char UnscrambleByte(unsigned char c, unsigned char k) {
  if (c == 0) return 0;
  // c - 1 = (b + k) mod 255, so b = (c - 1 - k) mod 255, taken in 1..255 (0 is never produced).
  int b = (static_cast<int>(c) - 1 - k) % 255;
  // % keeps the sign of a negative dividend, so 1 under key 0 gives 0 and is lifted to 255, and 46
  // under key 100 gives -55, lifted to 200.
  if (b <= 0) b += 255;
  return static_cast<unsigned char>(b);
}

namespace {

template <unsigned char (*Op)(unsigned char, unsigned char)>
void apply(std::string_view key, unsigned char* data, std::size_t count) {
  // A key that passes this check has at least one byte after "XX", so the key cycle below never
  // runs on an empty key.
  if (!ScramblingKey(key)) return;
  const std::string_view k = key.substr(2);
  std::size_t j = 0;
  for (std::size_t i = 0; i < count; ++i) {
    data[i] = Op(data[i], static_cast<unsigned char>(k[j]));
    if (++j == k.size()) j = 0;
  }
}

}  // namespace

void ScrambleBytes(std::string_view key, unsigned char* data, std::size_t count) {
  apply<ScrambleByte>(key, data, count);
}

void UnscrambleBytes(std::string_view key, unsigned char* data, std::size_t count) {
  apply<UnscrambleByte>(key, data, count);
}

std::string Scramble(std::string_view key, std::string_view text) {
  std::string s(text);
  ScrambleBytes(key, reinterpret_cast<unsigned char*>(s.data()), s.size());
  return s;
}

std::string Unscramble(std::string_view key, std::string_view text) {
  std::string s(text);
  UnscrambleBytes(key, reinterpret_cast<unsigned char*>(s.data()), s.size());
  return s;
}

}  // namespace session
