/*
 * Opens a ZUVA database session and builds its lists from the descriptor text that follows
 * "&struktura=" in the client's information string. When that text is empty, the lists come
 * instead from walks over special server indexes and a built-in index list. Descriptors are
 * "{name=value}" groups. nextGroup finds them at top level, eachGroup visits every group of one
 * name, and TakeGroup pulls a named subgroup out of a group's value. Numbers pass through number,
 * which gives 0 for anything malformed or out of range, so 0 is both an error and a real value.
 */
#include "session/zuva_files.h"

#include <limits>
#include <optional>

#include "platform/codepage.h"
#include "session/text_utils.h"

namespace session {

using platform::literals::operator""_cp;

namespace {

// A fallback index is walked to its end; a server that never ends one is cut off here.
constexpr int kMaxFallbackEntries = 10000;
// The descriptors are everything after the first occurrence of this marker.
constexpr const char* kStructure = "&struktura=";

// One top-level group of a descriptor text: its name and value, and where the text goes on.
struct Group {
  std::string_view name, value;
  std::size_t end = 0;
};

// The next top-level group at or after pos, or none. A group ends at the "}" that matches its
// "{"; a group never closed runs to the end of the text. Text between groups is skipped.
std::optional<Group> nextGroup(std::string_view text, std::size_t pos) {
  // Nested braces are counted so that the group ends at its own "}". In "a{n=x{y}}b{m}", the first
  // group opens at 1 and closes at 8, with name "n", value "x{y}" and end 9. The next call, from
  // 9, gives name "m" with an empty value and end 13.
  const std::size_t open = text.find('{', pos);
  if (open == std::string_view::npos) return std::nullopt;
  std::size_t close = open + 1;
  for (int depth = 0; close < text.size(); ++close) {
    if (text[close] == '{') {
      ++depth;
    } else if (text[close] == '}') {
      if (depth == 0) break;
      --depth;
    }
  }
  // For a group never closed, close equals the text size, so inner runs to the end of the text.
  const std::string_view inner = text.substr(open + 1, close - open - 1);
  // Only the first "=" splits, so a value may itself hold "=" and nested groups.
  const std::size_t eq = inner.find('=');
  Group g;
  g.name = eq == std::string_view::npos ? inner : inner.substr(0, eq);
  g.value = eq == std::string_view::npos ? std::string_view() : inner.substr(eq + 1);
  // This guard keeps end within the text when no "}" was found.
  g.end = close < text.size() ? close + 1 : text.size();
  return g;
}

// The value of the first top-level group of that name, or none; see TakeGroup.
std::optional<std::string> takeGroup(std::string& text, std::string_view name) {
  // front collects the skipped groups, each written back as "{name=value}" with a closing "}".
  // Text between groups is not kept.
  std::string front;
  for (std::size_t pos = 0;;) {
    const auto g = nextGroup(text, pos);
    if (!g) {
      // No group of that name was found. The tail after the last group is kept and the text is
      // otherwise only rebuilt.
      front.append(text, pos);
      text = std::move(front);
      return std::nullopt;
    }
    if (g->name == name) {
      std::string value(g->value);
      // The rest of the text after the taken group follows the groups put back. For example,
      // taking "b" from "{a=1}{b=2}{c=3}" leaves "{a=1}{c=3}" and returns "2".
      front.append(text, g->end);
      text = std::move(front);
      return value;
    }
    front += '{';
    front += g->name;
    front += '=';
    front += g->value;
    front += '}';
    pos = g->end;
  }
}

// Calls fn with the value of every top-level group of that name, in order: what repeated
// TakeGroup calls on a working copy give, read in one pass over the text. (A skipped group put
// back by TakeGroup reads the same again, so nothing is lost by not putting it back.)
template <typename Fn>
void eachGroup(std::string_view text, std::string_view name, Fn fn) {
  std::size_t pos = 0;
  while (const std::optional<Group> g = nextGroup(text, pos)) {
    if (g->name == name) fn(std::string(g->value));
    pos = g->end;
  }
}

// A decimal integer, blanks around it allowed; 0 for anything else or a value outside [lo, hi].
std::int32_t number(const std::string& text, std::int64_t lo = std::numeric_limits<std::int32_t>::min(),
                    std::int64_t hi = std::numeric_limits<std::int32_t>::max()) {
  // At most 10 digits after the sign are accepted, so r stays far inside int64 before the range
  // check. For example, " -42 " gives -42, while "12a", "+" and "" all give 0.
  const std::string t = TrimBlanks(text);
  std::size_t i = 0;
  const bool negative = !t.empty() && t[0] == '-';
  if (negative || (!t.empty() && t[0] == '+')) i = 1;
  if (i >= t.size() || t.size() - i > 10) return 0;
  std::int64_t r = 0;
  for (; i < t.size(); ++i) {
    if (t[i] < '0' || t[i] > '9') return 0;
    r = r * 10 + (t[i] - '0');
  }
  if (negative) r = -r;
  return r < lo || r > hi ? 0 : static_cast<std::int32_t>(r);
}

// This reads the 16-bit ids of formats and reports; a value outside -32768..32767 gives 0.
std::int32_t number16(const std::string& text) { return number(text, -32768, 32767); }
// An index code must lie in 0..255; a value outside that range gives 0.
std::int32_t indexCode(const std::string& text) { return number(text, 0, 255); }

}  // namespace

std::string TakeGroup(std::string& text, std::string_view name) {
  // A missing group and a group with an empty value both give "".
  return takeGroup(text, name).value_or(std::string());
}

zuva_files::zuva_files(const std::string& host, int port, ErrorCallback onError, bool loadDescriptors,
                       const ConnectionWaits& waits)
    : host_(host), port_(port) {
  // When the client reports itself broken, opened_ stays false and the client's own error text is
  // kept.
  client_ = std::make_unique<TZuvaClient>(host, port, std::move(onError), waits);
  if (client_->Broken()) {
    errorText_ = client_->ErrorText();
    return;
  }
  const auto kind = DatabaseKindOf(client_->InfoString());
  // An information string whose kind is not recognised leaves the session unopened, and no
  // descriptors are loaded.
  if (!kind) {
    errorText_ = "Nieznany typ bazy ZUVA";
    return;
  }
  kind_ = *kind;
  if (loadDescriptors) LoadDescriptors();
  const std::string edition = client_->ServerInfo("edycja");
  // The server info "edycja" is read only when non-empty; a value that is not a number still gives
  // 0.
  if (!edition.empty()) edition_ = number(edition);
  opened_ = true;
}

zuva_files::~zuva_files() {
  // Each index cursor was made with the client's raw pointer, so the lists are emptied before the
  // client is reset.
  clearLists();
  client_.reset();
  opened_ = false;
}

void zuva_files::clearLists() {
  criteria_.clear();
  sortOrders_.clear();
  componentSortOrders_.clear();
  indexes_.clear();
  formats_.clear();
  reports_.clear();
  programs_.clear();
  filters_.clear();
  authorityFiles_.clear();
}

template <typename Fn>
void zuva_files::walk(int indexCode, std::int32_t subType, const std::string& prefix, Fn fn) {
  // The cursor has an empty name and is used only for this walk.
  zuva_order cursor(client_.get(), {}, indexCode, subType, prefix);
  std::string lastKey;
  int n = 0;
  for (const TZuvaRecord* e = cursor.First(); e; e = cursor.Next()) {
    // The walk stops when a key, item(1), repeats the one before, or once 10000 entries have been
    // handed on.
    if (n > 0 && e->item(1) == lastKey) break;  // a server that does not move on
    fn(*e);
    lastKey = e->item(1);
    if (++n >= kMaxFallbackEntries) break;
  }
}

void zuva_files::LoadDescriptors() {
  clearLists();
  const std::string& info = client_->InfoString();
  const std::size_t at = info.find(kStructure);
  // An information string without the marker gives empty descriptors, and every list then comes
  // from the fallback walks.
  const std::string descriptors = at == std::string::npos ? std::string() : info.substr(at + std::string(kStructure).size());

  if (descriptors.empty())
    loadFallbackIndexes();
  else
    loadIndexes(descriptors);

  // Authority files come only from descriptor "w" groups, so without descriptors there are none.
  eachGroup(descriptors, "w", [&](const std::string& v) {
    std::string g = v;
    zuva_KHW file;
    file.id = TakeGroup(g, "id");
    file.nam = TakeGroup(g, "nam");
    // The "x" subgroups are read from the untouched value v. They are nested inside "w", so the
    // top-level pass of loadIndexes never sees them.
    eachGroup(v, "x", [&](const std::string& x) {
      std::string xg = x;
      zuva_KHW_index index;
      index.nam = TakeGroup(xg, "nam");
      index.tab = indexCode(TakeGroup(xg, "tab"));
      index.ind = number(TakeGroup(xg, "ind"));
      index.pre = TakeGroup(xg, "pre");
      file.indexes.push_back(std::move(index));
    });
    authorityFiles_.push_back(std::move(file));
  });

  if (!descriptors.empty()) {
    eachGroup(descriptors, "q", [&](const std::string& v) {
      std::string g = v;
      zuva_criterium c;
      c.nam = TakeGroup(g, "nam");
      c.typ = TakeGroup(g, "typ");
      c.par = TakeGroup(g, "par");
      c.act = TakeGroup(g, "act");
      c.khw = TakeGroup(g, "khw");
      c.opt = TakeGroup(g, "opt");
      criteria_.push_back(std::move(c));
    });
    eachGroup(descriptors, "s", [&](const std::string& v) {
      std::string g = v;
      sortOrders_.push_back(TakeGroup(g, "nam"));
    });
    eachGroup(descriptors, "sd", [&](const std::string& v) {
      std::string g = v;
      componentSortOrders_.push_back(TakeGroup(g, "nam"));
    });
  } else {
    // Without descriptors, the criteria come from server index 98: item 2 is the name, item 3 the
    // khw, and the type is always "INDEX".
    walk(98, 1, "", [&](const TZuvaRecord& e) {
      zuva_criterium c;
      c.nam = e.item(2);
      c.khw = e.item(3);
      c.typ = "INDEX";
      criteria_.push_back(std::move(c));
    });
  }

  // The cursor of the remote collection is added after the other indexes, so it is last. It uses
  // code 99 and the current value of remoteCollection_ as its sub-type.
  if (!criteria_.empty())
    indexes_.push_back(std::make_unique<zuva_order>(client_.get(), "Kolekcja zdalna", 99, remoteCollection_, ""));

  if (!descriptors.empty()) {
    eachGroup(descriptors, "f", [&](const std::string& v) {
      std::string g = v;
      zuva_format f;
      f.nam = TakeGroup(g, "nam");
      f.typ = TakeGroup(g, "typ");
      f.id = number16(TakeGroup(g, "id"));
      formats_.push_back(std::move(f));
    });
    eachGroup(descriptors, "r", [&](const std::string& v) {
      std::string g = v;
      zuva_report r;
      r.nam = TakeGroup(g, "nam");
      r.fat = TakeGroup(g, "fat");
      r.lan = TakeGroup(g, "lan");
      r.ico = TakeGroup(g, "ico");
      r.par = TakeGroup(g, "par");
      const std::string win = TakeGroup(g, "win");
      r.act = TakeGroup(g, "act");
      r.opt = TakeGroup(g, "opt");
      r.id = number16(TakeGroup(g, "id"));
      // noParameterForm is taken before "win" fills an empty "par", so it still tells that the
      // descriptor gave no "par".
      r.noParameterForm = r.par.empty();
      if (r.par.empty()) r.par = win;
      reports_.push_back(std::move(r));
    });
  } else {
    // Index 11 gives the formats, with item 1 as the id, item 2 as the type and item 3 as the
    // name.
    walk(11, 1, "", [&](const TZuvaRecord& e) {
      zuva_format f;
      f.id = number16(e.item(1));
      f.typ = e.item(2);
      f.nam = e.item(3);
      formats_.push_back(std::move(f));
    });
    walk(97, 1, "", [&](const TZuvaRecord& e) {
      zuva_report r;
      r.id = number16(e.item(1));
      r.nam = e.item(2);
      r.lan = e.item(3);
      r.ico = e.item(4);
      r.par = e.item(5);
      // The "opt" value is read only from an entry of exactly six items.
      if (e.count() == 6) r.opt = e.item(6);
      r.noParameterForm = r.par.empty();
      reports_.push_back(std::move(r));
    });
  }

  // Programs and filters exist only in descriptors; the fallback walks give none.
  eachGroup(descriptors, "p", [&](const std::string& v) {
    std::string g = v;
    zuva_programm p;
    p.nam = TakeGroup(g, "nam");
    p.id = TakeGroup(g, "id");
    p.par = TakeGroup(g, "par");
    p.act = TakeGroup(g, "act");
    p.opt = TakeGroup(g, "opt");
    p.cal = TakeGroup(g, "cal");
    programs_.push_back(std::move(p));
  });
  eachGroup(descriptors, "c", [&](const std::string& v) {
    std::string g = v;
    zuva_filter f;
    f.nam = TakeGroup(g, "nam");
    f.id = TakeGroup(g, "id");
    filters_.push_back(std::move(f));
  });
}

void zuva_files::loadIndexes(const std::string& descriptors) {
  eachGroup(descriptors, "x", [&](const std::string& v) {
    std::string g = v;
    const std::string nam = TakeGroup(g, "nam");
    const std::int32_t tab = indexCode(TakeGroup(g, "tab"));
    const std::int32_t ind = number(TakeGroup(g, "ind"));
    const std::string pre = TakeGroup(g, "pre");
    const std::string khw = TakeGroup(g, "khw");
    indexes_.push_back(std::make_unique<zuva_order>(client_.get(), nam, tab, ind, pre, khw));
  });
}

void zuva_files::loadFallbackIndexes() {
  auto add = [&](std::string name, int code, std::int32_t subType, std::string prefix = {}) {
    indexes_.push_back(std::make_unique<zuva_order>(client_.get(), std::move(name), code, subType, std::move(prefix)));
  };
  if (kind_ == DatabaseKind::Zuva1) {
    add("autor", 2, 2);
    add("tytuł"_cp, 3, 2);
    // Entries of index 8 under prefix "051" each add an index with code 4 and sub-type 2. Its name
    // is the trimmed item 3, and its prefix is the first character of item 2, or empty when item 2
    // is empty.
    walk(8, 1, "051", [&](const TZuvaRecord& e) { add(TrimBlanks(e.item(3)), 4, 2, e.item(2).substr(0, 1)); });
    add("impreza", 13, 2);
    add("wydawca", 7, 2);
    add("identyfikator", 6, 3);
    add("sygnatura", 6, 4);
    add("numer", 1, 1);
  } else {
    // For kinds other than Zuva1, each entry of index 20 adds an index with code 21 and sub-type
    // 5, using item 2 as its prefix.
    walk(20, 1, "", [&](const TZuvaRecord& e) { add(TrimBlanks(e.item(3)), 21, 5, e.item(2)); });
  }
}

std::int32_t zuva_files::FormatIdOfType(std::string_view typ) const {
  for (const auto& f : formats_)
    if (f.typ == typ) return f.id;
  return 0;
}

const zuva_format* zuva_files::FormatById(std::int32_t id) const {
  for (const auto& f : formats_)
    if (f.id == id) return &f;
  return nullptr;
}

const zuva_programm* zuva_files::ProgramByCall(std::string_view name) const {
  for (const auto& p : programs_) {
    const std::string_view cal = p.cal;
    if (cal == name) return &p;
    // A cal of "druk|x" matches the name "druk", but "drukarka" does not, because the character
    // after the name must be "|".
    if (cal.size() > name.size() && cal.substr(0, name.size()) == name && cal[name.size()] == '|') return &p;
  }
  return nullptr;
}

void zuva_files::SetPresentationFormat(std::int32_t id) {
  presentationFormat_ = id;
  // Only the cursors that exist now are changed.
  for (auto& index : indexes_) index->SetFormatId(id);
}

ZuvaRecordPtr zuva_files::First(int indexCode, std::int32_t subType, const std::string& prefix, std::int32_t format) {
  // First is a seek with an empty key.
  return client_->Seek(indexCode, format, subType, prefix, "");
}

ZuvaRecordPtr zuva_files::Seek(int indexCode, std::int32_t subType, const std::string& prefix,
                               const std::string& key, std::int32_t format) {
  return client_->Seek(indexCode, format, subType, prefix, key);
}

ZuvaRecordPtr zuva_files::Last(int indexCode, std::int32_t subType, const std::string& prefix, std::int32_t format) {
  return client_->Last(indexCode, format, subType, prefix);
}

ZuvaRecordPtr zuva_files::Next(std::int32_t subType, const TZuvaRecord* entry, const std::string& prefix,
                               std::int32_t format) {
  if (!entry) return nullptr;
  // Next moves on from the entry's own index code and key, item(1). The prefix and format come
  // from the caller.
  return client_->Next(entry->code, format, subType, entry->item(1), prefix);
}

ZuvaRecordPtr zuva_files::Prev(std::int32_t subType, const TZuvaRecord* entry, const std::string& prefix,
                               std::int32_t format) {
  if (!entry) return nullptr;
  return client_->Prior(entry->code, format, subType, entry->item(1), prefix);
}

// The kind letters are read again from the current information string on every call.
RecordIds zuva_files::Ids() const { return RecordIds(kind_, RecordKindLetters(client_->InfoString())); }

}  // namespace session
