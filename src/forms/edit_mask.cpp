/*
 * Parses a mask into one position per edit-text character, then converts between a value (the text
 * form) and the fixed-width edit text and applies keystrokes to a State. Every editing call first
 * resizes State::text to size(), padding with the blank character, so a State may start empty or
 * stale. nextInput and prevInput skip literals; type, backspace and erase build on them, and paste
 * is type repeated. Case rules go through Unicode, so they reach accented CP1250 letters.
 */
#include "forms/edit_mask.h"

#include <QChar>

#include "platform/codepage.h"

namespace forms {

namespace {

QChar qch(unsigned char ch) { return QChar(platform::cp1250ToUnicode(ch)); }

// Bytes below 'A' never count; any other byte is a letter when its Unicode character is, so
// accented CP1250 letters pass.
bool isLetter(unsigned char ch) { return ch >= 'A' && qch(ch).isLetter(); }
bool isDigit(unsigned char ch) { return ch >= '0' && ch <= '9'; }

// When the converted character has no CP1250 byte, the original byte is kept.
unsigned char mapCase(unsigned char ch, bool upper) {
  const QChar q = qch(ch);
  const QChar c = upper ? q.toUpper() : q.toLower();
  const int b = platform::unicodeToCp1250(c.unicode());
  return b < 0 ? ch : (unsigned char)b;
}

}  // namespace

EditMask::EditMask(std::string_view mask) {
  // Split into fields at ';' not escaped by '\'.
  std::vector<std::string> fields(1);
  for (std::size_t i = 0; i < mask.size(); ++i) {
    // '\' escapes only in the first field, and both bytes are kept so that the position parser
    // below still sees the escape.
    if (mask[i] == '\\' && i + 1 < mask.size() && fields.size() == 1) {
      fields.back() += mask[i];
      fields.back() += mask[++i];
    } else if (mask[i] == ';' && fields.size() < 3) {
      fields.emplace_back();
    } else {
      fields.back() += mask[i];
    }
  }
  // Only a second field of exactly "0" drops literals; an empty one, as in "mask;;x", keeps them.
  if (fields.size() > 1) saveLiterals_ = fields[1] != "0";
  if (fields.size() > 2 && !fields[2].empty()) blank_ = fields[2][0];

  const std::string& m = fields[0];
  // The case rule in force is stored in every later position, literals included, until the next
  // '>', '<' or pair.
  Case letterCase = Case::None;
  for (std::size_t i = 0; i < m.size(); ++i) {
    const char c = m[i];
    switch (c) {
      // '!' adds no position; it only makes editText fill from the right.
      case '!': reverse_ = true; break;
      case '>':
        if (i + 1 < m.size() && m[i + 1] == '<') {
          letterCase = Case::None;
          ++i;
        } else {
          letterCase = Case::Upper;
        }
        break;
      case '<':
        if (i + 1 < m.size() && m[i + 1] == '>') {
          letterCase = Case::None;
          ++i;
        } else {
          letterCase = Case::Lower;
        }
        break;
      case '\\':
        // A '\' at the end of the mask adds nothing.
        if (i + 1 < m.size()) positions_.push_back({true, m[++i], letterCase});
        break;
      case 'L': case 'l': case 'A': case 'a': case 'C': case 'c': case '0': case '9': case '#':
        positions_.push_back({false, c, letterCase});
        break;
      case ':': positions_.push_back({true, ':', letterCase}); break;
      case '/': positions_.push_back({true, '.', letterCase}); break;
      case '_': positions_.push_back({true, ' ', letterCase}); break;
      default: positions_.push_back({true, c, letterCase}); break;
    }
  }
}

bool EditMask::isLiteral(std::size_t pos) const {
  // Positions past the mask count as literals, so required and accepts refuse them.
  return pos >= positions_.size() || positions_[pos].literal;
}

bool EditMask::required(std::size_t pos) const {
  if (isLiteral(pos)) return false;
  const char c = positions_[pos].ch;
  return c == 'L' || c == 'A' || c == 'C' || c == '0';
}

bool EditMask::accepts(std::size_t pos, unsigned char ch) const {
  if (isLiteral(pos)) return false;
  if (ch == ' ') return !required(pos);
  if (ch < 32) return false;
  switch (positions_[pos].ch) {
    case 'L': case 'l': return isLetter(ch);
    case 'A': case 'a': return isLetter(ch) || isDigit(ch);
    case 'C': case 'c': return true;
    case '0': case '9': return isDigit(ch);
    case '#': return isDigit(ch) || ch == '+' || ch == '-';
    default: return false;
  }
}

unsigned char EditMask::convert(std::size_t pos, unsigned char ch) const {
  if (pos >= positions_.size()) return ch;
  switch (positions_[pos].letterCase) {
    case Case::Upper: return mapCase(ch, true);
    case Case::Lower: return mapCase(ch, false);
    default: return ch;
  }
}

std::string EditMask::editText(std::string_view value) const {
  const std::size_t n = positions_.size();
  std::string out(n, blank_);
  for (std::size_t i = 0; i < n; ++i)
    if (positions_[i].literal) out[i] = positions_[i].ch;
  // The places the value's characters go to, in the order they are filled.
  std::vector<std::size_t> places;
  // With saved literals the value has one character per position, so literals are places too.
  for (std::size_t i = 0; i < n; ++i)
    if (saveLiterals_ || !positions_[i].literal) places.push_back(i);
  const std::size_t count = std::min(places.size(), value.size());
  for (std::size_t k = 0; k < count; ++k) {
    // From the right with '!': the value's last character goes into the last place.
    const std::size_t place = reverse_ ? places[places.size() - 1 - k] : places[k];
    const char c = reverse_ ? value[value.size() - 1 - k] : value[k];
    // A character landing on a literal's place is consumed but not written. Example: mask "00/00"
    // with value "12-34" gives "12.34"; mask "!9999" with value "42" gives "__42".
    if (!positions_[place].literal) out[place] = c == ' ' ? blank_ : c;
  }
  return out;
}

std::string EditMask::text(std::string_view editText) const {
  std::string out;
  for (std::size_t i = 0; i < positions_.size(); ++i) {
    // Missing positions read as blank, and every blank becomes a space, so a typed character equal
    // to the blank character reads as a space too.
    const char c = i < editText.size() ? editText[i] : blank_;
    if (positions_[i].literal) {
      if (saveLiterals_) out += positions_[i].ch;
    } else {
      out += c == blank_ ? ' ' : c;
    }
  }
  return out;
}

bool EditMask::complete(std::string_view editText) const {
  for (std::size_t i = 0; i < positions_.size(); ++i)
    if (required(i) && (i >= editText.size() || editText[i] == blank_ || editText[i] == ' '))
      return false;
  return true;
}

std::size_t EditMask::nextInput(std::size_t pos) const {
  while (pos < positions_.size() && positions_[pos].literal) ++pos;
  return std::min(pos, positions_.size());
}

std::size_t EditMask::prevInput(std::size_t pos) const {
  pos = std::min(pos, positions_.size());
  while (pos > 0) {
    --pos;
    if (!positions_[pos].literal) return pos;
  }
  return std::string::npos;
}

bool EditMask::type(State& s, unsigned char ch) const {
  s.text.resize(positions_.size(), blank_);
  // Typing ':' at cursor 2 of "00:00" only moves the cursor past the literal, to 3.
  if (s.cursor < positions_.size() && positions_[s.cursor].literal &&
      (unsigned char)positions_[s.cursor].ch == ch) {
    s.cursor = nextInput(s.cursor + 1);
    return true;
  }
  const std::size_t p = nextInput(s.cursor);
  // A refused character leaves text and cursor unchanged; otherwise a character typed on a literal
  // lands in the next input position.
  if (p >= positions_.size() || !accepts(p, ch)) return false;
  s.text[p] = ch == ' ' ? blank_ : char(convert(p, ch));
  s.cursor = nextInput(p + 1);
  return true;
}

void EditMask::clear(State& s, std::size_t from, std::size_t to) const {
  s.text.resize(positions_.size(), blank_);
  to = std::min(to, positions_.size());
  for (std::size_t i = from; i < to; ++i)
    if (!positions_[i].literal) s.text[i] = blank_;
  // The cursor is clamped to size() even when from lies beyond it.
  s.cursor = std::min(from, positions_.size());
}

void EditMask::backspace(State& s) const {
  s.text.resize(positions_.size(), blank_);
  const std::size_t p = prevInput(s.cursor);
  if (p == std::string::npos) return;
  s.text[p] = blank_;
  s.cursor = p;
}

void EditMask::erase(State& s) const {
  s.text.resize(positions_.size(), blank_);
  const std::size_t p = nextInput(s.cursor);
  // Unlike backspace, the cursor stays where it is.
  if (p < positions_.size()) s.text[p] = blank_;
}

void EditMask::paste(State& s, std::string_view text) const {
  for (unsigned char c : text) type(s, c);
}

}  // namespace forms
