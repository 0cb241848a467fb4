#include "retrieval/marc_reader.h"

#include <cstdint>
#include <cstdio>
#include <utility>

#include "platform/codepage.h"
#include "platform/message_dialog.h"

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
  int& slot(std::string_view tag) {
    const std::uint32_t key = (std::uint32_t((unsigned char)tag[0]) << 16) |
                              (std::uint32_t((unsigned char)tag[1]) << 8) |
                              std::uint32_t((unsigned char)tag[2]);
    for (auto& [k, n] : last_)
      if (k == key) return n;
    last_.emplace_back(key, 0);
    return last_.back().second;
  }

 private:
  std::vector<std::pair<std::uint32_t, int>> last_;
};

std::string pathName(std::string_view tag, char part, int n) {
  std::string name;
  name.reserve(tag.size() + 16);
  name.append(tag);
  name.push_back(part);
  name.append(".1.1.");
  name.append(std::to_string(n));
  name.append(".1");
  return name;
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
  for (std::size_t i = 0; i < text.size(); ++i)
    if (text[i] == delimiter && (i == 0 || text[i - 1] != ' ')) {
      allAfterBlank = false;
      break;
    }
  out.reserve(out.size() + text.size() + (allAfterBlank ? 0 : 8));
  for (char c : text) {
    if (c != delimiter) {
      out.push_back(c);
    } else {
      if (!allAfterBlank) out.push_back(' ');
      out.push_back('^');
    }
  }
}

void storeField(my_record& record, std::string_view tag, std::string_view raw, char delimiter,
                const MarcReaderState& state, const MarcMessageHook& message,
                OccurrenceCache* cache) {
  std::string text = state.charset->Convert(raw);
  if (text.size() <= 2) return;

  std::string_view storeTag = tag;
  int n = 1;
  int* cached = nullptr;
  if (tag < "100" || tag >= "200") {
    if (cache && OccurrenceCache::covers(tag)) {
      cached = &cache->slot(tag);
      n = *cached + 1;
    } else {
      std::string pattern(tag);
      pattern += "*.*.*.?.*";
      n = record.MaxIndex(pattern) + 1;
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
  if (tag.substr(0, 2) != "00") {
    if (text[1] != ' ') stored |= put(record, pathName(storeTag, 'A', n), text.substr(1, 1), fresh);
    if (text[2] != ' ') stored |= put(record, pathName(storeTag, 'B', n), text.substr(2, 1), fresh);
    if (text.size() > 3) {
      std::string z;
      if (text[3] == delimiter) {
        z.push_back('^');
        appendSubfieldForm(z, std::string_view(text).substr(4), delimiter);
      } else {
        std::string_view rest = std::string_view(text).substr(3);
        rest.remove_prefix(std::min(rest.find_first_not_of(' '), rest.size()));
        appendSubfieldForm(z, rest, delimiter);
      }
      stored |= put(record, pathName(storeTag, 'Z', n), std::move(z), fresh);
    }
  } else {
    if (text.size() >= 4 && text[1] == ' ' && text[2] == ' ' && text[3] == delimiter)
      text.erase(1, 2);
    if (text.find(delimiter) != std::string::npos) {
      std::string kept;
      kept.reserve(text.size());
      for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == delimiter) ++i;  // the delimiter goes with the character after it
        else kept.push_back(text[i]);
      }
      text = std::move(kept);
    }
    if (text.size() > 1) stored |= put(record, pathName(storeTag, 'Z', n), text.substr(1), fresh);
  }
  if (cached && stored) *cached = n;
}

std::unique_ptr<my_record> read(std::string_view text, const MarcReaderState& state,
                                const MarcMessageHook& message, bool useCache) {
  auto record = std::make_unique<my_record>();
  const int length = readNumber(text, 0, 5);
  if (length <= 0) return record;

  const int base = readNumber(text, 12, 5);
  std::string leader = fiveDigits(length);
  leader.append(piece(text, 5, 7));
  leader.append(fiveDigits(base));
  leader.append(piece(text, 17, 7));
  put(*record, "L.1", state.charset->Convert(leader), true);

  const int entries = (base - 25) / 12;
  int used = entries;
  if (entries > kMarcMaxFields) {
    say(message, "Za dużo pól - błąd struktury pliku!"_cp);
    used = kMarcMaxFields;
  }
  OccurrenceCache cache;
  // Field texts follow the whole directory back to back, each starting at the terminator before
  // it; the starting positions of the entries are not used.
  std::size_t pos = entries > 0 ? 24 + 12 * std::size_t(entries) : 24;
  for (int i = 0; i < used; ++i) {
    const std::size_t entry = 24 + 12 * std::size_t(i);
    const std::string_view tag = piece(text, entry, 3);
    const int fieldLength = readNumber(text, entry + 3, 4);
    // A negative length takes nothing and does not move back.
    const std::size_t take = fieldLength > 0 ? std::size_t(fieldLength) : 0;
    storeField(*record, tag, piece(text, pos, take), kMarcSubfieldDelimiter, state, message,
               useCache ? &cache : nullptr);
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
  storeField(record, tag, text, delimiter, state, message, nullptr);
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

namespace detail {
std::unique_ptr<my_record> ReadIso2709Reference(std::string_view text,
                                                const MarcReaderState& state,
                                                const MarcMessageHook& message) {
  return read(text, state, message, false);
}
}  // namespace detail

}  // namespace retrieval
