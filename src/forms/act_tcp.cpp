#include "forms/act_tcp.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <optional>
#include <unordered_set>

#include "platform/codepage.h"
#include "session/coder.h"
#include "session/text_utils.h"

using namespace platform::literals;

namespace forms {

namespace {

// The occurrence numbers of a position or of a field name: the pieces after each '.' from the
// first one on. A text without '.' is taken as one piece (a position set by a script may lack
// the point). Pieces that are not decimal numbers read as none.
std::optional<long long> number(std::string_view piece) {
  if (piece.empty() || piece.size() > 18) return std::nullopt;
  long long v = 0;
  auto [end, ec] = std::from_chars(piece.data(), piece.data() + piece.size(), v);
  if (ec != std::errc() || end != piece.data() + piece.size() || v < 0) return std::nullopt;
  return v;
}

// Calls fn with each piece, in order.
template <typename Fn>
void eachPiece(std::string_view text, Fn fn) {
  std::size_t dot = text.find('.');
  if (dot == std::string_view::npos) {
    if (!text.empty()) fn(text);
    return;
  }
  for (std::size_t at = dot + 1;;) {
    std::size_t next = text.find('.', at);
    if (next == std::string_view::npos) {
      fn(text.substr(at));
      return;
    }
    fn(text.substr(at, next - at));
    at = next + 1;
  }
}

std::vector<std::string_view> pieces(std::string_view text) {
  std::vector<std::string_view> out;
  eachPiece(text, [&](std::string_view p) { out.push_back(p); });
  return out;
}

// The position up to its last level ("" for a one-level position).
std::string leadingPart(const std::string& position) {
  std::size_t dot = position.rfind('.');
  return dot == std::string::npos ? std::string() : position.substr(0, dot);
}

// The last occurrence number as written ("" for an empty position).
std::string_view lastPiece(std::string_view position) {
  std::size_t dot = position.rfind('.');
  return dot == std::string_view::npos ? position : position.substr(dot + 1);
}

bool isNone(std::string_view piece) { return piece == kNoOccurrence; }

// The occurrence numbers of a position as a key: none when one of them is not a number (no
// field has such a leading number then).
bool keyOf(std::string_view position, std::vector<long long>& key) {
  key.clear();
  bool valid = true;
  eachPiece(position, [&](std::string_view p) {
    std::optional<long long> n = number(p);
    if (!n) valid = false;
    if (valid) key.push_back(*n);
  });
  return valid;
}

bool startsWith(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

// Most paths whose index one run keeps at once; a script that enters more starts over.
constexpr std::size_t kMaxIndexedPaths = 64;


// Collects display identifiers, each followed by "|", without repeating one.
class IdentifierList {
 public:
  void add(const std::string& id) {
    if (seen_.insert(id).second) text_ += id + "|";
  }
  std::string take() { return std::move(text_); }

 private:
  std::unordered_set<std::string> seen_;
  std::string text_;
};

}  // namespace

ACTInterpreter::ACTInterpreter(ScriptMessageHook message, script_session* session)
    : TInterpreter(std::move(message)), session_(session) {}

void ACTInterpreter::Restart() {
  ResetVariables();
  groups_.clear();
  path_.clear();
  position_.clear();
  record_ = nullptr;
  index_.Clear();
}

void ACTInterpreter::FieldIndex::Clear() {
  record_ = nullptr;
  fields_ = 0;
  used_ = 0;
}

void ACTInterpreter::FieldIndex::add(PathEntries& p, const session::my_field& f,
                                     std::uint32_t field, bool sorted) {
  const std::size_t dot = f.name.find('.');
  if (dot == std::string::npos) return;  // a name without occurrence numbers is on no level
  const auto offset = static_cast<std::uint32_t>(p.numbers.size());
  eachPiece(f.name, [&](std::string_view piece) { p.numbers.push_back(number(piece).value_or(-1)); });
  const Entry e{field, offset, static_cast<std::uint32_t>(p.numbers.size() - offset)};
  if (!sorted) {
    p.entries.push_back(e);
    return;
  }
  // A field appended later has the largest index: it goes behind the entries of equal numbers.
  const std::span<const long long> mine(p.numbers.data() + e.offset, e.count);
  auto at = std::upper_bound(p.entries.begin(), p.entries.end(), mine,
                             [&](std::span<const long long> key, const Entry& x) {
                               const std::span<const long long> other(p.numbers.data() + x.offset, x.count);
                               return std::lexicographical_compare(key.begin(), key.end(), other.begin(), other.end());
                             });
  p.entries.insert(at, e);
}

void ACTInterpreter::FieldIndex::sync(const session::my_record& record) {
  const std::size_t count = record.fields.size();
  if (&record != record_ || count < fields_) {
    record_ = &record;
    fields_ = count;
    used_ = 0;
    return;
  }
  for (; fields_ < count; ++fields_) {
    const session::my_field& f = *record.fields[fields_];
    for (std::size_t i = 0; i < used_; ++i)
      if (startsWith(f.name, paths_[i].path))
        add(paths_[i], f, static_cast<std::uint32_t>(fields_), true);
  }
}

const ACTInterpreter::FieldIndex::PathEntries& ACTInterpreter::FieldIndex::Of(
    const session::my_record& record, const std::string& path) {
  sync(record);
  for (std::size_t i = 0; i < used_; ++i)
    if (paths_[i].path == path) return paths_[i];
  if (used_ == kMaxIndexedPaths) used_ = 0;
  if (used_ == paths_.size()) paths_.emplace_back();
  PathEntries& p = paths_[used_++];
  p.path = path;
  p.entries.clear();
  p.numbers.clear();
  for (std::size_t i = 0; i < record.fields.size(); ++i)
    if (startsWith(record.fields[i]->name, path))
      add(p, *record.fields[i], static_cast<std::uint32_t>(i), false);
  std::sort(p.entries.begin(), p.entries.end(), [&](const Entry& a, const Entry& b) {
    const std::span<const long long> x(p.numbers.data() + a.offset, a.count);
    const std::span<const long long> y(p.numbers.data() + b.offset, b.count);
    if (std::lexicographical_compare(x.begin(), x.end(), y.begin(), y.end())) return true;
    if (std::lexicographical_compare(y.begin(), y.end(), x.begin(), x.end())) return false;
    return a.field < b.field;
  });
  return p;
}

session::my_field* ACTInterpreter::findField(const std::string& name) {
  if (!record_) return nullptr;
  // Names without occurrence numbers, or with pieces that are not numbers, are rare: those are
  // looked up by name.
  std::vector<long long>& key = key_;
  if (name.find('.') == std::string::npos || !startsWith(name, path_) || !keyOf(name, key))
    return record_->FindField(name);
  const FieldIndex::PathEntries& p = index_.Of(*record_, path_);
  auto less = [&](const FieldIndex::Entry& x, const std::vector<long long>& k) {
    const auto n = index_.Numbers(p, x);
    return std::lexicographical_compare(n.begin(), n.end(), k.begin(), k.end());
  };
  for (auto it = std::lower_bound(p.entries.begin(), p.entries.end(), key, less); it != p.entries.end(); ++it) {
    const auto n = index_.Numbers(p, *it);
    if (!std::equal(n.begin(), n.end(), key.begin(), key.end())) break;
    session::my_field* f = record_->fields[it->field].get();
    if (f->name == name) return f;
  }
  return nullptr;
}

std::optional<long long> ACTInterpreter::levelNumber(const std::string& path,
                                                     std::string_view leadPosition, long long after,
                                                     bool largest) {
  if (!record_) return std::nullopt;
  std::vector<long long>& key = key_;
  if (!keyOf(leadPosition, key)) return std::nullopt;
  const std::size_t level = key.size();
  const FieldIndex::PathEntries& p = index_.Of(*record_, path);
  // Entries are in the order of their numbers, so those under the lead form one run, ordered by
  // their number at this level (-1, a piece that is not a number, first).
  key.push_back(largest ? std::numeric_limits<long long>::max() : after + 1);
  auto it = std::lower_bound(p.entries.begin(), p.entries.end(), key,
                             [&](const FieldIndex::Entry& x, const std::vector<long long>& k) {
                               const auto n = index_.Numbers(p, x);
                               return std::lexicographical_compare(n.begin(), n.end(), k.begin(), k.end());
                             });
  if (largest) {
    if (it == p.entries.begin()) return std::nullopt;
    --it;
  } else if (it == p.entries.end()) {
    return std::nullopt;
  }
  const auto n = index_.Numbers(p, *it);
  if (n.size() <= level || !std::equal(key.begin(), key.begin() + level, n.begin())) return std::nullopt;
  if (n[level] < 0) return std::nullopt;
  return n[level];
}

std::string ACTInterpreter::firstOccurrence(const std::string& path,
                                            const std::string& position) {
  const std::optional<long long> best = levelNumber(path, position, 0, false);
  return position + "." + (best ? std::to_string(*best) : std::string(kNoOccurrence));
}

std::string ACTInterpreter::nextOccurrence(const std::string& path,
                                           const std::string& position) {
  std::string lead = leadingPart(position);
  std::optional<long long> n = number(lastPiece(position));
  std::optional<long long> best;
  if (n) best = levelNumber(path, lead, *n, false);
  return lead + "." + (best ? std::to_string(*best) : std::string(kNoOccurrence));
}

std::string ACTInterpreter::newOccurrence(const std::string& path,
                                          const std::string& position) {
  // While the level above is past its last occurrence too, that level gets the new occurrence
  // and each level below it starts at 1. Done in one pass: a position may be long.
  auto p = pieces(position);
  if (p.empty()) return ".1";
  std::size_t level = p.size() - 1, ones = 0;
  while (level > 0 && isNone(p[level - 1])) {
    --level;
    ++ones;
  }
  const std::ptrdiff_t cut = p[level].data() - position.data() - 1;
  const std::string lead = cut > 0 ? position.substr(0, static_cast<std::size_t>(cut)) : std::string();
  const std::string levelPath = path.substr(0, path.size() > ones ? path.size() - ones : 0);
  const long long largest = levelNumber(levelPath, lead, 0, true).value_or(0);
  std::string out = lead + "." + std::to_string(largest + 1);
  for (std::size_t i = 0; i < ones; ++i) out += ".1";
  return out;
}

void ACTInterpreter::EnterGroup(const std::string& path) {
  if (path_.size() + path.size() > kMaxGroupLevels)
    throw ScriptError("zbyt głębokie zagnieżdżenie grup"_cp);
  groups_.push_back({path_, position_, record_});
  for (char c : path) {
    path_ += c;
    position_ = firstOccurrence(path_, position_);
  }
}

bool ACTInterpreter::PositionValid() {
  std::string_view last = lastPiece(position_);
  return !last.empty() && !isNone(last);
}

void ACTInterpreter::NextOccurrence() {
  if (position_.empty()) return;  // no group entered: there is no level to move on
  position_ = nextOccurrence(path_, position_);
}

void ACTInterpreter::GroupBack() {
  if (groups_.empty()) {
    Message("ACT: błąd skryptu: za dużo BACK"_cp);
    return;
  }
  group_elem saved = std::move(groups_.back());
  groups_.pop_back();
  path_ = std::move(saved.path);
  position_ = std::move(saved.position);
  // Only OPEN could have changed the record, and this host has no OPEN: the record the group
  // began with is simply current again.
  record_ = saved.record;
}

// The four field operations do what my_record's GetValue, SetValue, GetFlag and SetFlag do, with
// the field found through the index.
std::string ACTInterpreter::FieldValue() {
  const session::my_field* f = findField(path_ + position_);
  return f ? f->value : std::string();
}

void ACTInterpreter::SetFieldValue(const std::string& value) {
  if (!position_.empty() && isNone(lastPiece(position_)))
    position_ = newOccurrence(path_, position_);
  if (!record_) return;
  const std::size_t end = value.find_last_not_of(' ');
  const std::string_view v =
      end == std::string::npos ? std::string_view() : std::string_view(value).substr(0, end + 1);
  const std::string name = path_ + position_;
  if (session::my_field* f = findField(name))
    f->value = v;
  else if (!v.empty())
    record_->AddField(name, "")->value = v;
}

bool ACTInterpreter::IsProtected() {
  const session::my_field* f = findField(path_ + position_);
  return f && f->readonly != 0;
}

void ACTInterpreter::SetProtected(bool isProtected) {
  // Without a position there is no field to mark (no group entered, or POZYCJA = '').
  if (position_.empty()) return;
  if (isNone(lastPiece(position_))) position_ = newOccurrence(path_, position_);
  if (!record_) return;
  const std::string name = path_ + position_;
  if (session::my_field* f = findField(name))
    f->readonly = isProtected ? 1 : 0;
  else if (isProtected)
    record_->AddField(name, "", 1);
}

std::string ACTInterpreter::CurrentPosition() { return position_; }

void ACTInterpreter::SetCurrentPosition(const std::string& position) { position_ = position; }

char ACTInterpreter::SubfieldMark() { return '^'; }

bool ACTInterpreter::lookupsAvailable() const { return session_ && !session_->IsZuva1(); }

std::string ACTInterpreter::LastEntry(const std::string& key) {
  if (!lookupsAvailable()) return {};
  session::ZuvaRecordPtr e = session_->Last(22, 2, key);
  return e ? e->item(4) : std::string();
}

std::string ACTInterpreter::SelectEntries(const std::string& kinds, const std::string& prefix,
                                          const std::string& pattern) {
  if (!lookupsAvailable()) return {};
  const std::string fixed = pattern.substr(0, pattern.find_first_of("*?"));
  const std::string upperFixed = session::UpperCp1250(fixed);
  IdentifierList found;
  session::ZuvaRecordPtr e = session_->First(21, 5, prefix);
  for (int walked = 0; e && walked < kMaxWalk; ++walked) {
    const std::string& kind = e->item(2);
    const std::string& text = e->item(6);
    if ((kinds.empty() || (!kind.empty() && kinds.find(kind) != std::string::npos)) &&
        session::WildMatch(text, pattern))
      found.add(session_->RecordNumberToDisplay(kind + e->item(3)));
    // Compared in the catalogue's sort order, as the index is ordered: a plain byte comparison
    // would stop at the first heading beginning with a Polish capital letter (Ł, Ś, Ż...).
    if (session::sort_converter().Compare(session::UpperCp1250(std::string_view(text).substr(0, fixed.size())),
                                          upperFixed) > 0)
      break;
    session::ZuvaRecordPtr next = session_->Next(*e, 5, prefix);
    if (next && next->item(1) == e->item(1)) break;  // an index that does not move on
    e = std::move(next);
  }
  return found.take();
}

std::string ACTInterpreter::RecordReferences(const std::string& id) {
  if (!lookupsAvailable()) return {};
  const std::string prefix = "R" + session_->DisplayToRecordNumber(id);
  IdentifierList found;
  session::ZuvaRecordPtr e = session_->First(21, 3, prefix);
  for (int walked = 0; e && walked < kMaxWalk; ++walked) {
    found.add(session_->RecordNumberToDisplay(e->item(2) + e->item(3)));
    session::ZuvaRecordPtr next = session_->Next(*e, 3, prefix);
    if (next && next->item(1) == e->item(1)) break;
    e = std::move(next);
  }
  return found.take();
}

std::string ACTInterpreter::ConfigValue(const std::string& name) {
  return session_ ? session_->ServerInfo(name) : std::string();
}

namespace {

// Each EXECUTE runs on a host as if newly made; making one (200 variables) cost more than many a
// run, so finished hosts wait here, reset, for the next run of the thread. A run inside a run (an
// external command that runs actions) takes another one.
class HostLease {
 public:
  HostLease() {
    if (idle().empty()) {
      host_ = std::make_unique<ACTInterpreter>();
    } else {
      host_ = std::move(idle().back());
      idle().pop_back();
    }
  }
  ~HostLease() {
    host_->Restart();
    host_->UseMessageHook(nullptr);
    host_->SetSession(nullptr);
    if (idle().size() < kKeptHosts) idle().push_back(std::move(host_));
  }
  HostLease(const HostLease&) = delete;
  HostLease& operator=(const HostLease&) = delete;
  ACTInterpreter& host() { return *host_; }

 private:
  static constexpr std::size_t kKeptHosts = 4;
  static std::vector<std::unique_ptr<ACTInterpreter>>& idle() {
    thread_local std::vector<std::unique_ptr<ACTInterpreter>> hosts;
    return hosts;
  }
  std::unique_ptr<ACTInterpreter> host_;
};

}  // namespace

std::vector<std::string> EXECUTE(session::my_record* record, const script_program* program,
                                 const std::string& rekord, const std::string& header,
                                 const std::vector<std::string>& parameters,
                                 const ScriptMessageHook& message,
                                 const ScriptExternalHook& external, script_session* session) {
  std::vector<std::string> lines;
  try {
    session::my_record empty;
    HostLease lease;
    ACTInterpreter& host = lease.host();
    host.UseMessageHook(&message);
    host.SetSession(session);
    host.SetRecord(record ? record : &empty);
    host.SetVariable(2, header);
    host.SetVariable(3, rekord);
    if (parameters.size() > static_cast<std::size_t>(kScriptVariables - 3))
      throw ScriptError("zbyt wiele parametrów skryptu"_cp);
    for (std::size_t i = 0; i < parameters.size(); ++i)
      host.SetVariable(static_cast<int>(4 + i), parameters[i]);
    if (program) lines = host.INTERPRETE(*program, external);
    if (host.OpenGroups() > 0) host.Message("ACT_TCP: za mało BACK"_cp);
  } catch (const std::exception& e) {
    if (message) message("ACT_TCP.EXECUTE: " + std::string(e.what()));
  } catch (...) {
    if (message) message("ACT_TCP.EXECUTE: nieznany błąd"_cp);
  }
  return lines;
}

}  // namespace forms
