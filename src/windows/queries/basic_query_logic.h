#pragma once
// The logic of the basic query dialog "Dostępne kryteria", without widgets: which rows a showing
// has, what each row adds to the query text and remembers, how a remembered value comes back,
// what a criterion row and the filter row show, and the criterion memory kept in [KRYTERIA].
// The dialog (basic_query.h) holds one row of this kind behind each of its group boxes.
#include <string>
#include <unordered_map>
#include <vector>

namespace session {
class IniFile;
class TMultiIniFile;
struct zuva_criterium;
struct zuva_filter;
}  // namespace session

namespace windows::nowe_kryteria {

// ---- the criterion memory ---------------------------------------------------------------------
// Two parallel lists, criterion names and remembered values, each name once (names compare as the
// settings file compares its keys). Lives for the run; read at start and written at exit.
class CriterionMemory {
 public:
  // The value remembered for the name; "" when none is.
  std::string value(const std::string& name) const;
  // Replaces the name's value, or appends the pair at the end.
  void remember(const std::string& name, const std::string& value);
  // Every key of [KRYTERIA] (the settings file's rule for repeated keys applies), in file order.
  void read(const session::TMultiIniFile& ini);
  // Every pair to [KRYTERIA], in memory order, into the settings object (the caller writes it).
  void write(session::IniFile& ini) const;

  const std::vector<std::string>& names() const { return names_; }
  const std::vector<std::string>& values() const { return values_; }
  void clear();

 private:
  std::vector<std::string> names_;
  std::vector<std::string> values_;
  std::unordered_map<std::string, std::size_t> index_;  // folded name -> position
};

// ---- the rows of a showing --------------------------------------------------------------------
enum class RowKind { Filter, Index, Criterium };

struct ShownRow {
  RowKind kind;
  const session::zuva_criterium* criterion = nullptr;  // none for the filter row
};

// The filter row first when the session has filters, then one row per criterion in the server's
// order, skipping those whose opt holds a capital "N": an index row for typ "INDEX", a criterion
// row for any other.
std::vector<ShownRow> RowsOf(const std::vector<session::zuva_criterium>& criteria, bool hasFilters);

// ---- index rows -------------------------------------------------------------------------------
struct SearchModeText {
  std::string code;   // as sent: POCZĄTEK, SŁOWO, LICZBA, RÓWNY, WZORZEC
  std::string label;  // as shown in the combo
};
// The five modes in combo order; the first is the default.
const std::vector<SearchModeText>& SearchModes();
// The position of a mode code; 0 for a code that is missing or unknown.
int SearchModeIndex(const std::string& code);

class IndexRow {
 public:
  // The row as the memory left it for the criterion (empty text, first mode when nothing is).
  static IndexRow Restore(const session::zuva_criterium& criterion, const CriterionMemory& memory);
  explicit IndexRow(const session::zuva_criterium& criterion) : criterion_(&criterion) {}

  // "C.1|text|C.2|code|", every "|" of the text written as two backslashes.
  std::string saved_value() const;
  // "name" MODE "text" (quotation marks escaped) when the text is not empty, blanks counting as
  // text; else empty. Stores saved_value in the memory under the criterion's name.
  std::string query_part(CriterionMemory& memory) const;
  // The clear button shows only for a text that is not blank.
  bool clear_shown() const;

  const session::zuva_criterium& criterion() const { return *criterion_; }
  std::string text;
  int mode = 0;  // a position in SearchModes()

 private:
  const session::zuva_criterium* criterion_;
};

// A remembered index value: its pieces end with "|" and are trimmed; the text is the "C.1" piece's
// value with two backslashes turned into "|", the mode the "C.2" piece's code.
struct RestoredIndexValue {
  std::string text;
  int mode = 0;
};
RestoredIndexValue RestoreIndexValue(const std::string& saved);

// ---- criterion rows ---------------------------------------------------------------------------
class CriteriumRow {
 public:
  static CriteriumRow Restore(const session::zuva_criterium& criterion, const CriterionMemory& memory);
  explicit CriteriumRow(const session::zuva_criterium& criterion) : criterion_(&criterion) {}

  bool has_form() const;
  // What the read-only edit shows: "nie wybrane" for no value; with a parameter form each filled
  // value quoted and followed by a blank; "wybrane" otherwise.
  std::string text() const;
  bool clear_shown() const { return !value.empty(); }
  // The value the parameter form returned: ignored when empty (cancelled), else its filled pairs
  // (an all-empty result clears the row).
  void form_result(const std::string& result);
  // A criterion without a form is switched on.
  void switch_on() { value = "||"; }
  void clear() { value.clear(); }

  std::string saved_value() const { return value; }
  // Empty without a value; with a form "name" "value" (quotation marks escaped), else "name".
  // Stores the value in the memory.
  std::string query_part(CriterionMemory& memory) const;

  const session::zuva_criterium& criterion() const { return *criterion_; }
  std::string value;  // a param_string of filled pairs, "||" when switched on, or empty

 private:
  const session::zuva_criterium* criterion_;
};

// ---- the filter row ---------------------------------------------------------------------------
// The filters whose letter in the current state differs from the default state, over the
// positions both states and the filter list have: "NIE " + name when the current letter
// upper-cased is not "T", else the name; joined by single blanks.
std::string FilterDescription(const std::vector<session::zuva_filter>& filters, const std::string& defaultState,
                              const std::string& currentState);
// What the filter row's edit shows: the description, "domyślny" when it is empty.
std::string FilterText(const std::string& description);

// ---- the query text ---------------------------------------------------------------------------
// The rows' parts joined with " * " (empty parts left out); with the sort group shown (sort keys
// present), the sort prefix for the chosen entry in front.
std::string ComposeQuery(const std::vector<std::string>& parts, const std::vector<std::string>& sortKeys,
                         int sortIndex);

}  // namespace windows::nowe_kryteria
