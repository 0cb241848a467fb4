#pragma once
// The session scrambler: once the login hands out a key of the form "XX" + key bytes, every string
// and every file chunk crossing the connection is disguised byte by byte. Zero bytes stay zero, so
// string terminators survive; each unit (one string, one chunk) starts again at the first key byte.
#include <cstddef>
#include <string>
#include <string_view>

namespace session {

// True when the key is longer than two characters and begins with "XX".
bool ScramblingKey(std::string_view key);

// Sending side: byte b under key byte k becomes ((b + k) mod 255) + 1; 0 stays 0.
unsigned char ScrambleByte(unsigned char b, unsigned char k);
// Receiving side: the exact inverse of ScrambleByte for every key byte.
unsigned char UnscrambleByte(unsigned char c, unsigned char k);

// Whole units; with a key that scrambles nothing the text passes unchanged.
std::string Scramble(std::string_view key, std::string_view text);
std::string Unscramble(std::string_view key, std::string_view text);
// The same over a byte range, in place.
void ScrambleBytes(std::string_view key, unsigned char* data, std::size_t count);
void UnscrambleBytes(std::string_view key, unsigned char* data, std::size_t count);

}  // namespace session
