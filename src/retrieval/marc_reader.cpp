#include "retrieval/marc_reader.h"

#include <array>
#include <cstdint>
#include <typeinfo>
#include <cstdio>
#include <cstring>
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
// characters are digits; characters past the end of the text are not read.
int readNumber(std::string_view text, std::size_t pos, std::size_t width) {
  int value = 0;
  for (unsigned char c : piece(text, pos, width)) value = value * 10 + (int(c) - '0');
  return value;
}

std::string fiveDigits(int value) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%.5d", value);
  return buf;
}

// The highest occurrence stored so far for each tag whose names no other tag's pattern can reach
// (three characters, no wildcard); it stands in for my_record::MaxIndex, which walks every field.
class OccurrenceCache {
 public:
  static bool covers(std::string_view tag) {
    return tag.size() == 3 && tag.find_first_of("*?") == std::string_view::npos;
  }
  std::int16_t& slot(std::string_view tag) {
    const std::uint32_t key = (std::uint32_t((unsigned char)tag[0]) << 16) |
                              (std::uint32_t((unsigned char)tag[1]) << 8) |
                              std::uint32_t((unsigned char)tag[2]);
    for (std::size_t i = 0; i < used_; ++i)
      if (first_[i].key == key) return first_[i].n;
    if (used_ < first_.size()) {
      first_[used_] = {key, 0};
      return first_[used_++].n;
    }
    for (Slot& s : more_)
      if (s.key == key) return s.n;
    more_.push_back({key, 0});
    return more_.back().n;
  }

 private:
  struct Slot {
    std::uint32_t key;
    std::int16_t n;
  };
  // Records seldom have more distinct tags than this; the rest go to the vector.
  std::array<Slot, 48> first_;
  std::size_t used_ = 0;
  std::vector<Slot> more_;
};

// The MARC character converter applied into a reused buffer. The converters whose conversion is
// known (ALA, a plain byte map) run without building a new string per field.
class FieldConverter {
 public:
  explicit FieldConverter(const session::converter& c)
      : c_(c), ala_(dynamic_cast<const ala_win*>(&c)),
        byteMap_(typeid(c) == typeid(session::converter)) {}
  void operator()(std::string_view in, std::string& out) const {
    out.clear();
    if (ala_) {
      ala_->AppendConverted(in, out);
    } else if (byteMap_) {
      out.resize(in.size());
      for (std::size_t i = 0; i < in.size(); ++i) out[i] = char(c_.map((unsigned char)in[i]));
    } else {
      out = c_.Convert(in);
    }
  }

 private:
  const session::converter& c_;
  const ala_win* ala_;
  bool byteMap_;
};

std::string pathName(std::string_view tag, char part, int n) {
  // tag, part, ".1.1.", n (1 to 200), ".1": for a three-character tag it fits inside the string.
  if (tag.size() > 3) {
    std::string name(tag);
    name.push_back(part);
    return name + ".1.1." + std::to_string(n) + ".1";
  }
  char buf[32];
  std::size_t len = tag.size();
  std::memcpy(buf, tag.data(), len);
  buf[len++] = part;
  std::memcpy(buf + len, ".1.1.", 5);
  len += 5;
  if (n >= 100) buf[len++] = char('0' + n / 100);
  if (n >= 10) buf[len++] = char('0' + n / 10 % 10);
  buf[len++] = char('0' + n % 10);
  buf[len++] = '.';
  buf[len++] = '1';
  return std::string(buf, len);
}

// Stores a value under a name. A fresh name is known to be absent, so the field is appended
// without a search, exactly as SetValue would append it. True when the record now has the name.
bool put(my_record& record, std::string name, std::string value, bool fresh) {
  if (!fresh) return record.SetValue(name, value) != nullptr || record.FindField(name) != nullptr;
  if (value.empty()) return false;
  auto f = std::make_unique<my_field>();
  f->name = std::move(name);
  f->value = std::move(value);
  record.fields.push_back(std::move(f));
  return true;
}

// The subfield form of a text: when every delimiter follows a blank, each blank-and-delimiter pair
// becomes " ^"; otherwise each delimiter becomes " ^" (a blank already before it stays).
void appendSubfieldForm(std::string& out, std::string_view text, char delimiter) {
  bool allAfterBlank = true;
  std::size_t delimiters = 0;
  for (std::size_t i = text.find(delimiter); i != std::string_view::npos;
       i = text.find(delimiter, i + 1)) {
    ++delimiters;
    if (i == 0 || text[i - 1] != ' ') allAfterBlank = false;
  }
  out.reserve(out.size() + text.size() + (allAfterBlank ? 0 : delimiters));
  const std::string_view mark = allAfterBlank ? "^" : " ^";
  for (std::size_t from = 0;;) {
    const std::size_t at = text.find(delimiter, from);
    out.append(text.substr(from, at == std::string_view::npos ? at : at - from));
    if (at == std::string_view::npos) break;
    out.append(mark);
    from = at + 1;
  }
}

struct Reader {
  my_record& record;
  const MarcReaderState& state;
  const MarcMessageHook& message;
  FieldConverter convert;
  OccurrenceCache* cache;
  std::string& text;  // the converted field, reused from field to field

  void store(std::string_view tag, std::string_view raw, char delimiter);
};

void Reader::store(std::string_view tag, std::string_view raw, char delimiter) {
  convert(raw, text);
  if (text.size() <= 2) return;

  std::string_view storeTag = tag;
  int n = 1;
  std::int16_t* cached = nullptr;
  if (tag < "100" || tag >= "200") {
    if (cache && OccurrenceCache::covers(tag)) {
      cached = &cache->slot(tag);
      n = *cached + 1;
    } else {
      std::string pattern(tag);
      pattern += "*.*.*.?.*";
      const int highest = record.MaxIndex(pattern);
      n = highest < kMarcMaxOccurrences ? highest + 1 : kMarcMaxOccurrences + 1;
    }
  } else if (!state.keep1xx) {
    record.SetValue("100R.1.1.1.1", tag);
    storeTag = "100";
  }
  if (n > kMarcMaxOccurrences) return;
  if (n == kMarcMaxOccurrences) say(message, "Za duża liczba wystąpień pola "_cp + std::string(tag));

  // An occurrence above every one stored for its tag cannot name an existing field.
  const bool fresh = cached != nullptr;
  bool stored = false;
  const std::string_view t = text;
  if (tag.substr(0, 2) != "00") {
    if (t[1] != ' ') stored |= put(record, pathName(storeTag, 'A', n), std::string(1, t[1]), fresh);
    if (t[2] != ' ') stored |= put(record, pathName(storeTag, 'B', n), std::string(1, t[2]), fresh);
    if (t.size() > 3) {
      std::string z;
      if (t[3] == delimiter) {
        z.reserve(t.size() - 3);
        z.push_back('^');
        appendSubfieldForm(z, t.substr(4), delimiter);
      } else {
        std::string_view rest = t.substr(3);
        rest.remove_prefix(std::min(rest.find_first_not_of(' '), rest.size()));
        appendSubfieldForm(z, rest, delimiter);
      }
      stored |= put(record, pathName(storeTag, 'Z', n), std::move(z), fresh);
    }
  } else {
    if (t.size() >= 4 && t[1] == ' ' && t[2] == ' ' && t[3] == delimiter) text.erase(1, 2);
    if (text.find(delimiter) != std::string::npos) {
      // The delimiter goes with the character after it.
      std::size_t kept = 0;
      for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == delimiter) ++i;
        else text[kept++] = text[i];
      }
      text.resize(kept);
    }
    if (text.size() > 1) stored |= put(record, pathName(storeTag, 'Z', n), text.substr(1), fresh);
  }
  if (cached && stored) *cached = std::int16_t(n);
}

std::unique_ptr<my_record> read(std::string_view text, const MarcReaderState& state,
                                const MarcMessageHook& message, bool useCache) {
  auto record = std::make_unique<my_record>();
  const int length = readNumber(text, 0, 5);
  if (length <= 0) return record;

  std::string scratch;  // one buffer for every field of the record
  scratch.reserve(std::min(text.size(), std::size_t(1) << 16));
  const FieldConverter convert(*state.charset);
  const int base = readNumber(text, 12, 5);
  std::string leader = fiveDigits(length);
  leader.append(piece(text, 5, 7));
  leader.append(fiveDigits(base));
  leader.append(piece(text, 17, 7));
  convert(leader, scratch);
  put(*record, "L.1", scratch, true);

  const int entries = (base - 25) / 12;
  int used = entries;
  if (entries > kMarcMaxFields) {
    say(message, "Za dużo pól - błąd struktury pliku!"_cp);
    used = kMarcMaxFields;
  }
  OccurrenceCache cache;
  Reader reader{*record, state, message, convert, useCache ? &cache : nullptr, scratch};
  if (used > 0) record->fields.reserve(1 + 2 * std::size_t(used));
  // Field texts follow the whole directory back to back, each starting at the terminator before
  // it; the starting positions of the entries are not used.
  std::size_t pos = entries > 0 ? 24 + 12 * std::size_t(entries) : 24;
  for (int i = 0; i < used; ++i) {
    const std::size_t entry = 24 + 12 * std::size_t(i);
    const std::string_view tag = piece(text, entry, 3);
    const int fieldLength = readNumber(text, entry + 3, 4);
    // A negative length takes nothing and does not move back.
    const std::size_t take = fieldLength > 0 ? std::size_t(fieldLength) : 0;
    reader.store(tag, piece(text, pos, take), kMarcSubfieldDelimiter);
    pos += take;
  }
  record->identifier = std::string(1, RecordKindLetter(*record, state));
  return record;
}

}  // namespace

std::unique_ptr<my_record> ReadIso2709(std::string_view text, const MarcReaderState& state,
                                       const MarcMessageHook& message) {
  return read(text, state, message, true);
}

std::unique_ptr<my_record> ReadIso2709(std::string_view text, const MarcMessageHook& message) {
  return read(text, marc_reader_state(), message, true);
}

void StoreMarcField(my_record& record, std::string_view tag, std::string_view text,
                    char delimiter, const MarcReaderState& state, const MarcMessageHook& message) {
  std::string converted;
  Reader{record, state, message, FieldConverter(*state.charset), nullptr, converted}.store(
      tag, text, delimiter);
}

char RecordKindLetter(const my_record& record, const MarcReaderState& state) {
  const my_field* leader = record.FindField("L.1");
  if (!leader || leader->value.size() < 8) return state.defaultKind;
  if (leader->value[6] == 'z') return leader->value[7] == 'u' || leader->value[7] == 'x' ? 'C' : 'A';
  return state.defaultKind;
}

char RecordKindLetter(const my_record& record) {
  return RecordKindLetter(record, marc_reader_state());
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
  buf_.erase(0, pos_);
  pos_ = 0;
  const std::size_t had = buf_.size();
  buf_.resize(had + block_);
  in_.read(buf_.data() + had, std::streamsize(block_));
  buf_.resize(had + std::size_t(in_.gcount()));
  if (in_.bad()) failed_ = true;
  return buf_.size() > had;
}

bool MarcRecordStream::Next(std::string_view& record) {
  for (;;) {
    // CR, LF and NUL bytes before a record belong to no record.
    for (;;) {
      while (pos_ < buf_.size() && (buf_[pos_] == '\r' || buf_[pos_] == '\n' || buf_[pos_] == '\0'))
        ++pos_;
      if (pos_ < buf_.size() || !fill()) break;
    }
    if (pos_ >= buf_.size()) return false;
    std::size_t scanned = 0;  // bytes after pos_ known to hold no terminator
    std::size_t end;
    for (;;) {
      end = buf_.find(kMarcRecordTerminator, pos_ + scanned);
      if (end != std::string::npos) break;
      scanned = buf_.size() - pos_;
      if (!fill()) break;
    }
    const std::size_t stop = end == std::string::npos ? buf_.size() : end + 1;
    const std::string_view piece(buf_.data() + pos_, stop - pos_);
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
