#include "retrieval/marc_reader.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <typeinfo>
#include <utility>

#include "platform/codepage.h"
#include "platform/message_dialog.h"
#include "retrieval/ala_coder.h"

using namespace platform::literals;

namespace retrieval {
namespace {

using session::my_field;
using session::my_record;

void say(const MarcMessageHook& message, const std::string& text) {
  if (message) message(text);
  else platform::showPlainMessage(text);
}

// The characters of the text from 0-based position pos, at most count of them; none past its end.
std::string_view piece(std::string_view text, std::size_t pos, std::size_t count) {
  if (pos >= text.size()) return {};
  return text.substr(pos, count);
}

// A number read digit by digit as value * 10 + (character - '0'), with no check that the
// characters are digits; characters past the end of the text are not read. Widths up to 5.
inline int readNumber(std::string_view text, std::size_t pos, std::size_t width) {
  if (pos >= text.size()) return 0;
  const std::size_t end = std::min(text.size(), pos + width);
  int value = 0;
  for (std::size_t i = pos; i < end; ++i) value = value * 10 + (int((unsigned char)text[i]) - '0');
  return value;
}

// Whether the text holds width characters from pos and all of them are digits.
bool isDigits(std::string_view text, std::size_t pos, std::size_t width) {
  if (pos > text.size() || text.size() - pos < width) return false;
  for (std::size_t i = pos; i < pos + width; ++i)
    if (text[i] < '0' || text[i] > '9') return false;
  return true;
}

// The value of the width characters at p, or -1 when one of them is not a digit.
template <int width>
inline std::int32_t digitsValue(const char* p) {
  static_assert(width <= 9);
  std::uint32_t value = 0;  // unsigned: a non-digit may wrap it before it is refused
  bool bad = false;
#pragma GCC unroll 9
  for (int k = 0; k < width; ++k) {
    const std::uint32_t d = std::uint32_t((unsigned char)p[k]) - '0';
    bad |= d > 9;
    value = value * 10 + d;
  }
  return bad ? -1 : std::int32_t(value);
}

// A directory entry's field length and starting position.
struct Entry {
  std::uint32_t length, start;
};

// Whether the fields can be read at their starting positions: the base address is written in
// digits and follows the directory's terminator, and every entry used gives its length and
// starting position in digits, its data (own terminator included) lying inside the text. The
// entries read are left in placed[0 .. used).
bool directoryIsSound(std::string_view text, int base, int entries, int used, Entry* placed) {
  if (!isDigits(text, 12, 5) || base != 25 + 12 * entries) return false;
  // base follows the whole directory, and the text is at least base long when any entry is to be
  // sound, so every entry read below lies inside the text.
  if (std::size_t(base) > text.size()) return false;
  for (int i = 0; i < used; ++i) {
    const char* const d = text.data() + 24 + 12 * std::size_t(i) + 3;
    const std::int32_t length = digitsValue<4>(d), start = digitsValue<5>(d + 4);
    if (length < 0 || start < 0) return false;
    placed[i] = {std::uint32_t(length), std::uint32_t(start)};
    if (std::size_t(base) + std::size_t(start) + std::size_t(length) > text.size()) return false;
  }
  return true;
}

// A number as "%.5d" writes it: at least five digits, a minus sign before a negative one. Writes
// at most 11 characters and returns their count.
std::size_t writeFiveDigits(char* out, int value) {
  char digits[12];
  int d = 0;
  unsigned u = value < 0 ? 0u - unsigned(value) : unsigned(value);
  do {
    digits[d++] = char('0' + u % 10);
    u /= 10;
  } while (u);
  while (d < 5) digits[d++] = '0';
  std::size_t len = 0;
  if (value < 0) out[len++] = '-';
  while (d) out[len++] = digits[--d];
  return len;
}

// Whether a tag lies from "100" (included) to "200" (excluded), compared as text.
bool in1xx(std::string_view tag) {
  if (tag.size() == 3) {
    const std::uint32_t key = (std::uint32_t((unsigned char)tag[0]) << 16) |
                              (std::uint32_t((unsigned char)tag[1]) << 8) |
                              std::uint32_t((unsigned char)tag[2]);
    return key >= 0x313030 && key < 0x323030;
  }
  return !(tag < "100") && tag < "200";
}

// The highest occurrence stored so far for each tag whose names no other tag's pattern can reach
// (three characters, no wildcard); it stands in for my_record::MaxIndex, which walks every field.
// For a 1XX field's stored tag it tells whether its names exist yet.
class OccurrenceCache {
 public:
  static bool covers(std::string_view tag) {
    return tag.size() == 3 && tag[0] != '*' && tag[0] != '?' && tag[1] != '*' && tag[1] != '?' &&
           tag[2] != '*' && tag[2] != '?';
  }
  // Occurrences never pass kMarcMaxOccurrences, so one byte holds them.
  [[gnu::always_inline]] std::uint8_t& slot(std::string_view tag) {
    const unsigned a = (unsigned char)tag[0] - '0', b = (unsigned char)tag[1] - '0',
                   c = (unsigned char)tag[2] - '0';
    if (a < 10 && b < 10 && c < 10) return digits_[a * 100 + b * 10 + c];
    return otherSlot(tag);
  }
  bool has100R = false;  // "100R.1.1.1.1" is in the record

 private:
  std::uint8_t& otherSlot(std::string_view tag) {
    const std::uint32_t key = (std::uint32_t((unsigned char)tag[0]) << 16) |
                              (std::uint32_t((unsigned char)tag[1]) << 8) |
                              std::uint32_t((unsigned char)tag[2]);
    for (auto& [k, n] : others_)
      if (k == key) return n;
    others_.emplace_back(key, 0);
    return others_.back().second;
  }

  std::array<std::uint8_t, 1000> digits_{};
  std::vector<std::pair<std::uint32_t, std::uint8_t>> others_;
};

// The MARC character converter writing into one buffer that serves a whole record. ALA and the
// plain byte maps write straight into it; any other converter's result is copied there.
class FieldConverter {
 public:
  FieldConverter(const session::converter& c, std::size_t capacity)
      : c_(c), ala_(dynamic_cast<const ala_win*>(&c)),
        byteMap_(typeid(c) == typeid(session::converter)) {
    grow(capacity);
  }
  FieldConverter(const FieldConverter&) = delete;
  FieldConverter& operator=(const FieldConverter&) = delete;
  // Converts a text; the result is data()[0 .. the returned length), until the next call.
  std::size_t operator()(std::string_view in) {
    if (ala_) {
      grow(in.size());
      return ala_->ConvertTo(in, buf_);
    }
    if (byteMap_) {
      grow(in.size());
      for (std::size_t i = 0; i < in.size(); ++i) buf_[i] = char(c_.map((unsigned char)in[i]));
      return in.size();
    }
    const std::string out = c_.Convert(in);
    grow(out.size());
    std::memcpy(buf_, out.data(), out.size());
    return out.size();
  }
  char* data() { return buf_; }

 private:
  // Records of usual size convert inside the object; a larger one gets a buffer of its own.
  void grow(std::size_t size) {
    if (size <= capacity_) return;
    if (size <= local_.size()) {
      buf_ = local_.data();
      capacity_ = local_.size();
      return;
    }
    heap_.reset(new char[size]);
    buf_ = heap_.get();
    capacity_ = size;
  }

  const session::converter& c_;
  const ala_win* ala_;
  bool byteMap_;
  std::array<char, 4096> local_;
  std::unique_ptr<char[]> heap_;
  char* buf_ = nullptr;
  std::size_t capacity_ = 0;
};

// ".1.1." + n + ".1" for every occurrence number that is stored (1 to 200), and its length.
struct PathSuffixes {
  std::array<std::array<char, 12>, kMarcMaxOccurrences + 1> text{};
  std::array<std::uint8_t, kMarcMaxOccurrences + 1> length{};
  constexpr PathSuffixes() {
    for (int n = 1; n <= kMarcMaxOccurrences; ++n) {
      std::array<char, 12>& s = text[std::size_t(n)];
      std::size_t len = 0;
      for (char c : {'.', '1', '.', '1', '.'}) s[len++] = c;
      if (n >= 100) s[len++] = char('0' + n / 100);
      if (n >= 10) s[len++] = char('0' + n / 10 % 10);
      s[len++] = char('0' + n % 10);
      s[len++] = '.';
      s[len++] = '1';
      length[std::size_t(n)] = std::uint8_t(len);
    }
  }
};
constexpr PathSuffixes kPathSuffixes;

// A field's name: tag + part + ".1.1." + n + ".1".
class PathName {
 public:
  PathName(std::string_view tag, char part, int n) {
    const PathSuffixes& suffixes = kPathSuffixes;
    if (tag.size() > 3 || n < 1 || n > kMarcMaxOccurrences) {
      tagLength_ = tag.size();
      long_.assign(tag);
      long_.push_back(part);
      long_ += ".1.1." + std::to_string(n) + ".1";
      return;
    }
    // At most 3 + 1 + 11 characters.
    if (tag.size() == 3) std::memcpy(buf_, tag.data(), 3);  // the usual case, copied inline
    else if (!tag.empty()) std::memcpy(buf_, tag.data(), tag.size());
    tagLength_ = tag.size();
    buf_[tag.size()] = part;
    std::memcpy(buf_ + tag.size() + 1, suffixes.text[n].data(), 12);
    length_ = tag.size() + 1 + suffixes.length[n];
  }
  // The same name with another part letter.
  PathName& part(char part) {
    if (length_) buf_[tagLength_] = part;
    else long_[tagLength_] = part;
    return *this;
  }
  operator std::string_view() const {
    return length_ ? std::string_view(buf_, length_) : std::string_view(long_);
  }

 private:
  char buf_[16];
  std::size_t length_ = 0;
  std::size_t tagLength_ = 0;
  std::string long_;  // a name too long for buf_
};

// Stores a value under a name as SetValue does. A fresh name is known to be absent, so the field
// is appended without a search. True when the record now has the name.
bool put(my_record& record, std::string_view name, std::string_view value, bool fresh) {
  if (!fresh) {
    if (my_field* f = record.FindField(name)) {
      f->value.assign(value.data(), value.size());
      return true;
    }
  }
  if (value.empty()) return false;
  // Built at its size and moved in: cheaper than assigning to the new field's empty value.
  record.AddField(name, {})->value = std::string(value);
  return true;
}

// Writes the subfield form of a text to out, which has room for twice its length, and returns the
// length written: when every delimiter follows a blank, each blank-and-delimiter pair becomes
// " ^"; otherwise each delimiter becomes " ^" (a blank already before it stays). The second form
// is written at once, the first (rare in real records) by a second pass.
std::size_t writeSubfieldForm(char* const out, std::string_view text, char delimiter) {
  char* o = out;
  bool allAfterBlank = true, any = false;
  const std::size_t n = text.size();
  // A delimiter at i: " ^" in its place.
  const auto delimiterAt = [&](std::size_t i) {
    *o++ = ' ';
    *o++ = '^';
    any = true;
    if (i == 0 || text[i - 1] != ' ') allAfterBlank = false;
  };
  std::size_t i = 0;
  if constexpr (std::endian::native == std::endian::little) {
    // Eight bytes at a time: all are copied, and the output moves on to the first delimiter among
    // them. The output never runs ahead of twice the input, so the eight bytes always fit.
    const std::uint64_t ones = 0x0101010101010101ull, highs = 0x8080808080808080ull;
    const std::uint64_t spread = ones * (unsigned char)delimiter;
    while (i + 8 <= n) {
      std::uint64_t word;
      std::memcpy(&word, text.data() + i, 8);
      std::memcpy(o, &word, 8);
      const std::uint64_t x = word ^ spread;
      // The lowest set bit marks the first byte equal to the delimiter (the higher ones may not).
      const std::uint64_t found = (x - ones) & ~x & highs;
      if (!found) {
        i += 8;
        o += 8;
        continue;
      }
      const std::size_t plain = std::size_t(std::countr_zero(found)) / 8;
      i += plain;
      o += plain;
      delimiterAt(i++);
    }
  }
  for (; i < n; ++i) {
    if (text[i] == delimiter) delimiterAt(i);
    else *o++ = text[i];
  }
  if (any && allAfterBlank) {
    o = out;
    for (char c : text) *o++ = c == delimiter ? '^' : c;
  }
  return std::size_t(o - out);
}

// Room for the subfield form of one field at a time: inside the object for records of usual size.
class Scratch {
 public:
  char* get(std::size_t size) {
    if (size <= local_.size()) return local_.data();
    if (size > heapSize_) {
      heap_.reset(new char[size]);
      heapSize_ = size;
    }
    return heap_.get();
  }

 private:
  std::array<char, 8192> local_;
  std::unique_ptr<char[]> heap_;
  std::size_t heapSize_ = 0;
};

struct Reader {
  my_record& record;
  const MarcReaderState& state;
  const MarcMessageHook& message;
  FieldConverter& convert;
  OccurrenceCache* cache;
  Scratch& scratch;

  void store(std::string_view tag, std::string_view raw, char delimiter);
};

void Reader::store(std::string_view tag, std::string_view raw, char delimiter) {
  std::size_t length = convert(raw);
  char* const text = convert.data();
  if (length <= 2) return;

  std::string_view storeTag = tag;
  int n = 1;
  // The cache also knows whether names of a 1XX field's stored tag exist already; a name known
  // to be absent is appended without a search.
  std::uint8_t* cached = nullptr;
  bool fresh = false;
  if (!in1xx(tag)) {
    if (cache && OccurrenceCache::covers(tag)) {
      cached = &cache->slot(tag);
      n = *cached + 1;
      fresh = true;  // above every occurrence stored for the tag
    } else {
      std::string pattern(tag);
      pattern += "*.*.*.?.*";
      const int highest = record.MaxIndex(pattern);
      n = highest < kMarcMaxOccurrences ? highest + 1 : kMarcMaxOccurrences + 1;
    }
  } else {
    if (!state.keep1xx) {
      put(record, "100R.1.1.1.1", tag, cache && !cache->has100R);
      if (cache) cache->has100R = true;
      storeTag = "100";
    }
    if (cache && OccurrenceCache::covers(storeTag)) {
      cached = &cache->slot(storeTag);
      fresh = *cached == 0;
    }
  }
  if (n > kMarcMaxOccurrences) return;
  if (n == kMarcMaxOccurrences) say(message, "Za duża liczba wystąpień pola "_cp + std::string(tag));

  bool stored = false;
  const std::string_view t(text, length);
  if (!(tag.size() >= 2 && tag[0] == '0' && tag[1] == '0')) {
    PathName name(storeTag, 'A', n);
    if (t[1] != ' ') stored |= put(record, name, t.substr(1, 1), fresh);
    if (t[2] != ' ') stored |= put(record, name.part('B'), t.substr(2, 1), fresh);
    if (t.size() > 3) {
      char* const z = scratch.get(2 * t.size());
      std::size_t zLength;
      if (t[3] == delimiter) {
        z[0] = '^';
        zLength = 1 + writeSubfieldForm(z + 1, t.substr(4), delimiter);
      } else {
        std::string_view rest = t.substr(3);
        rest.remove_prefix(std::min(rest.find_first_not_of(' '), rest.size()));
        zLength = writeSubfieldForm(z, rest, delimiter);
      }
      stored |= put(record, name.part('Z'), std::string_view(z, zLength), fresh);
    }
  } else {
    if (length >= 4 && text[1] == ' ' && text[2] == ' ' && text[3] == delimiter) {
      std::memmove(text + 1, text + 3, length - 3);
      length -= 2;
    }
    if (std::memchr(text, delimiter, length)) {
      // The delimiter goes with the character after it.
      std::size_t kept = 0;
      for (std::size_t i = 0; i < length; ++i) {
        if (text[i] == delimiter) ++i;
        else text[kept++] = text[i];
      }
      length = kept;
    }
    if (length > 1)
      stored |= put(record, PathName(storeTag, 'Z', n), std::string_view(text + 1, length - 1),
                    fresh);
  }
  if (cached && stored && *cached < n) *cached = std::uint8_t(n);
}

std::unique_ptr<my_record> read(std::string_view text, const MarcReaderState& state,
                                const MarcMessageHook& message, bool useCache) {
  auto record = std::make_unique<my_record>();
  const int length = readNumber(text, 0, 5);
  if (length <= 0) return record;

  // One conversion buffer for the whole record: no field is longer than the record text.
  FieldConverter convert(*state.charset, text.size());
  const int base = readNumber(text, 12, 5);
  const int entries = (base - 25) / 12;
  const int used = std::min(entries, kMarcMaxFields);
  // The fields made are at most the leader, 100R and three per entry; most records need fewer
  // than two per entry. Reserved before the first field, so that the fields are made in one block.
  record->fields.reserve(1 + 2 * std::size_t(std::max(used, 1)));
  // The record length and base address written again, each followed by the seven characters after
  // it in the text: at most 11 + 7 + 11 + 7 characters.
  char leader[40];
  std::size_t leaderLength = writeFiveDigits(leader, length);
  const std::string_view afterLength = piece(text, 5, 7), afterBase = piece(text, 17, 7);
  afterLength.copy(leader + leaderLength, afterLength.size());
  leaderLength += afterLength.size();
  leaderLength += writeFiveDigits(leader + leaderLength, base);
  afterBase.copy(leader + leaderLength, afterBase.size());
  leaderLength += afterBase.size();
  const std::size_t converted = convert(std::string_view(leader, leaderLength));
  put(*record, "L.1", std::string_view(convert.data(), converted), true);

  if (entries > kMarcMaxFields) say(message, "Za dużo pól - błąd struktury pliku!"_cp);
  OccurrenceCache cache;
  Scratch scratch;
  Reader reader{*record, state, message, convert, useCache ? &cache : nullptr, scratch};
  // Each field text starts at the terminator before the field's data and ends before its own
  // terminator. A sound directory places every field by its starting position, so records whose
  // data is not stored in directory order read right; otherwise the fields are taken back to back
  // after the directory.
  Entry placedAt[kMarcMaxFields];
  const bool placed = used > 0 && directoryIsSound(text, base, entries, used, placedAt);
  std::size_t pos = entries > 0 ? 24 + 12 * std::size_t(entries) : 24;
  for (int i = 0; i < used; ++i) {
    const std::size_t entry = 24 + 12 * std::size_t(i);
    const std::string_view tag = piece(text, entry, 3);
    std::size_t take;
    if (placed) {
      take = placedAt[i].length;
      pos = std::size_t(base) - 1 + placedAt[i].start;
    } else {
      const int fieldLength = readNumber(text, entry + 3, 4);
      // A negative length takes nothing and does not move back.
      take = fieldLength > 0 ? std::size_t(fieldLength) : 0;
    }
    reader.store(tag, piece(text, pos, take), kMarcSubfieldDelimiter);
    pos += take;
  }
  record->identifier = std::string(1, RecordKindLetter(*record, state));
  return record;
}

}  // namespace

bool IsIso2709Record(std::string_view text) {
  return text.size() >= 24 && isDigits(text, 0, 5) && readNumber(text, 0, 5) > 0;
}

std::unique_ptr<my_record> ReadIso2709(std::string_view text, const MarcReaderState& state,
                                       const MarcMessageHook& message) {
  return read(text, state, message, true);
}

void StoreMarcField(my_record& record, std::string_view tag, std::string_view text,
                    char delimiter, const MarcReaderState& state, const MarcMessageHook& message) {
  FieldConverter convert(*state.charset, text.size());
  Scratch scratch;
  Reader{record, state, message, convert, nullptr, scratch}.store(tag, text, delimiter);
}

char RecordKindLetter(const my_record& record, const MarcReaderState& state) {
  const my_field* leader = record.FindField("L.1");
  if (!leader || leader->value.size() < 8) return state.defaultKind;
  if (leader->value[6] == 'z') return leader->value[7] == 'u' || leader->value[7] == 'x' ? 'C' : 'A';
  return state.defaultKind;
}

std::vector<std::string_view> SplitMarcFile(std::string_view data) {
  std::vector<std::string_view> records;
  while (!data.empty()) {
    const std::size_t end = data.find(kMarcRecordTerminator);
    std::string_view part = data.substr(0, end == std::string_view::npos ? end : end + 1);
    data.remove_prefix(part.size());
    while (!part.empty() && (part[0] == '\r' || part[0] == '\n' || part[0] == '\0'))
      part.remove_prefix(1);
    if (!part.empty() && part != std::string_view(&kMarcRecordTerminator, 1))
      records.push_back(part);
  }
  return records;
}

MarcRecordStream::MarcRecordStream(std::istream& in, std::size_t block)
    : in_(in), block_(block ? block : 1) {}

bool MarcRecordStream::fill() {
  if (failed_ || !in_) return false;
  const std::size_t had = size_ - pos_;
  if (had + block_ > capacity_) {
    // Grown by doubling at least, so that a record longer than many blocks is copied only a few
    // times in all.
    const std::size_t capacity = std::max(had + block_, 2 * capacity_);
    std::unique_ptr<char[]> grown(new char[capacity]);
    if (had) std::memcpy(grown.get(), buf_.get() + pos_, had);
    buf_ = std::move(grown);
    capacity_ = capacity;
  } else if (had && pos_) {
    std::memmove(buf_.get(), buf_.get() + pos_, had);
  }
  pos_ = 0;
  size_ = had;
  in_.read(buf_.get() + had, std::streamsize(block_));
  size_ += std::size_t(in_.gcount());
  if (in_.bad()) failed_ = true;
  return size_ > had;
}

bool MarcRecordStream::Next(std::string_view& record) {
  for (;;) {
    // CR, LF and NUL bytes before a record belong to no record.
    for (;;) {
      while (pos_ < size_ && (buf_[pos_] == '\r' || buf_[pos_] == '\n' || buf_[pos_] == '\0'))
        ++pos_;
      if (pos_ < size_ || !fill()) break;
    }
    if (pos_ >= size_) return false;
    std::size_t scanned = 0;  // bytes after pos_ known to hold no terminator
    const char* end;
    for (;;) {
      const char* from = buf_.get() + pos_ + scanned;
      end = static_cast<const char*>(
          std::memchr(from, kMarcRecordTerminator, size_ - pos_ - scanned));
      if (end) break;
      scanned = size_ - pos_;
      if (!fill()) break;
    }
    const std::size_t stop = end ? std::size_t(end - buf_.get()) + 1 : size_;
    const std::string_view piece(buf_.get() + pos_, stop - pos_);
    pos_ = stop;
    if (piece != std::string_view(&kMarcRecordTerminator, 1)) {
      record = piece;
      return true;
    }
  }
}

namespace detail {
std::unique_ptr<my_record> ReadIso2709Reference(std::string_view text,
                                                const MarcReaderState& state,
                                                const MarcMessageHook& message) {
  return read(text, state, message, false);
}
}  // namespace detail

}  // namespace retrieval
