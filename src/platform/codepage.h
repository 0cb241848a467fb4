#pragma once
// Windows-1250 text: the engine keeps every text as single-byte CP1250 in std::string (as on the
// wire and in files); widgets get QString through these calls only.
#include <QString>
#include <string>
#include <string_view>

namespace platform {

// The Unicode character of a CP1250 byte. The five bytes without a character (0x81, 0x83, 0x88,
// 0x90, 0x98) map to the C1 control of the same number, so every byte survives a round trip.
char16_t cp1250ToUnicode(unsigned char byte);

// The CP1250 byte of a Unicode character, or -1 when the code page has none.
int unicodeToCp1250(char32_t ch);
// UTF-16 text with each letter that is followed by combining marks composed into its precomposed
// character where Unicode has one (normalisation form C); other text comes back as it was.
std::u16string composeCharacters(std::u16string_view utf16);

QString toQt(std::string_view cp1250);
// Characters without a CP1250 counterpart become '?', the code page's default character.
std::string fromQt(const QString& text);

// UTF-8 (as the source's literals are written) to CP1250; undecodable or unmappable input gives '?'.
std::string utf8ToCp1250(std::string_view utf8);
std::string cp1250ToUtf8(std::string_view cp1250);

namespace literals {
// "Błąd!"_cp is the CP1250 text of a UTF-8 literal.
inline std::string operator""_cp(const char* s, std::size_t n) { return utf8ToCp1250({s, n}); }
}  // namespace literals

}  // namespace platform
