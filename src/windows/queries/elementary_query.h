#pragma once
// The elementary query window "Zapytanie elementarne": a query over one index built from
// alternatives (one per line) and a search mode, folded into the expression with LUB, I and
// OPRÓCZ; and the special question for criteria that are not indexes, asked through the
// criterion's server parameter form.
#include <QDialog>

#include <string>
#include <string_view>
#include <vector>

#include "forms/interpreter.h"

class QButtonGroup;
class QComboBox;
class QGroupBox;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

namespace session {
struct zuva_criterium;
}  // namespace session

namespace windows {

class Catalogue;
class QueryFeedback;
struct ProgramSettings;

enum class SearchMode { Rowny, Poczatek, Slowo, Liczba, Wzorzec };

// The mode word with a blank on both sides: " RÓWNY ", " POCZĄTEK ", " SŁOWO ", " LICZBA ",
// " WZORZEC ".
std::string ModeWord(SearchMode mode);
// An alternative with a backslash before each of the characters " # & ( ) |.
std::string EscapeAlternative(std::string_view line);
// The operators of the fold buttons.
std::string OperatorLub();
std::string OperatorI();
std::string OperatorOprocz();

// Folds the non-empty alternatives into the expression (memo lines) with the operator; the
// alternatives are then emptied and the expression is one line. False, and nothing changed, when
// no line was used.
bool FoldAlternatives(std::vector<std::string>& alternatives, std::vector<std::string>& expression,
                      SearchMode mode, const std::string& op);

// The window's logic, without widgets: the memos as lines, the mode, the index, and the previous
// expressions of the run with the pointer into them.
class ElementaryQuery {
 public:
  // A new question over an index: the pointer goes to the last previous expression.
  void Begin(const std::string& indexName);
  // Every showing: mode "Początek", both memos empty.
  void Reset();
  bool Fold(const std::string& op) { return FoldAlternatives(alternatives, expression, mode, op); }
  // "Poprzednie": the expression's first line becomes the previous expression at the pointer,
  // which moves one back; nothing at the oldest.
  void Previous();
  // "OK": runs sort prefix + index part + " " + expression (alternatives folded with "LUB" first
  // when the expression is blank) on the catalogue with the hourglass. True, with its history,
  // the previous expressions and the result tab updated, when the query found a result set.
  bool Ok(QueryFeedback& feedback, Catalogue& catalogue, int sortIndex);

  std::string Caption() const;     // Szukaj wg "<index>"
  std::string IndexPart() const;   // the index name in quotation marks
  std::string Expression() const;  // the expression lines joined without separators
  const std::vector<std::string>& PreviousExpressions() const { return previous_; }
  int Pointer() const { return pointer_; }

  std::vector<std::string> alternatives;
  std::vector<std::string> expression;
  SearchMode mode = SearchMode::Poczatek;

 private:
  std::string indexName_;
  std::vector<std::string> previous_;
  int pointer_ = -1;
};

// ---- the special question ---------------------------------------------------------------------
// The pairs of a param_string whose value is not empty after trimming blanks on its right, names
// trimmed; "" when none.
std::string KeepFilledPairs(std::string_view parameters);
// The query of a special question with a parameter form: prefix, the name quoted, a blank and
// the pairs quoted (their quotation marks escaped).
std::string SpecialQueryText(const std::string& prefix, const std::string& name, const std::string& pairs);
// Its history line: the name quoted, then each pair's trimmed value quoted and followed by a blank.
std::string SpecialHistoryLine(const std::string& name, const std::string& pairs);
// The special question for a criterion that is not of typ "INDEX", on the catalogue; the parameter
// form starts in the settings' working folder with their shared special-query values and sort
// index, which it updates, and its scripts reach hostCommands through EXTERNAL.
void SpecialQuestion(QueryFeedback& feedback, Catalogue& catalogue, ProgramSettings& settings,
                     const session::zuva_criterium& criterion, const forms::ScriptExternalHook& hostCommands);

class TOknoElementarne : public QDialog {
  Q_OBJECT
 public:
  // The sort list reads and sets the shared sort index of settings; the special questions use
  // them too, their forms' scripts reaching hostCommands through EXTERNAL.
  TOknoElementarne(ProgramSettings& settings, forms::ScriptExternalHook hostCommands, QWidget* parent = nullptr);

  // The window for an index criterion of the catalogue, shown modally; the query's feedback shows
  // what it found.
  void question(Catalogue& catalogue, const std::string& indexName, QueryFeedback& feedback);
  // The special question for any other criterion (see above).
  void SpecialQuestion(Catalogue& catalogue, const session::zuva_criterium& criterion, QueryFeedback& feedback);

  ElementaryQuery& Logic() { return logic_; }

  // The window's parts, named as objects so tests can drive them.
  QPlainTextEdit* Memo1;     // "Szukany tekst (alternatywy w kolejnych liniach)"
  QPlainTextEdit* Memo2;     // "Wyrażenie wyszukiwawcze"
  QGroupBox* RadioGroup1;    // the search modes
  QGroupBox* GroupBox1;      // "Sortowanie wyniku"
  QComboBox* ComboBox1;
  QPushButton* PoszerzButton;
  QPushButton* ZawezButton;
  QPushButton* OproczButton;
  QPushButton* PoprzednieButton;
  QPushButton* Button1;      // "OK"

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void readWidgets();
  void writeWidgets();
  void fold(const std::string& op);
  void onOk();

  ProgramSettings& settings_;
  const forms::ScriptExternalHook hostCommands_;
  ElementaryQuery logic_;
  QButtonGroup* modes_;
  Catalogue* catalogue_ = nullptr;  // while question() shows the window
  QueryFeedback* feedback_ = nullptr;  // the same
};

}  // namespace windows
