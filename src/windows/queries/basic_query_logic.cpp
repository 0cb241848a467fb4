/*
 * Keeps the basic query dialog's logic apart from its widgets. RowsOf picks the rows to show. Each
 * IndexRow or CriteriumRow is restored from a CriterionMemory, and its query_part writes its
 * current value back into that memory. FilterDescription and FilterText give the filter row's
 * text, and ComposeQuery joins the non-empty parts under the sort prefix. CriterionMemory keeps
 * its names and values as parallel vectors, with a hash index from each folded name to its
 * position, and all three must change together.
 */
#include "windows/queries/basic_query_logic.h"

#include <QChar>

#include <algorithm>
#include <array>

#include "forms/param_dialog.h"
#include "platform/codepage.h"
#include "session/ini_file.h"
#include "session/multi_ini.h"
#include "session/text_utils.h"
#include "session/zuva_files.h"
#include "windows/queries/elementary_query.h"
#include "catalogue/queries.h"

namespace windows::nowe_kryteria {

using platform::literals::operator""_cp;

namespace {

constexpr const char* kSection = "KRYTERIA";

// Copies each stretch before a hit and then the replacement, resuming the search after the match,
// so replaced text is never searched again: replacing "|" with two backslash characters in "a|b"
// gives a, the two backslashes, then b.
std::string replaceAll(std::string text, std::string_view from, std::string_view to) {
  std::string out;
  out.reserve(text.size());
  std::size_t at = 0;
  for (std::size_t hit; (hit = text.find(from, at)) != std::string::npos; at = hit + from.size()) {
    out.append(text, at, hit - at);
    out.append(to);
  }
  out.append(text, at, std::string::npos);
  return out;
}

// A name folded to upper case byte by byte, as the settings file compares its keys, so that the
// memory finds a name by hashing instead of comparing it with every remembered one.
std::string foldedName(std::string_view name) {
  // Built once: each cp1250 byte goes to Unicode, is upper-cased and mapped back; a byte whose
  // upper case has no cp1250 form keeps its own value.
  static const std::array<unsigned char, 256> upper = [] {
    std::array<unsigned char, 256> t{};
    for (int b = 0; b < 256; ++b) {
      t[b] = static_cast<unsigned char>(b);
      const char16_t u = platform::cp1250ToUnicode(static_cast<unsigned char>(b));
      const int back = platform::unicodeToCp1250(QChar(u).toUpper().unicode());
      if (back >= 0) t[b] = static_cast<unsigned char>(back);
    }
    return t;
  }();
  std::string out(name);
  for (char& c : out) c = static_cast<char>(upper[static_cast<unsigned char>(c)]);
  return out;
}

// Two backslash characters stand for a "|" inside a saved index text, because "|" separates the
// saved pieces.
const std::string& twoBackslashes() {
  static const std::string text = "\\\\";
  return text;
}

}  // namespace

// ---- the criterion memory ---------------------------------------------------------------------

std::string CriterionMemory::value(const std::string& name) const {
  // The lookup uses the folded name, so any case spelling of a remembered name finds the same
  // value.
  const auto it = index_.find(foldedName(name));
  return it == index_.end() ? std::string() : values_[it->second];
}

void CriterionMemory::remember(const std::string& name, const std::string& value) {
  // A new name gets the next free position, which is the size before the push_back below. A
  // repeated name keeps its first spelling and place and only takes the new value.
  const auto [it, added] = index_.emplace(foldedName(name), names_.size());
  if (!added) {
    values_[it->second] = value;
    return;
  }
  names_.push_back(name);
  values_.push_back(value);
}

// Lines come as key=value; the value starts after the first "=", so it may itself hold "=". Lines
// without "=" or with an empty key are skipped, and later lines for the same folded name overwrite
// earlier ones.
void CriterionMemory::read(const session::TMultiIniFile& ini) {
  for (const std::string& line : ini.ReadSectionValues(kSection)) {
    const std::size_t eq = line.find('=');
    if (eq == std::string::npos || eq == 0) continue;
    remember(line.substr(0, eq), line.substr(eq + 1));
  }
}

// Each name is written in its first-remembered spelling, in the order it was first remembered.
void CriterionMemory::write(session::IniFile& ini) const {
  for (std::size_t i = 0; i < names_.size(); ++i) ini.WriteString(kSection, names_[i], values_[i]);
}

// All three are emptied together; clearing only the vectors would leave index positions pointing
// past their ends.
void CriterionMemory::clear() {
  names_.clear();
  values_.clear();
  index_.clear();
}

// ---- the rows of a showing --------------------------------------------------------------------

std::vector<ShownRow> RowsOf(const std::vector<session::zuva_criterium>& criteria, bool hasFilters) {
  // Rows keep addresses of elements of criteria, so that vector must outlive the rows and must not
  // reallocate while they exist.
  std::vector<ShownRow> rows;
  if (hasFilters) rows.push_back({RowKind::Filter, nullptr});
  for (const session::zuva_criterium& c : criteria) {
    // Only a capital N hides a criterion; a lower-case n does not.
    if (c.opt.find('N') != std::string::npos) continue;
    rows.push_back({c.typ == "INDEX" ? RowKind::Index : RowKind::Criterium, &c});
  }
  return rows;
}

// ---- index rows -------------------------------------------------------------------------------

const std::vector<SearchModeText>& SearchModes() {
  static const std::vector<SearchModeText> modes = [] {
    // Codes and labels as the one text "code|label|..." the program has always held them in.
    std::string text =
        "POCZĄTEK|początek pola|SŁOWO|początek słowa|LICZBA|liczba od-do|RÓWNY|pełne pole|"
        "WZORZEC|wzorzec tekstu|"_cp;
    // Each pass takes a code and then its label. The text ends with "|", so the last label empties
    // it and ends the loop with five entries.
    std::vector<SearchModeText> out;
    while (!text.empty()) {
      std::string code = session::SplitOff(text, "|");
      std::string label = session::SplitOff(text, "|");
      out.push_back({std::move(code), std::move(label)});
    }
    return out;
  }();
  return modes;
}

// A linear search by exact code; an empty or unknown code gives 0, the first mode, POCZĄTEK.
int SearchModeIndex(const std::string& code) {
  const std::vector<SearchModeText>& modes = SearchModes();
  for (std::size_t i = 0; i < modes.size(); ++i)
    if (modes[i].code == code) return static_cast<int>(i);
  return 0;
}

// Reads key/value pairs until the string is used up, ignoring unknown keys; a repeated key keeps
// its last value. For example, a saved value of C.1|a, two backslashes, b|C.2|LICZBA| restores
// text a|b and mode 2. An empty string gives empty text and mode 0.
RestoredIndexValue RestoreIndexValue(const std::string& saved) {
  RestoredIndexValue out;
  std::string rest = saved;
  std::string code;
  while (!rest.empty()) {
    const std::string key = session::SplitOff(rest, "|");
    const std::string value = session::SplitOff(rest, "|");
    if (key == "C.1") out.text = replaceAll(value, twoBackslashes(), "|");
    else if (key == "C.2") code = value;
  }
  out.mode = SearchModeIndex(code);
  return out;
}

// A criterion never remembered gets "" from the memory, so the row starts with empty text and mode
// 0.
IndexRow IndexRow::Restore(const session::zuva_criterium& criterion, const CriterionMemory& memory) {
  IndexRow row(criterion);
  const RestoredIndexValue restored = RestoreIndexValue(memory.value(criterion.nam));
  row.text = restored.text;
  row.mode = restored.mode;
  return row;
}

// A mode outside SearchModes() falls back to the first code, so the saved value always carries a
// known code.
std::string IndexRow::saved_value() const {
  const std::vector<SearchModeText>& modes = SearchModes();
  const std::string& code = modes[static_cast<std::size_t>(mode >= 0 && mode < int(modes.size()) ? mode : 0)].code;
  return "C.1|" + replaceAll(text, "|", twoBackslashes()) + "|C.2|" + code + "|";
}

// The memory is updated even when the text is empty, so an emptied row is remembered as empty for
// the next showing.
std::string IndexRow::query_part(CriterionMemory& memory) const {
  std::string part;
  if (!text.empty()) {
    const std::vector<SearchModeText>& modes = SearchModes();
    const std::string& code = modes[static_cast<std::size_t>(mode >= 0 && mode < int(modes.size()) ? mode : 0)].code;
    part = QuoteName(criterion_->nam) + " " + code + " \"" + EscapeQuotes(text) + "\"";
  }
  memory.remember(criterion_->nam, saved_value());
  return part;
}

// Blank-only text hides the clear button, yet query_part still sends it because it tests
// emptiness, not blankness.
bool IndexRow::clear_shown() const { return !session::TrimBlanks(text).empty(); }

// ---- criterion rows ---------------------------------------------------------------------------

CriteriumRow CriteriumRow::Restore(const session::zuva_criterium& criterion, const CriterionMemory& memory) {
  // The remembered string is taken over unchanged as the row's value.
  CriteriumRow row(criterion);
  row.value = memory.value(criterion.nam);
  return row;
}

bool CriteriumRow::has_form() const { return !criterion_->par.empty(); }

// Each parameter value is trimmed and quoted, and empty values are dropped; with no filled values
// the result is "".
std::string CriteriumRow::text() const {
  if (value.empty()) return "nie wybrane";
  if (!has_form()) return "wybrane";
  std::string out;
  for (const forms::param_pair& pair : forms::read_param_string(value)) {
    const std::string v = session::TrimBlanks(pair.value);
    if (!v.empty()) out += "\"" + v + "\" ";
  }
  return out;
}

// An empty result means the form was cancelled; otherwise only the filled pairs are kept, so a
// result with every value empty clears the row.
void CriteriumRow::form_result(const std::string& result) {
  if (result.empty()) return;  // cancelled: the value stays
  value = KeepFilledPairs(result);
}

// Like the index row, it remembers even an empty value, so clearing a criterion also clears its
// memory.
std::string CriteriumRow::query_part(CriterionMemory& memory) const {
  std::string part;
  if (!value.empty()) {
    part = QuoteName(criterion_->nam);
    if (has_form()) part += " \"" + EscapeQuotes(value) + "\"";
  }
  memory.remember(criterion_->nam, saved_value());
  return part;
}

// ---- the filter row ---------------------------------------------------------------------------

std::string FilterDescription(const std::vector<session::zuva_filter>& filters, const std::string& defaultState,
                              const std::string& currentState) {
  // Only positions present in all three inputs are compared, so a shorter state string silently
  // limits the description.
  const std::size_t n = std::min({filters.size(), defaultState.size(), currentState.size()});
  std::string out;
  for (std::size_t i = 0; i < n; ++i) {
    if (defaultState[i] == currentState[i]) continue;
    // Both 'T' and 't' count as switched on. For example, filters A, B, C with default TTN and
    // current TNT give "NIE B C".
    const std::string item = currentState[i] == 'T' || currentState[i] == 't' ? filters[i].nam : "NIE " + filters[i].nam;
    if (!out.empty()) out += ' ';
    out += item;
  }
  return out;
}

std::string FilterText(const std::string& description) {
  return description.empty() ? "domyślny"_cp : description;
}

// ---- the query text ---------------------------------------------------------------------------

std::string ComposeQuery(const std::vector<std::string>& parts, const std::vector<std::string>& sortKeys,
                         int sortIndex) {
  // Parts {"a", "", "b"} give "a * b"; the sort prefix goes in front even when every part is
  // empty.
  std::string text;
  for (const std::string& part : parts) {
    if (part.empty()) continue;
    text = text.empty() ? part : text + " * " + part;
  }
  return SortPrefix(sortKeys, sortIndex) + text;
}

}  // namespace windows::nowe_kryteria
