/*
 * Splits a display-markup line into plain text and escape-led commands and reads the arguments of
 * those commands. ParseMarkupLine gives the pieces; the colour, integer, factor, style, link and
 * object readers each take one argument and report a bad one by returning false or a default
 * rather than throwing. EscapeMarkupBytes and UnescapeMarkupBytes move bytes that would otherwise
 * break a line into two-byte escapes and back.
 */
#include "forms/display_markup.h"

#include <charconv>
#include <cmath>

#include "session/text_utils.h"

namespace forms {

std::vector<MarkupPiece> ParseMarkupLine(std::string_view line) {
  std::vector<MarkupPiece> pieces;
  std::size_t pos = 0;
  while (pos < line.size()) {
    const std::size_t esc = line.find(kMarkupEsc, pos);
    if (esc == std::string_view::npos) {
      pieces.push_back({false, 0, std::string(line.substr(pos))});
      break;
    }
    if (esc > pos) pieces.push_back({false, 0, std::string(line.substr(pos, esc - pos))});
    // A command runs from its escape byte to the next kMarkupSub or the end of the line; an escape
    // inside that span belongs to the command's text.
    const std::size_t sub = line.find(kMarkupSub, esc + 1);
    const std::size_t end = sub == std::string_view::npos ? line.size() : sub;
    MarkupPiece cmd{true, 0, {}};
    // An escape directly followed by kMarkupSub or the line's end still gives a command piece,
    // with letter 0 and empty text.
    if (esc + 1 < end) {
      cmd.letter = line[esc + 1];
      cmd.text = std::string(line.substr(esc + 2, end - esc - 2));
    }
    pieces.push_back(std::move(cmd));
    // Text after kMarkupSub is plain again: "ab", escape, "Cred", kMarkupSub, "cd" gives plain
    // "ab", command C with "red", plain "cd".
    pos = sub == std::string_view::npos ? line.size() : sub + 1;
  }
  return pieces;
}

std::string UnescapeMarkupBytes(std::string_view escaped) {
  static const char table[6] = {0, '\x00', '\x1A', '\x1B', '\x0D', '\x7C'};
  std::string out;
  out.reserve(escaped.size());
  for (std::size_t i = 0; i < escaped.size(); ++i) {
    if (escaped[i] != kMarkupEsc) {
      out.push_back(escaped[i]);
      continue;
    }
    if (i + 1 >= escaped.size()) break;  // a lone ESC at the end carries no byte
    const unsigned char code = static_cast<unsigned char>(escaped[++i]);
    // Codes 1 to 5 give back the byte that EscapeMarkupBytes turned into that code. Any other byte
    // after the escape stands for itself, so an escape doubled gives one escape byte.
    out.push_back(code >= 1 && code <= 5 ? table[code] : static_cast<char>(code));
  }
  return out;
}

std::string EscapeMarkupBytes(std::string_view raw) {
  std::string out;
  out.reserve(raw.size() + raw.size() / 8);
  for (char c : raw) {
    switch (c) {
      case '\x00': out += "\x1B\x01"; break;
      case '\x1A': out += "\x1B\x02"; break;
      case '\x1B': out += "\x1B\x03"; break;
      case '\x0D': out += "\x1B\x04"; break;
      case '\x7C': out += "\x1B\x05"; break;
      default: out.push_back(c);
    }
  }
  return out;
}

namespace {

bool ParseHex(std::string_view digits, std::uint32_t& value) {
  // More than 8 hex digits would overflow 32 bits, so they are refused rather than wrapped.
  if (digits.empty() || digits.size() > 8) return false;
  std::uint32_t v = 0;
  for (char c : digits) {
    int d;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
    else return false;
    v = v * 16 + std::uint32_t(d);
  }
  value = v;
  return true;
}

}  // namespace

bool ParseMarkupColour(std::string_view argument, std::uint32_t& colour) {
  if (argument.empty()) return false;
  switch (argument[0]) {
    case '$': {
      std::uint32_t v;
      if (!ParseHex(argument.substr(1), v)) return false;
      // Only the low 24 bits are kept, so "$1FFFFFF" reads as 0xFFFFFF.
      colour = v & 0xFFFFFF;
      return true;
    }
    case '0': colour = 0x000000; return true;
    case 'B': colour = 0xFF0000; return true;
    case 'G': colour = 0x008000; return true;
    case 'L': colour = 0x00FF00; return true;
    case 'R': colour = 0x0000FF; return true;
    case 'Y': colour = 0x00FFFF; return true;
    default: return false;
  }
}

bool ParseMarkupInteger(std::string_view argument, int& value) {
  std::size_t i = 0;
  while (i < argument.size() && argument[i] == ' ') ++i;
  std::string_view rest = argument.substr(i);
  if (!rest.empty() && rest[0] == '$') {
    std::uint32_t v;
    if (!ParseHex(rest.substr(1), v)) return false;
    value = static_cast<int>(v);  // the toolkit reads "$FFFFFFFF" as -1
    return true;
  }
  bool negative = false;
  if (!rest.empty() && (rest[0] == '+' || rest[0] == '-')) {
    negative = rest[0] == '-';
    rest.remove_prefix(1);
  }
  if (rest.empty()) return false;
  long long v = 0;
  for (char c : rest) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
    // The bound is one above INT_MAX so that "-2147483648" passes here; a positive 2147483648 is
    // refused after the sign is applied.
    if (v > 2147483648LL) return false;
  }
  if (negative) v = -v;
  if (v > 2147483647LL) return false;
  value = static_cast<int>(v);
  return true;
}

bool ParseMarkupFactor(std::string_view argument, double& factor) {
  // Digits with at most one "." and an optional sign; the locale plays no part.
  std::size_t i = 0;
  while (i < argument.size() && argument[i] == ' ') ++i;
  std::string_view rest = argument.substr(i);
  if (!rest.empty() && rest[0] == '+') rest.remove_prefix(1);
  if (rest.empty()) return false;
  for (char c : rest)
    if (!((c >= '0' && c <= '9') || c == '.' || c == '-')) return false;
  double v = 0;
  const auto [ptr, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), v,
                                         std::chars_format::fixed);
  if (ec != std::errc() || ptr != rest.data() + rest.size()) return false;
  // The factor must lie in (0, 100]: "1.5" gives 1.5, while "0" and "100.5" are refused.
  if (!std::isfinite(v) || v <= 0 || v > 100) return false;
  factor = v;
  return true;
}

MarkupStyle ParseMarkupStyle(std::string_view argument) {
  MarkupStyle s;
  for (char c : argument) {
    // Every other character is ignored, and repeats do no harm: "BIB" gives bold and italic.
    if (c == 'B') s.bold = true;
    if (c == 'I') s.italic = true;
  }
  return s;
}

MarkupLink SplitMarkupLink(std::string_view argument) {
  if (auto cut = session::CutAt(argument, "||")) return {std::move(cut->first), std::move(cut->second)};
  // Without "||" but with a cut by CutAt's default separator, the whole argument stays the first
  // member and only the part after the cut becomes the second.
  if (auto cut = session::CutAt(argument)) return {std::string(argument), std::move(cut->second)};
  return {std::string(argument), std::string(argument)};
}

MarkupObject SplitMarkupObject(std::string_view argument, bool dataIsDefaultAction) {
  if (auto cut = session::CutAt(argument, "||")) return {std::move(cut->first), std::move(cut->second)};
  // Without "||", the argument is the second member; the first is the same argument only when
  // dataIsDefaultAction is set, and is empty otherwise.
  return {dataIsDefaultAction ? std::string(argument) : std::string(), std::string(argument)};
}

}  // namespace forms
