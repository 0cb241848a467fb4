#pragma once
// String helpers shared by the windows and the script language. All texts are CP1250 bytes.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace session {

// The trims. Which bytes count as blanks differs by where the text comes from, so each caller
// names its set; ' ' alone is the system's own.
enum class Blanks {
  Space,          // ' ' only
  SpaceOrTab,     // ' ' and tab: settings files, HTTP headers, import definitions
  SpaceOrNewline, // ' ' and LF: lines of a downloaded list
  Controls,       // every byte up to ' ', control characters included
};
// The text without the blanks at both ends, as a view into text.
std::string_view TrimView(std::string_view text, Blanks blanks = Blanks::Space);
std::string Trim(std::string_view text, Blanks blanks = Blanks::Space);
std::string TrimLeft(std::string_view text, Blanks blanks = Blanks::Space);
std::string TrimRight(std::string_view text, Blanks blanks = Blanks::Space);
// Removes leading and trailing blanks (only ' ').
std::string TrimBlanks(std::string_view text);

// Upper- and lower-casing of the ASCII letters alone: every other byte, the Polish letters of
// CP1250 included, stays (names of fonts, report keywords and form keywords).
std::string UpperAscii(std::string text);
std::string LowerAscii(std::string text);
char UpperAscii(char c);
// The system's upper-casing of CP1250 text, Polish letters included (the shared converter).
std::string UpperCp1250(std::string_view text);

// Takes the piece before the first separator (blanks around it removed) off the front of text,
// separator included. Without a separator the piece is the whole trimmed text and text becomes "".
std::string SplitOff(std::string& text, std::string_view separator);

// As SplitOff, but the piece keeps its blanks unless options hold 'L' (leading) and/or 'R'
// (trailing).
std::string SplitOffTrim(std::string& text, std::string_view separator, std::string_view options);

// How a list of pieces divided by "|" bars is read.
enum class BarList {
  // Every piece between bars, also an empty one after a final bar: "a|b|" gives a, b and "";
  // "" gives one empty piece.
  Pieces,
  // Each piece is ended by a bar, the last one's may be missing: "a|b|" and "a|b" give a and b;
  // "" gives none.
  Terminated,
};
// Whether each piece loses the blanks (' ' only) around it.
enum class BarTrim { Keep, Blanks };

// The pieces of a "|" list, read as kind says.
std::vector<std::string> SplitBars(std::string_view text, BarList kind, BarTrim trim = BarTrim::Keep);
// The names of a "|"-separated list, trimmed, the empty ones left out.
std::vector<std::string> SplitNames(std::string_view names);
// The text before the first "|" and the text after it, blanks kept; without a bar, the whole text
// and "".
std::pair<std::string, std::string> SplitAtBar(std::string_view text);
// The text before the first separator and the text after it, blanks kept; nothing when the
// separator does not occur, so that "a" and "a|" differ.
std::optional<std::pair<std::string, std::string>> CutAt(std::string_view text, std::string_view separator = "|");

// What BarPairs makes of a last name with no "|" after it, as "b" in "a|1|b".
enum class LoneName { EmptyValue, Dropped };
// A Terminated list "name|value|name|value|" read two by two; the last value's bar may be missing.
std::vector<std::pair<std::string, std::string>> BarPairs(std::string_view text, BarTrim trim = BarTrim::Keep,
                                                          LoneName lone = LoneName::EmptyValue);

// a + separator + b when both are non-empty, otherwise whichever is non-empty.
std::string JoinNonEmpty(std::string_view a, std::string_view separator, std::string_view b);

// The whole text against a pattern: '*' any run, '?' one character, '\' quotes the next pattern
// character (a final '\' matches a '\'); case counts.
bool WildMatch(std::string_view text, std::string_view pattern);

// Mask from the left: 'A' takes the next text character, '\' skips one, others are copied; the
// result ends where 'A' or '\' finds the text used up.
std::string ApplyMask(std::string_view text, std::string_view mask);
// The same from the right ends of both.
std::string ApplyMaskRight(std::string_view text, std::string_view mask);

// Today plus n days as YYYYMMDD.
std::string DateAfterDays(int n);

// Digits and ASCII letters stay; every other byte becomes '%' and two upper-case hex digits.
std::string PercentEncode(std::string_view text);

// Replaces the "~" escapes of imported texts by CP1250 characters.
std::string DecodeTildeEscapes(std::string text);

// Joins items whose numbers run on (A1, A2, A3) into ranges ("A1 - A3"); each written piece is
// followed by the separator.
std::string CompressRanges(std::string_view text, std::string_view separator);

}  // namespace session
