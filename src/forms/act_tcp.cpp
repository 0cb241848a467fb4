#include "forms/act_tcp.h"

#include <charconv>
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
using Numbers = std::vector<std::optional<long long>>;

std::optional<long long> number(std::string_view piece) {
  if (piece.empty() || piece.size() > 18) return std::nullopt;
  long long v = 0;
  auto [end, ec] = std::from_chars(piece.data(), piece.data() + piece.size(), v);
  if (ec != std::errc() || end != piece.data() + piece.size() || v < 0) return std::nullopt;
  return v;
}

std::vector<std::string_view> pieces(std::string_view text) {
  std::vector<std::string_view> out;
  std::size_t dot = text.find('.');
  if (dot == std::string_view::npos) {
    if (!text.empty()) out.push_back(text);
    return out;
  }
  for (std::size_t at = dot + 1;;) {
    std::size_t next = text.find('.', at);
    if (next == std::string_view::npos) {
      out.push_back(text.substr(at));
      return out;
    }
    out.push_back(text.substr(at, next - at));
    at = next + 1;
  }
}

Numbers numbersOf(std::string_view text) {
  Numbers out;
  for (std::string_view p : pieces(text)) out.push_back(number(p));
  return out;
}

// The occurrence numbers of a field name; none when the name has no '.'.
Numbers fieldNumbers(std::string_view name) {
  if (name.find('.') == std::string_view::npos) return {};
  return numbersOf(name);
}

// The position up to its last level ("" for a one-level position).
std::string leadingPart(const std::string& position) {
  std::size_t dot = position.rfind('.');
  return dot == std::string::npos ? std::string() : position.substr(0, dot);
}

// The last occurrence number as written ("" for an empty position).
std::string_view lastPiece(const std::string& position) {
  auto p = pieces(position);
  return p.empty() ? std::string_view() : p.back();
}

bool isNone(std::string_view piece) { return piece == kNoOccurrence; }

// Calls fn with the occurrence number at level `level` of every field under the path whose
// leading numbers equal lead.
template <typename Fn>
void forEachAtLevel(const session::my_record* record, const std::string& path, const Numbers& lead,
                    Fn fn) {
  if (!record) return;
  for (const auto& f : record->fields) {
    if (f->name.compare(0, path.size(), path) != 0) continue;
    Numbers n = fieldNumbers(f->name);
    if (n.size() <= lead.size()) continue;
    bool same = true;
    for (std::size_t i = 0; i < lead.size() && same; ++i)
      same = lead[i] && n[i] && *lead[i] == *n[i];
    if (same && n[lead.size()]) fn(*n[lead.size()]);
  }
}

std::string upper(std::string_view text) { return session::upper_converter().Convert(text); }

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

std::string ACTInterpreter::firstOccurrence(const std::string& path,
                                            const std::string& position) const {
  long long best = 0;
  forEachAtLevel(record_, path, numbersOf(position), [&](long long v) {
    if (v > 0 && (best == 0 || v < best)) best = v;
  });
  return position + "." + (best > 0 ? std::to_string(best) : std::string(kNoOccurrence));
}

std::string ACTInterpreter::nextOccurrence(const std::string& path,
                                           const std::string& position) const {
  std::string lead = leadingPart(position);
  std::optional<long long> n = number(lastPiece(position));
  long long best = -1;
  if (n) {
    forEachAtLevel(record_, path, numbersOf(lead), [&](long long v) {
      if (v > *n && (best < 0 || v < best)) best = v;
    });
  }
  return lead + "." + (best >= 0 ? std::to_string(best) : std::string(kNoOccurrence));
}

std::string ACTInterpreter::newOccurrence(const std::string& path,
                                          const std::string& position) const {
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
  long long largest = 0;
  forEachAtLevel(record_, levelPath, numbersOf(lead), [&](long long v) {
    if (v > largest) largest = v;
  });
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
  if (pieces(position_).empty()) return;  // no group entered: there is no level to move on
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

std::string ACTInterpreter::FieldValue() {
  return record_ ? record_->GetValue(path_ + position_) : std::string();
}

void ACTInterpreter::SetFieldValue(const std::string& value) {
  if (!position_.empty() && isNone(lastPiece(position_)))
    position_ = newOccurrence(path_, position_);
  if (!record_) return;
  std::size_t end = value.find_last_not_of(' ');
  record_->SetValue(path_ + position_,
                    end == std::string::npos ? std::string_view() : std::string_view(value).substr(0, end + 1));
}

bool ACTInterpreter::IsProtected() {
  return record_ && record_->GetFlag(path_ + position_) != 0;
}

void ACTInterpreter::SetProtected(bool isProtected) {
  // Without a position there is no field to mark (no group entered, or POZYCJA = '').
  if (position_.empty()) return;
  if (isNone(lastPiece(position_))) position_ = newOccurrence(path_, position_);
  if (record_) record_->SetFlag(path_ + position_, isProtected ? 1 : 0);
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
  const std::string upperFixed = upper(fixed);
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
    if (session::sort_converter().Compare(upper(std::string_view(text).substr(0, fixed.size())),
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

std::vector<std::string> EXECUTE(session::my_record* record, const script_program* program,
                                 const std::string& rekord, const std::string& header,
                                 const std::vector<std::string>& parameters,
                                 const ScriptMessageHook& message,
                                 const ScriptExternalHook& external) {
  return EXECUTE(record, program, rekord, header, parameters, message, external,
                 current_script_session());
}

std::vector<std::string> EXECUTE(session::my_record* record, const script_program* program,
                                 const std::string& rekord, const std::string& header,
                                 const std::vector<std::string>& parameters,
                                 const ScriptMessageHook& message,
                                 const ScriptExternalHook& external, script_session* session) {
  std::vector<std::string> lines;
  try {
    session::my_record empty;
    ACTInterpreter host(message, session);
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
