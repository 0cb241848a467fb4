// The built-in functions of the script language (the operation codes 18 to 56 of the function
// table). Arguments are popped in reverse: for f(a, b, c) the first pop gives c.
#include <QTime>
#include <algorithm>
#include <cstdint>
#include <limits>

#include "forms/interpreter.h"
#include "platform/codepage.h"
#include "session/coder.h"
#include "session/text_utils.h"

using namespace platform::literals;

namespace forms {

namespace {

// Most items AGREGATE groups (its tables take some hundred bytes an item).
constexpr std::size_t kMaxAggregateItems = 100'000;

// A 64-bit signed decimal integer: leading blanks, an optional sign, digits and nothing else.
bool parseInteger(const std::string& text, std::int64_t& value) {
  // Only spaces are skipped in front; a trailing blank, a tab or any other character fails the
  // whole text.
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  // A text that is empty, all blanks or only a sign is no number.
  if (i == text.size()) return false;
  // The magnitude limit is one larger for negatives, so "-9223372036854775808" parses, while the
  // same digits without a sign fail.
  const std::uint64_t limit = negative ? std::uint64_t(std::numeric_limits<std::int64_t>::max()) + 1
                                       : std::uint64_t(std::numeric_limits<std::int64_t>::max());
  std::uint64_t v = 0;
  for (; i < text.size(); ++i) {
    char c = text[i];
    if (c < '0' || c > '9') return false;
    unsigned d = unsigned(c - '0');
    // The test is v * 10 + d > limit rearranged, so v never goes past the limit.
    if (v > (limit - d) / 10) return false;
    v = v * 10 + d;
  }
  // Negated in unsigned arithmetic, so the lowest value converts back without signed overflow.
  value = negative ? std::int64_t(0 - v) : std::int64_t(v);
  return true;
}

// Any text that is not an integer counts as 0: ADD('x', '5') gives "5".
std::int64_t numberOrZero(const std::string& text) {
  std::int64_t v = 0;
  return parseInteger(text, v) ? v : 0;
}

// The conversion error of CHR, DATE and TIME: a text that is not an integer in [low, high].
std::int64_t requireInteger(const std::string& text, std::int64_t low, std::int64_t high) {
  std::int64_t v = 0;
  if (!parseInteger(text, v) || v < low || v > high)
    throw ScriptError("'" + text + "' nie jest poprawną liczbą całkowitą"_cp);
  return v;
}

// Sums and products wrap around as 64-bit two's complement numbers do.
std::int64_t wrapAdd(std::int64_t a, std::int64_t b) {
  // Unsigned arithmetic wraps by definition; SUCC of the largest value gives the smallest.
  return std::int64_t(std::uint64_t(a) + std::uint64_t(b));
}
std::int64_t wrapMul(std::int64_t a, std::int64_t b) {
  return std::int64_t(std::uint64_t(a) * std::uint64_t(b));
}

// Digits are produced lowest first and reversed at the end; the sign is pushed last so that it
// lands in front.
std::string decimal(__int128 v) {
  if (v == 0) return "0";
  bool negative = v < 0;
  // The magnitude is taken as unsigned, where negating any value, the most negative one included,
  // is defined.
  unsigned __int128 u = negative ? (unsigned __int128)0 - (unsigned __int128)v : (unsigned __int128)v;
  std::string s;
  while (u) {
    s.push_back(char('0' + int(u % 10)));
    u /= 10;
  }
  if (negative) s.push_back('-');
  std::reverse(s.begin(), s.end());
  return s;
}

// The decimal text of a non-negative number.
std::string decimalUnsigned(unsigned __int128 u) {
  if (u == 0) return "0";
  std::string s;
  for (; u; u /= 10) s.push_back(char('0' + int(u % 10)));
  std::reverse(s.begin(), s.end());
  return s;
}

// Adds 1 to the last digit of a decimal text, carrying; false when the carry runs off the front.
bool incrementDigits(std::string& digits) {
  // "199" becomes "200" and returns true; "99" becomes "00" and returns false.
  for (std::size_t i = digits.size(); i-- > 0;) {
    if (digits[i] != '9') {
      ++digits[i];
      return true;
    }
    digits[i] = '0';
  }
  return false;
}

// DIV(a, b, d): "-" for an invalid operand, b = 0 or a count of decimals that is not an integer.
// With d <= 0 the nearest integer (halves to the even one); with d > 0 the quotient with d decimals
// after "," (halves away from zero), computed exactly by long division. A result longer than room
// ends the run.
std::string divide(const std::string& a, const std::string& b, const std::string& d,
                   std::size_t room) {
  std::int64_t x = 0, y = 0, digits = 0;
  if (!parseInteger(a, x) || !parseInteger(b, y) || y == 0) return "-";
  if (!parseInteger(d, digits) || digits < std::numeric_limits<std::int32_t>::min() ||
      digits > std::numeric_limits<std::int32_t>::max())
    return "-";
  // The quotient's sign, used for rounding and for the minus in front.
  const int sign = (x < 0) == (y < 0) ? 1 : -1;
  const __int128 ay = y < 0 ? -(__int128)y : (__int128)y;
  if (digits <= 0) {
    // Truncating division; the remainder takes x's sign, hence its absolute value below.
    __int128 q = (__int128)x / y, r = (__int128)x % y;
    __int128 twice = 2 * (r < 0 ? -r : r);
    // DIV('7', '2', '0'): q 3, r 1, twice 2 equals 2 and q is odd, so the result is 4; DIV('5',
    // '2', '0') stays 2, and DIV('-7', '2', '0') gives -4.
    if (twice > ay || (twice == ay && q % 2 != 0)) q += sign;
    return decimal(q);
  }
  // Checked before the digits are built, so a huge count of decimals ends the run instead of being
  // allocated.
  if (std::uint64_t(digits) + 24 > room) throw ScriptError(TInterpreter::RunTooLargeText());
  const unsigned __int128 ux = x < 0 ? (unsigned __int128)0 - (unsigned __int128)(__int128)x
                                     : (unsigned __int128)x;
  const unsigned __int128 uy = (unsigned __int128)ay;
  std::string whole = decimalUnsigned(ux / uy);
  std::string fraction(std::size_t(digits), '0');
  unsigned __int128 r = ux % uy;
  // Long division on the magnitudes; digits not reached stay '0' once the remainder is 0.
  for (std::size_t i = 0; i < fraction.size() && r != 0; ++i) {
    r *= 10;
    fraction[i] = char('0' + int(r / uy));
    r %= uy;
  }
  // DIV('2', '3', '2') gives digits 66 with remainder 2, and 4 >= 3 raises them to "0,67"; a carry
  // through every digit grows the whole part.
  if (2 * r >= uy && r != 0 && !incrementDigits(fraction) && !incrementDigits(whole))
    whole.insert(0, "1");
  // A result that rounds to zero gets no minus: DIV('-1', '1000', '2') is "0,00".
  const bool zero = whole == "0" && fraction.find_first_not_of('0') == std::string::npos;
  return (sign < 0 && !zero ? "-" : "") + whole + "," + fraction;
}

// Inverts a personal name: "Kowalski, Jan [red.]" and "Kowalski Jan" become "Jan Kowalski ...".
std::string reverseName(const std::string& s) {
  if (s.empty()) return {};
  std::string rest = s, suffix;
  // A trailing bracketed part, with the blanks in front of it, is set aside and put back at the
  // end: "B, A [x]" gives "A B [x]".
  if (s.back() == ']') {
    std::size_t open = s.rfind('[');
    if (open != std::string::npos) {
      std::size_t start = open;
      while (start > 0 && s[start - 1] == ' ') --start;
      suffix = s.substr(start);
      rest = s.substr(0, start);
    }
  }
  // A comma separates first; only without a comma does the first blank, so "B A" also gives "A B".
  std::size_t sep = rest.find(',');
  if (sep == std::string::npos) sep = rest.find(' ');
  // A single word is returned unchanged, with any suffix.
  if (sep == std::string::npos) return rest + suffix;
  std::string after = rest.substr(sep + 1);
  // Blanks after the separator are dropped.
  after.erase(0, std::min(after.find_first_not_of(' '), after.size()));
  return after + " " + rest.substr(0, sep) + suffix;
}

// A result longer than room ends the run.
std::string replaceAll(const std::string& s, const std::string& from, const std::string& to,
                       std::size_t room) {
  // An empty search text is not replaced anywhere; the text comes back unchanged.
  if (from.empty()) return s;
  std::string out;
  std::size_t pos = 0;
  for (std::size_t hit; (hit = s.find(from, pos)) != std::string::npos; pos = hit + from.size()) {
    out.append(s, pos, hit - pos);
    out += to;
    // The length is checked after each replacement.
    if (out.size() > room) throw ScriptError(TInterpreter::RunTooLargeText());
  }
  out.append(s, pos, std::string::npos);
  return out;
}

std::string omitSubfieldMarks(const std::string& s, char mark) {
  std::string out;
  // Each mark and the one character after it are dropped, so mark, a, X, mark, b, Y gives "XY"; a
  // mark at the very end drops only itself.
  for (std::size_t i = 0; i < s.size();) {
    if (s[i] == mark) {
      i += 2;
    } else {
      out.push_back(s[i++]);
    }
  }
  return out;
}

std::string subfield(const std::string& s, char mark, const std::string& code) {
  // Only the first mark followed by the code counts; the value runs to the next mark or to the
  // end.
  std::size_t at = s.find(std::string(1, mark) + code);
  if (at == std::string::npos) return {};
  std::size_t start = at + 1 + code.size();
  std::size_t end = s.find(mark, start);
  return s.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

std::string marker(const std::string& s, char mark) {
  std::size_t at = s.find(mark);
  // The one character after the first mark, or "" when there is no mark or the mark is last.
  if (at == std::string::npos || at + 1 >= s.size()) return {};
  return s.substr(at + 1, 1);
}

std::string aggregate(const std::string& text, const std::string& separator) {
  if (!separator.empty()) {
    // Items are the separators plus one; counting throws at the first excess, before
    // CompressRanges works on the text.
    std::size_t items = 1;
    for (std::size_t p = text.find(separator); p != std::string::npos;
         p = text.find(separator, p + separator.size()))
      if (++items > kMaxAggregateItems)
        throw ScriptError("AGREGATE: za dużo elementów (najwyżej "_cp +
                          std::to_string(kMaxAggregateItems) + ")");
  }
  return session::CompressRanges(text, separator);
}

// Script truth: "" is true and "N" is false, as MATCHES, GT and GE return it.
const char* truth(bool b) { return b ? "" : "N"; }

}  // namespace

void TInterpreter::function(std::uint8_t op) {
  // Dispatch by argument count: one-argument codes return in this switch, three-argument codes in
  // the next block, and all others take two.
  switch (op) {
    // One argument.
    case OP_REVERSE: return push(reverseName(pop()));
    case OP_UP: return push(session::upper_converter().Convert(pop()));
    case OP_CFG: return push(ConfigValue(pop()));
    case OP_SUCC: {
      std::int64_t v = 0;
      // A non-integer gives "0" rather than 1.
      return push(parseInteger(pop(), v) ? std::to_string(wrapAdd(v, 1)) : "0");
    }
    case OP_ASCII: {
      std::string s = pop();
      // The first byte's code as unsigned, 0 to 255; an empty text gives "0".
      return push(s.empty() ? "0" : std::to_string(unsigned((unsigned char)s[0])));
    }
    case OP_CHR: {
      std::string s = pop();
      // Two checks give two messages: a non-integer or a value outside int32 fails in
      // requireInteger, and any other value outside 0 to 255 fails here.
      std::int64_t code = requireInteger(s, std::numeric_limits<std::int32_t>::min(),
                                         std::numeric_limits<std::int32_t>::max());
      if (code < 0 || code > 255) throw ScriptError("'" + s + "' nie jest kodem znaku (0..255)"_cp);
      return push(std::string(1, char(code)));
    }
    case OP_TRIM: return push(session::TrimBlanks(pop()));
    case OP_DATE: {
      std::string s = pop();
      // An empty argument means 0 days.
      int days = s.empty() ? 0
                           : int(requireInteger(s, std::numeric_limits<std::int32_t>::min(),
                                                std::numeric_limits<std::int32_t>::max()));
      return push(session::DateAfterDays(days));
    }
    case OP_TIME: {
      std::string s = pop();
      // The argument is only validated; the result is always the current time as hhmmss.
      if (!s.empty())
        requireInteger(s, std::numeric_limits<std::int32_t>::min(),
                       std::numeric_limits<std::int32_t>::max());
      return push(QTime::currentTime().toString("hhmmss").toStdString());
    }
    case OP_OMIT: {
      std::string s = pop();
      return push(omitSubfieldMarks(s, SubfieldMark()));
    }
    case OP_MARKER: {
      std::string s = pop();
      return push(marker(s, SubfieldMark()));
    }
    case OP_MAK: return push(session::DecodeTildeEscapes(pop()));
    case OP_URI: return push(session::PercentEncode(pop()));
    case OP_UTF8: return push(session::win_to_utf().Convert(pop()));
    case OP_EXTERNAL: {
      std::string s = pop();
      // Without an external function set, the result is "".
      return push(external_ && *external_ ? (*external_)(s) : std::string());
    }
    case OP_REFERENCES: return push(RecordReferences(pop()));
    default: break;
  }

  if (op == OP_SEP || op == OP_DIV || op == OP_REPLACE || op == OP_SELECT || op == OP_NEXT) {
    // Popped in reverse, so a is the first argument.
    std::string c = pop(), b = pop(), a = pop();
    switch (op) {
      case OP_SEP: return push(session::JoinNonEmpty(a, b, c));
      case OP_DIV: return push(divide(a, b, c, room()));
      case OP_REPLACE: return push(replaceAll(a, b, c, room()));
      case OP_SELECT: return push(SelectEntries(a, b, c));
      // NEXT joins its first two arguments into one text before the lookup.
      default: return push(NextEntry(a + b, c));
    }
  }

  // Two arguments.
  std::string b = pop(), a = pop();
  switch (op) {
    case OP_HEAD: {
      // HEAD gives the part before the first occurrence of b, or "" when b is empty or absent;
      // TAIL gives the part after it, or all of a.
      std::size_t at = b.empty() ? std::string::npos : a.find(b);
      return push(at == std::string::npos ? std::string() : a.substr(0, at));
    }
    case OP_TAIL: {
      std::size_t at = b.empty() ? std::string::npos : a.find(b);
      return push(at == std::string::npos ? a : a.substr(at + b.size()));
    }
    // TA appends b only to a non-empty a; PR gives a + b only when b is non-empty, so PR('x', '')
    // is "".
    case OP_TA: return push(a.empty() ? std::string() : a + b);
    case OP_PR: return push(b.empty() ? std::string() : a + b);
    case OP_MATCHES: return push(truth(session::WildMatch(a, b)));
    case OP_POSITION_OF: {
      // The 1-based position of a in b: POSITION('b', 'abc') is "2"; an absent or empty a gives
      // "".
      std::size_t at = a.empty() ? std::string::npos : b.find(a);
      return push(at == std::string::npos ? std::string() : std::to_string(at + 1));
    }
    case OP_ADD: return push(std::to_string(wrapAdd(numberOrZero(a), numberOrZero(b))));
    case OP_MUL: {
      std::int64_t x = 0, y = 0;
      // Unlike ADD, one non-integer operand makes the whole product "0".
      if (!parseInteger(a, x) || !parseInteger(b, y)) return push("0");
      return push(std::to_string(wrapMul(x, y)));
    }
    case OP_GT: return push(truth(numberOrZero(a) > numberOrZero(b)));
    case OP_GE: return push(truth(numberOrZero(a) >= numberOrZero(b)));
    case OP_AGREGATE: return push(aggregate(a, b));
    case OP_FORM: return push(session::ApplyMask(a, b));
    case OP_RFORM: return push(session::ApplyMaskRight(a, b));
    case OP_SUBFIELD: return push(subfield(a, SubfieldMark(), b));
    // FIRST and LAST, like NEXT, join their two arguments before the lookup.
    case OP_FIRST: return push(FirstEntry(a + b));
    case OP_FIND: return push(FindEntry(a, b));
    case OP_LAST: return push(LastEntry(a + b));
    default:
      Message("INTERPRETE: nieznana instrukcja " + std::to_string(op));
      // The operands are already taken; leave a value so the expression stays balanced.
      return push(std::string());
  }
}

}  // namespace forms
