#pragma once
// The challenge encoding of the login's password and of a password change.
#include <cstdint>
#include <string>
#include <string_view>

namespace session {

// Each character c at position p (from 1) gives N = challenge + p + code(c), written as one
// character 48 + (digits of N) followed by N in decimal; the result takes that text's characters
// alternately from its end and its start (last, first, last but one, second, ...).
// The empty text encodes to the empty text.
std::string EncodeLoginText(std::int32_t challenge, std::string_view text);

}  // namespace session
