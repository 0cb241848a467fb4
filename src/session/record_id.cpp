/*
 * Converts record identifiers between three forms for the three database kinds named by the info's
 * first five characters: an integer id, a stored record number and a display text. For ZUVA1 the
 * record number is a decimal padded to ten characters. For ZUVA2 and ZUVA3 it is a kind letter,
 * whose position in the letters from "&rekordy=" gives id % letter count, followed by the
 * quotient, written in base 75 for ZUVA2 and in decimal for ZUVA3. The file also maps index
 * entries to their display keys and data-item positions, and splits text at carriage returns.
 */
#include "session/record_id.h"

#include <limits>

#include "session/text_utils.h"

namespace session {

namespace {

constexpr std::int64_t kMaxInt32 = std::numeric_limits<std::int32_t>::max();
constexpr int kBase = 75;
// The base-75 digits are the characters '0' (48) to 'z' (122); a leading character of a longer
// form stands for 1 to 90 and is '!' (33) to 'z'.
constexpr unsigned char kDigitLow = 48;
constexpr unsigned char kDigitHigh = 122;
constexpr unsigned char kLeadLow = 33;
constexpr std::size_t kBase75Width = 5;
constexpr std::size_t kZuva1Width = 10;
// Returned by DisplayToRecordNumber for any ZUVA2 display text it cannot read.
const char* const kBadDisplay = "     1";

std::string padFront(std::string text, std::size_t width) {
  if (text.size() < width) text.insert(0, width - text.size(), ' ');
  return text;
}


// Characters from the 1-based position `from`, at most `count` of them (as Copy does).
std::string_view copyOf(std::string_view text, std::size_t from, std::size_t count = std::string_view::npos) {
  // Positions are 1-based; a position of 0 or one past the end gives an empty view.
  if (from < 1 || from > text.size()) return {};
  return text.substr(from - 1, count);
}

}  // namespace

std::optional<DatabaseKind> DatabaseKindOf(std::string_view info) {
  // substr copes with text shorter than five characters; such text matches no kind.
  const std::string_view head = info.substr(0, 5);
  if (head == "ZUVA1") return DatabaseKind::Zuva1;
  if (head == "ZUVA2") return DatabaseKind::Zuva2;
  if (head == "ZUVA3") return DatabaseKind::Zuva3;
  return std::nullopt;
}

std::string EncodeBase75(std::int64_t n) {
  if (n < 0) return {};
  // The last character is a plain base-75 digit, from '0' upward.
  std::string s(1, static_cast<char>(n % kBase + kDigitLow));
  std::int64_t q = n / kBase;
  while (q > 0) {
    // A remaining quotient of 1 to 90 fits one leading character from '!' (33) to 'z'. For
    // example, 100 gives the last digit 25 ('I') and the quotient 1 ('!'), so "!I", padded to "
    // !I".
    if (q < 91) {
      s.insert(s.begin(), static_cast<char>(q + 32));
      break;
    }
    s.insert(s.begin(), static_cast<char>((q - 91) % kBase + kDigitLow));
    // Middle characters carry an offset of 91, which the +1 returns. For example, 7500 gives the
    // last digit '0' and the quotient 100, which becomes '9' (9 % 75) with 9/75 + 1 = 1 left over
    // ('!'), so "!90".
    q = (q - 91) / kBase + 1;
  }
  // A value needing more than five characters yields "" and is not truncated.
  if (s.size() > kBase75Width) return {};
  return padFront(std::move(s), kBase75Width);
}

std::optional<std::int32_t> DecodeBase75(std::string_view text) {
  const std::string t = TrimLeft(text);
  if (t.empty() || t.size() > kBase75Width) return std::nullopt;
  auto digit = [](unsigned char c, unsigned char low) { return c >= low && c <= kDigitHigh; };
  const auto first = static_cast<unsigned char>(t.front());
  if (t.size() == 1) {
    if (!digit(first, kDigitLow)) return std::nullopt;
    return first - kDigitLow;
  }
  if (!digit(first, kLeadLow)) return std::nullopt;
  // The leading character counts from 32 and so holds 1 to 90; each middle character adds c - 32,
  // which undoes the +91/-1 of the encoder. For "!90": r = 1, then 75 + 25 = 100, then 100 * 75 +
  // 0 = 7500.
  std::int64_t r = first - 32;
  for (std::size_t i = 1; i + 1 < t.size(); ++i) {
    const auto c = static_cast<unsigned char>(t[i]);
    if (!digit(c, kDigitLow)) return std::nullopt;
    r = r * kBase + c - 32;
  }
  const auto last = static_cast<unsigned char>(t.back());
  if (!digit(last, kDigitLow)) return std::nullopt;
  r = r * kBase + last - kDigitLow;
  if (r > kMaxInt32) return std::nullopt;  // five characters reach past 32 bits
  return static_cast<std::int32_t>(r);
}

std::optional<std::int32_t> DecodeDecimal(std::string_view text) {
  const std::string t = TrimBlanks(text);
  // At most ten digits are accepted; the 64-bit sum cannot overflow, so 9999999999 is built and
  // then rejected by the range check.
  if (t.empty() || t.size() > 10) return std::nullopt;
  std::int64_t r = 0;
  for (char c : t) {
    if (c < '0' || c > '9') return std::nullopt;
    r = r * 10 + (c - '0');
  }
  if (r > kMaxInt32) return std::nullopt;
  return static_cast<std::int32_t>(r);
}

std::string RecordKindLetters(std::string_view info) {
  static constexpr std::string_view kName = "&rekordy=";
  const std::size_t at = info.find(kName);
  if (at == std::string_view::npos) return {};
  // The value is taken from at most 255 characters after the tag and ends at the next '&'.
  std::string_view value = info.substr(at + kName.size(), 255);
  return std::string(value.substr(0, value.find('&')));
}

std::int32_t RecordIds::RecordNumberToId(std::string_view recordNumber) const {
  // ZUVA1 record numbers are plain decimals; an unreadable one gives 0.
  if (kind_ == DatabaseKind::Zuva1) return DecodeDecimal(recordNumber).value_or(0);
  if (recordNumber.empty() || letters_.empty()) return 0;
  const std::size_t p = letters_.find(recordNumber.front());
  if (p == std::string::npos) return 0;
  const std::optional<std::int32_t> number = kind_ == DatabaseKind::Zuva2
                                                 ? DecodeBase75(copyOf(recordNumber, 2, kBase75Width))
                                                 : DecodeDecimal(copyOf(recordNumber, 2));
  if (!number) return 0;
  // With letters "AB", "B   !I" gives p = 1 and number 100, so id = 100 * 2 + 1 = 201; the product
  // is formed in 64 bits, and a result above the 32-bit range gives 0.
  const std::int64_t id = static_cast<std::int64_t>(*number) * static_cast<std::int64_t>(letters_.size()) +
                          static_cast<std::int64_t>(p);
  return id > kMaxInt32 ? 0 : static_cast<std::int32_t>(id);
}

std::string RecordIds::IdToRecordNumber(std::int32_t id) const {
  if (id < 0) return {};
  if (kind_ == DatabaseKind::Zuva1) return padFront(std::to_string(id), kZuva1Width);
  // Outside ZUVA1, id 0 has no record number, so 0 works as the failure value of RecordNumberToId.
  if (letters_.empty() || id == 0) return {};
  const auto count = static_cast<std::int32_t>(letters_.size());
  // The inverse of RecordNumberToId: 201 with letters "AB" gives 'B' and 100, so "B   !I".
  std::string out(1, letters_[static_cast<std::size_t>(id % count)]);
  const std::int32_t number = id / count;
  out += kind_ == DatabaseKind::Zuva2 ? EncodeBase75(number) : std::to_string(number);
  return out;
}

std::string RecordIds::RecordNumberToDisplay(std::string_view recordNumber) const {
  switch (kind_) {
    case DatabaseKind::Zuva1:
      return TrimLeft(recordNumber);
    case DatabaseKind::Zuva2: {
      if (recordNumber.empty()) return {};
      const auto number = DecodeBase75(copyOf(recordNumber, 2, kBase75Width));
      if (!number) return {};
      // The base-75 part is shown as a decimal, so "B   !I" displays as "B100".
      return std::string(1, recordNumber.front()) + std::to_string(*number);
    }
    case DatabaseKind::Zuva3:
      break;
  }
  return std::string(recordNumber);
}

std::string RecordIds::DisplayToRecordNumber(std::string_view display) const {
  switch (kind_) {
    case DatabaseKind::Zuva1:
      return padFront(std::string(display), kZuva1Width);
    case DatabaseKind::Zuva2: {
      // A display with no characters after the letter cannot be read back.
      if (display.size() <= 1) return kBadDisplay;
      const auto number = DecodeDecimal(display.substr(1));
      if (!number) return kBadDisplay;
      // "B100" becomes "B" + "   !I", the same stored form RecordNumberToDisplay started from.
      return std::string(1, display.front()) + EncodeBase75(*number);
    }
    case DatabaseKind::Zuva3:
      break;
  }
  return std::string(display);
}

std::string RecordIds::DisplayKey(const TZuvaRecord* entry) const {
  if (!entry) return {};
  switch (entry->code) {
    case 1: case 2: case 3: case 4: case 40: case 41: case 42: case 50: case 51: case 52:
    case 53: case 70: case 80: case 81: case 82:
      return entry->item(2);
    case 6: case 7: case 13:
      // For these codes only the first ten characters of item 2 form the key.
      return entry->item(2).substr(0, kZuva1Width);
    case 15:
      return entry->item(3);
    case 16:
      return entry->item(4);
    case 21:
      return entry->item(2) + entry->item(3);
    case 99: {
      const std::string& n = entry->item(2);
      // A 99 entry is kept only when item 2 has the length of the current kind's record number (10
      // for ZUVA1, 6 for ZUVA2); ZUVA3 takes any length.
      if (kind_ == DatabaseKind::Zuva1 && n.size() != kZuva1Width) return {};
      if (kind_ == DatabaseKind::Zuva2 && n.size() != kBase75Width + 1) return {};
      return n;
    }
    default:
      return {};
  }
}

int DataItemPosition(int indexCode, int defaultItem) {
  // The double modulo brings any code, negative ones included, into 0..127: 129 and -127 both map
  // to 1 and give 7.
  switch (((indexCode % 128) + 128) % 128) {
    case 1: case 13: case 16: case 17: case 21:
      return 7;
    case 2: case 3: case 18:
      return 6;
    case 4: case 7:
      return 5;
    case 6:
      return 14;
    case 9: case 41: case 42:
      return 4;
    case 15:
      return 9;
    case 19: case 70:
      return 8;
    case 40: case 50: case 51: case 52: case 53: case 82: case 99:
      return 3;
    case 80:
      return 12;
    case 81:
      return 10;
    default:
      return defaultItem;
  }
}

// Appends to list without clearing it. Only '\r' splits, so a '\n' after it starts the next piece;
// empty text adds one "", and a trailing '\r' adds a final "".
void SplitLines(std::vector<std::string>& list, std::string_view text) {
  std::size_t start = 0;
  for (;;) {
    const std::size_t cr = text.find('\r', start);
    if (cr == std::string_view::npos) {
      list.emplace_back(text.substr(start));
      return;
    }
    list.emplace_back(text.substr(start, cr - start));
    start = cr + 1;
  }
}

}  // namespace session
