#pragma once
// Display markup: the lines of list entries, record views and script output. A line is text with
// in-line commands ESC, a letter, an argument and SUB (a command without SUB runs to the end of
// the line). Everything outside commands is shown literally. All texts are CP1250 bytes.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace forms {

constexpr char kMarkupEsc = '\x1B';
constexpr char kMarkupSub = '\x1A';

// One piece of a line: a run of text, or a command with its letter and argument. A command with
// no letter (ESC at the very end, or ESC directly followed by SUB) has letter 0.
struct MarkupPiece {
  bool command = false;
  char letter = 0;
  std::string text;  // the run's text, or the command's argument

  bool operator==(const MarkupPiece&) const = default;
};

std::vector<MarkupPiece> ParseMarkupLine(std::string_view line);

// Raw bytes inside an argument (an in-line picture): ESC 0x01..0x05 stand for NUL, SUB, ESC, CR
// and "|". Unescaping keeps every other byte; ESC followed by any other byte gives that byte, and
// an ESC at the very end is dropped.
std::string UnescapeMarkupBytes(std::string_view escaped);
std::string EscapeMarkupBytes(std::string_view raw);

// The colour of a "C" or "R" argument as 0x00BBGGRR: "$" and hexadecimal digits, or one of the
// letters 0 B G L R Y. False (colour untouched) for any other argument, a malformed or too long
// hexadecimal number included.
bool ParseMarkupColour(std::string_view argument, std::uint32_t& colour);

// A decimal integer as the toolkit reads one for "X" and "Y": leading blanks, an optional sign and
// digits, or "$" and hexadecimal digits; it must fit 32 bits. False when malformed.
bool ParseMarkupInteger(std::string_view argument, int& value);

// The "H" font factor: a decimal number with "." as the decimal point. False (factor untouched)
// when malformed, not above 0, or beyond 100 times the font.
bool ParseMarkupFactor(std::string_view argument, double& factor);

// The text style of an "S" argument: plain, bold for each "B", italic for each "I".
struct MarkupStyle {
  bool bold = false;
  bool italic = false;
  bool operator==(const MarkupStyle&) const = default;
};
MarkupStyle ParseMarkupStyle(std::string_view argument);

// "L": action "||" shown text; or, with a single "|", the part after it is shown and the whole
// argument sent; otherwise the whole argument is shown and sent.
struct MarkupLink {
  std::string action;
  std::string shown;
};
MarkupLink SplitMarkupLink(std::string_view argument);

// "B", "I" and "?": action (or name) "||" data. Without "||" the data alone; for "B" and "?" the
// data (a file name) is then also the action or name, for "I" there is no action.
struct MarkupObject {
  std::string action;
  std::string data;
};
MarkupObject SplitMarkupObject(std::string_view argument, bool dataIsDefaultAction);

}  // namespace forms
