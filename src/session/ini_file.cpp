/*
 * Holds a settings file as a vector of lines, each with its own CR flag, so Text can rebuild the
 * bytes exactly. The constructor reads and splits the file, then indexSections records the header
 * lines and the first line of each upper-cased name. Each lookup goes findSection, then
 * sectionEnd, then findKey, parsing lines as it goes. Writes edit lines_ in place, run
 * indexSections again after inserting or removing lines, and end in changed, which saves at once
 * or, after DeferWrites, leaves the change pending for UpdateFile or the destructor.
 */
#include "session/ini_file.h"

#include <algorithm>

#include <QChar>
#include <QFile>
#include <QFileInfo>
#include <array>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>

#include "platform/codepage.h"
#include "platform/paths.h"
#include "platform/save_file.h"
#include "session/text_utils.h"

namespace session {

namespace {

// Settings files are a few kilobytes; anything this large is not one.
constexpr qint64 kMaxIniBytes = 16 * 1024 * 1024;

// CP1250 byte -> its upper-case byte, through the Unicode case mapping (so ą/Ą, ś/Ś, ť/Ť all pair).
const std::array<unsigned char, 256>& upperTable() {
  // Built once, on first use. Each byte starts as itself and is replaced only when its letter has
  // an upper case that CP1250 can also hold.
  static const std::array<unsigned char, 256> table = [] {
    std::array<unsigned char, 256> t{};
    for (int b = 0; b < 256; ++b) {
      t[b] = (unsigned char)b;
      const char16_t u = platform::cp1250ToUnicode((unsigned char)b);
      const char16_t up = QChar(u).toUpper().unicode();
      if (up == u) continue;
      const int back = platform::unicodeToCp1250(up);
      // A negative result means the upper-case letter has no CP1250 byte, so the byte keeps its
      // own value.
      if (back >= 0) t[b] = (unsigned char)back;
    }
    return t;
  }();
  return table;
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }


// The value as the readers get it: blanks trimmed, then one pair of enclosing quotes removed.
std::string iniValue(std::string_view raw) {
  // Example: raw `  "a b"  ` gives a b; `"a'` keeps both marks because they differ; a lone `"` is
  // kept because it is shorter than two.
  std::string_view v = TrimView(raw, Blanks::SpaceOrTab);
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
    v = v.substr(1, v.size() - 2);
  return std::string(v);
}

// The name as SameIniName compares it.
std::string upperName(std::string_view name) {
  const auto& up = upperTable();
  std::string s(name);
  // The cast through unsigned char makes bytes above 127 index the top half of the table rather
  // than a negative position.
  for (char& c : s) c = static_cast<char>(up[static_cast<unsigned char>(c)]);
  return s;
}

// The write path runs section, key and value through this, so an added text can never split into
// more lines.
std::string oneLine(std::string_view text) {
  std::string s(text);
  for (char& c : s)
    if (c == '\r' || c == '\n') c = ' ';
  return s;
}

}  // namespace

bool SameIniName(std::string_view a, std::string_view b) {
  // Upper-casing maps one byte to one byte, so names of different lengths can never match.
  if (a.size() != b.size()) return false;
  const auto& up = upperTable();
  for (std::size_t i = 0; i < a.size(); ++i)
    if (up[(unsigned char)a[i]] != up[(unsigned char)b[i]]) return false;
  return true;
}

IniFile::IniFile(std::string fileName) : fileName_(std::move(fileName)) {
  QFile file(platform::localPath(fileName_));
  if (!file.exists()) return;
  // Setting unreadable_ here makes every later save refuse, so the existing file is not replaced
  // by the empty contents held in memory.
  if (file.size() > kMaxIniBytes || !file.open(QIODevice::ReadOnly)) {
    unreadable_ = true;
    errorText_ = file.size() > kMaxIniBytes ? "File too large: " + fileName_
                                             : platform::fromQt(file.errorString());
    return;
  }
  // Read a block at a time: asking for the whole cap at once would allocate it for every file.
  QByteArray bytes;
  char block[64 * 1024];
  qint64 n = 0;
  // The loop stops once the buffer passes the cap, so at most one block beyond it is read; the
  // check below then gives up rather than keeping a cut-off copy.
  while (bytes.size() <= kMaxIniBytes && (n = file.read(block, sizeof block)) > 0)
    bytes.append(block, n);
  if (n < 0 || bytes.size() > kMaxIniBytes || file.error() != QFileDevice::NoError) {
    unreadable_ = true;
    errorText_ = platform::fromQt(file.errorString());
    return;
  }
  const std::string content(bytes.constData(), std::size_t(bytes.size()));
  // An empty file leaves lines_ empty and finalNewline_ false.
  if (content.empty()) return;

  bool sawEnd = false;
  std::size_t start = 0;
  // Splits on LF and strips one CR before it (or at the very end). Example: "a\r\nb\n" gives "a"
  // with cr and "b" without, and finalNewline_ is set because the text ends right after an LF.
  while (start < content.size()) {
    std::size_t nl = content.find('\n', start);
    const bool last = nl == std::string::npos;
    if (last) nl = content.size();
    Line line;
    line.text = content.substr(start, nl - start);
    if (!line.text.empty() && line.text.back() == '\r') {
      line.text.pop_back();
      line.cr = true;
    }
    // Only the first line ended by LF decides the line end for added lines; a file with no LF
    // keeps the default CR LF.
    if (!last && !sawEnd) {
      newLinesCr_ = line.cr;
      sawEnd = true;
    }
    lines_.push_back(std::move(line));
    if (last) break;
    start = nl + 1;
    // A trailing LF adds no empty line; finalNewline_ records it instead, and Text puts it back.
    if (start == content.size()) finalNewline_ = true;
  }
  indexSections();
}

IniFile::~IniFile() {
  // Grouped changes nobody wrote: written now (a failure has no one left to report to).
  if (pending_) save();
}

// Blank lines, lines starting with ";" and lines without "=" all come back as Kind::Other.
IniFile::Parsed IniFile::parse(const std::string& text) {
  Parsed p;
  std::string_view s = TrimView(text, Blanks::SpaceOrTab);
  if (s.empty() || s.front() == ';') return p;
  if (s.front() == '[') {
    // A header without "]" still counts: "[abc" names the section abc.
    std::string_view name = s.substr(1);
    if (std::size_t close = name.find(']'); close != std::string_view::npos)
      name = name.substr(0, close);
    p.kind = Kind::Section;
    p.name = TrimView(name, Blanks::SpaceOrTab);
    return p;
  }
  // The "=" is searched in the untrimmed text so that valueStart indexes the line's own text,
  // which WriteString cuts at.
  const std::size_t eq = text.find('=');
  if (eq == std::string::npos) return p;
  p.kind = Kind::Key;
  p.name = TrimView(std::string_view(text).substr(0, eq), Blanks::SpaceOrTab);
  std::size_t v = eq + 1;
  while (v < text.size() && isBlank(text[v])) ++v;
  p.valueStart = v;
  p.value = TrimView(std::string_view(text).substr(v), Blanks::SpaceOrTab);
  return p;
}

// emplace does not replace an existing entry, so a repeated section name keeps the line where it
// first stands.
void IniFile::indexSections() {
  sectionLines_.clear();
  firstSection_.clear();
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    const Parsed p = parse(lines_[i].text);
    if (p.kind != Kind::Section) continue;
    sectionLines_.push_back(i);
    firstSection_.emplace(upperName(p.name), i);
  }
}

std::size_t IniFile::findSection(std::string_view section) const {
  const auto found = firstSection_.find(upperName(section));
  return found == firstSection_.end() ? std::string::npos : found->second;
}

// sectionLines_ is sorted because it is filled in file order. Example: headers at 0, 5 and 9 give
// sectionEnd(5) = 9 and sectionEnd(9) = lines_.size().
std::size_t IniFile::sectionEnd(std::size_t header) const {
  const auto next = std::upper_bound(sectionLines_.begin(), sectionLines_.end(), header);
  return next == sectionLines_.end() ? lines_.size() : *next;
}

// The first matching key wins; a later repeat of the key in the same section is seen by neither
// reads nor writes.
std::size_t IniFile::findKey(std::size_t header, std::string_view key) const {
  const std::size_t end = sectionEnd(header);
  for (std::size_t i = header + 1; i < end; ++i) {
    const Parsed p = parse(lines_[i].text);
    if (p.kind == Kind::Key && SameIniName(p.name, key)) return i;
  }
  return std::string::npos;
}

std::string IniFile::ReadString(std::string_view section, std::string_view key,
                                std::string_view def) const {
  const std::size_t header = findSection(section);
  if (header == std::string::npos) return std::string(def);
  const std::size_t line = findKey(header, key);
  if (line == std::string::npos) return std::string(def);
  return iniValue(parse(lines_[line].text).value);
}

// Example: "$FF" gives 255, "-0x10" gives -16, "0xFFFFFFFF" gives -1 through the 32-bit pattern,
// and "--5" gives def because a second sign is refused before from_chars could take it.
int ParseIniInteger(std::string_view text, int def) {
  std::string_view s = TrimView(text, Blanks::SpaceOrTab);
  bool negative = false;
  if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  int base = 10;
  if (!s.empty() && s.front() == '$') {
    base = 16;
    s.remove_prefix(1);
  } else if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    base = 16;
    s.remove_prefix(2);
  }
  if (s.empty() || s.front() == '-' || s.front() == '+') return def;
  long long value = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value, base);
  if (ec != std::errc() || end != s.data() + s.size()) return def;
  if (negative) value = -value;
  // Hexadecimal texts up to FFFFFFFF stand for the 32-bit pattern, as the old readers took them.
  if (base == 16 && !negative && value > INT_MAX && value <= 0xFFFFFFFFLL)
    return int(std::uint32_t(value));
  // A negative hexadecimal text beyond the int range, such as "-0xFFFFFFFF", reaches this check
  // and returns def.
  if (value < INT_MIN || value > INT_MAX) return def;
  return int(value);
}

int IniFile::ReadInteger(std::string_view section, std::string_view key, int def) const {
  return ParseIniInteger(ReadString(section, key, ""), def);
}

bool IniFile::ReadBool(std::string_view section, std::string_view key, bool def) const {
  // def goes in as 1 or 0, so a missing or malformed value returns def itself.
  return ReadInteger(section, key, def ? 1 : 0) != 0;
}

double IniFile::ReadFloat(std::string_view section, std::string_view key, double def) const {
  // "1,5" and "1.5" both read 1.5; a leading "+" is skipped because from_chars refuses it, and
  // infinite or NaN results give def.
  std::string text(TrimView(ReadString(section, key, ""), Blanks::SpaceOrTab));
  for (char& c : text)
    if (c == ',') c = '.';
  if (text.empty()) return def;
  double value = 0;
  const char* first = text.data() + (text.front() == '+' ? 1 : 0);
  auto [end, ec] = std::from_chars(first, text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return def;
  return value;
}

std::vector<std::string> IniFile::ReadSections() const {
  std::vector<std::string> names;
  for (const std::size_t line : sectionLines_) {
    // at cannot fail here: indexSections put every name of sectionLines_ into firstSection_.
    Parsed p = parse(lines_[line].text);
    // Each name once, where it first stands.
    if (firstSection_.at(upperName(p.name)) == line) names.push_back(std::move(p.name));
  }
  return names;
}

// Unlike ReadSectionValues, repeated keys are listed each time and keys with empty values are
// kept.
std::vector<std::string> IniFile::ReadSection(std::string_view section) const {
  std::vector<std::string> keys;
  const std::size_t header = findSection(section);
  if (header == std::string::npos) return keys;
  const std::size_t end = sectionEnd(header);
  for (std::size_t i = header + 1; i < end; ++i) {
    Parsed p = parse(lines_[i].text);
    if (p.kind == Kind::Key) keys.push_back(std::move(p.name));
  }
  return keys;
}

std::vector<std::string> IniFile::ReadSectionValues(std::string_view section) const {
  std::vector<std::string> values, names;
  const std::size_t header = findSection(section);
  if (header == std::string::npos) return values;
  const std::size_t end = sectionEnd(header);
  for (std::size_t i = header + 1; i < end; ++i) {
    const Parsed p = parse(lines_[i].text);
    if (p.kind != Kind::Key) continue;
    bool seen = false;
    // The comparison ignores case, so "Key" and "KEY" count as one key.
    for (const std::string& n : names) seen = seen || SameIniName(n, p.name);
    if (seen) continue;  // a repeated key reads as its first line, already listed or left out
    names.push_back(p.name);
    const std::string value = iniValue(p.value);
    // The name is recorded even when the value is empty, so a later repeat with a value is still
    // left out.
    if (!value.empty()) values.push_back(p.name + "=" + value);
  }
  return values;
}

bool IniFile::SectionExists(std::string_view section) const {
  return findSection(section) != std::string::npos;
}

bool IniFile::ValueExists(std::string_view section, std::string_view key) const {
  const std::size_t header = findSection(section);
  return header != std::string::npos && findKey(header, key) != std::string::npos;
}

bool IniFile::WriteString(std::string_view sectionIn, std::string_view keyIn,
                          std::string_view valueIn) {
  const std::string section = oneLine(sectionIn), key = oneLine(keyIn), value = oneLine(valueIn);
  const std::size_t header = findSection(section);
  if (header != std::string::npos) {
    const std::size_t line = findKey(header, key);
    if (line != std::string::npos) {
      // The key as spelled in the file and the blanks around "=" stay; only the value changes.
      Line& l = lines_[line];
      // Example: "Path = old" has valueStart 7 and becomes "Path = new".
      l.text = l.text.substr(0, parse(l.text).valueStart) + value;
      return changed();
    }
    // After the section's last key, so comments that lead into the next section stay with it.
    const std::size_t end = sectionEnd(header);
    // Starting just after the header, a section with no keys gets the new key directly under its
    // header.
    std::size_t at = header + 1;
    for (std::size_t i = header + 1; i < end; ++i)
      if (parse(lines_[i].text).kind == Kind::Key) at = i + 1;
    // Adding after the file's last line, which had no line end, gives that line one, and a CR too
    // when the file uses CR LF.
    if (at == lines_.size() && !finalNewline_) {
      lines_.back().cr = lines_.back().cr || newLinesCr_;
      finalNewline_ = true;
    }
    lines_.insert(lines_.begin() + std::ptrdiff_t(at), Line{key + "=" + value, newLinesCr_});
    indexSections();
    return changed();
  }
  // A blank line is put between the old last line and the new section unless the last line is
  // already blank.
  if (!lines_.empty()) {
    if (!finalNewline_) lines_.back().cr = lines_.back().cr || newLinesCr_;
    if (!TrimView(lines_.back().text, Blanks::SpaceOrTab).empty()) lines_.push_back(Line{"", newLinesCr_});
  }
  lines_.push_back(Line{"[" + section + "]", newLinesCr_});
  lines_.push_back(Line{key + "=" + value, newLinesCr_});
  finalNewline_ = true;
  indexSections();
  return changed();
}

bool IniFile::WriteInteger(std::string_view section, std::string_view key, int value) {
  return WriteString(section, key, std::to_string(value));
}

bool IniFile::WriteBool(std::string_view section, std::string_view key, bool value) {
  return WriteString(section, key, value ? "1" : "0");
}

bool IniFile::WriteFloat(std::string_view section, std::string_view key, double value) {
  char buf[64];
  // Fifteen significant digits, then a decimal comma: 0.1 is written "0,1" and 1e20 is written
  // "1e+20".
  std::snprintf(buf, sizeof buf, "%.15g", value);
  std::string text(buf);
  for (char& c : text)
    if (c == '.') c = ',';
  return WriteString(section, key, text);
}

bool IniFile::EraseSection(std::string_view section) {
  const std::size_t header = findSection(section);
  // Nothing is changed, so changed is not called and no file is written.
  if (header == std::string::npos) return true;
  // Blank lines and comments after the last key stay: they usually introduce the next section.
  std::size_t last = header;
  const std::size_t end = sectionEnd(header);
  for (std::size_t i = header + 1; i < end; ++i)
    if (parse(lines_[i].text).kind == Kind::Key) last = i;
  // A section with no keys loses only its header line.
  lines_.erase(lines_.begin() + std::ptrdiff_t(header), lines_.begin() + std::ptrdiff_t(last + 1));
  indexSections();
  return changed();
}

bool IniFile::UpdateFile() {
  // pending_ is cleared before the save, so a failed save is not tried again by the destructor.
  pending_ = false;
  return save();
}

bool IniFile::changed() {
  if (!deferred_) return save();
  // An unreadable file fails each grouped change at once, so the caller learns before calling
  // UpdateFile.
  if (unreadable_) {
    writeFailed_ = true;
    return false;  // errorText_ still names why the file could not be read
  }
  pending_ = true;
  return true;
}

std::string IniFile::Text() const {
  std::string out;
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    out += lines_[i].text;
    if (lines_[i].cr) out += '\r';
    // LF goes between lines and after the last one only when finalNewline_ holds. Example: "a"
    // with cr, then "b", without finalNewline_, gives "a\r\nb".
    if (i + 1 < lines_.size() || finalNewline_) out += '\n';
  }
  return out;
}

bool IniFile::save() {
  if (unreadable_) {
    writeFailed_ = true;
    return false;  // errorText_ still names why the file could not be read
  }
  // On failure lines_ keep the change, so a later UpdateFile or write can try again with the same
  // text.
  const platform::FileWrite written = platform::replaceWhole(fileName_, Text());
  if (!written) {
    writeFailed_ = true;
    errorText_ = written.reason;
    return false;
  }
  return true;
}

}  // namespace session
