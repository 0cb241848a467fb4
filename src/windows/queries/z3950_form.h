#pragma once
// The query of the Z39.50 window: a form of six criterion rows (a search prefix and a term) and an
// expression that joins the rows by their numbers with "*" (and), "+" (or) and "/" (and not). The
// form is built here in code; an answer of it compiles into an encoded type-1 query; a row's
// lookup button asks the target for a list of terms (Scan) over a connection of its own.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "forms/form_engine.h"
#include "retrieval/z3950_client.h"
#include "session/coder.h"

namespace session {
class my_record;
}

namespace windows {

// The search character set ("Standard znaków - wyszukiwanie"), in the order of its choices.
enum class SearchCharset { OneToOne = 0, Bn = 1, Utf8 = 2 };

// A Z39.50 target of the settings (a Z3950_KATALOG section).
struct ZrodloZ3950 {
  std::string section;  // the section's name
  std::string name;     // the caption
  std::string ip;
  int port = 230;
  std::string baza;
  int v = 2;            // presentation choice index
  int q = 2;            // search choice index
  char defaultKind = 'U';
  std::string user;
  std::string password;
};

// A term in the search character set: UTF-8 for that choice, unchanged for the others.
std::string KodujZapytanie(const std::string& term, SearchCharset choice);

// The query form: two labels, a LIST of six rows (number, prefix COMBO Q.*, DICTIONARY T.*), the
// expression FIELD E and its explanations.
std::unique_ptr<forms::my_formular> BudujFormularzZapytania();

// The expression with an operand for each number in it. operand gets the number as its digits
// and answers the encoded operand, empty for none. On error the text of the first error and no
// encoding.
struct CompiledExpression {
  std::string encoded;
  std::string error;
};
// The reader recurses once per bracket and copies the encoding so far at each operator, so an
// expression is read only up to (not including) the number or bracket that passes kExpressionLimit
// numbers or bracket depth: what is cut leaves it incomplete ("Niekompletne wyrażenie
// wyszukiwawcze"), never a partial query, a stack overflow or a minutes-long read.
inline constexpr int kExpressionLimit = 256;
using OperandOfNumber = std::function<std::string(const std::string& digits)>;
CompiledExpression CompileExpression(std::string_view expression, const OperandOfNumber& operand);

// The operand of criterion row `digits` of an answer (a param_string): T.n in the search character
// set under the attributes of the first character of Q.n; empty for an empty term, an unknown
// prefix and a number with no row.
std::string RowOperand(const std::string& answer, const std::string& digits, SearchCharset choice);

// The answer's expression E (empty: "1*2*3*4*5*6") compiled over its rows; the first error goes
// to the error box. Empty on error, and when no row used gave a term.
CompiledExpression CompileAnswer(const std::string& answer, SearchCharset choice);
std::string KompilujWyrazenie(const std::string& answer, SearchCharset choice);

// What a lookup needs of its window: the current source, the search choice, and a client of its
// own for each scan (so the window's result set survives).
class Z3950ScanHost {
 public:
  virtual ~Z3950ScanHost() = default;
  virtual const ZrodloZ3950* CurrentSource() const = 0;
  virtual SearchCharset SearchChoice() const = 0;
  virtual std::unique_ptr<retrieval::Z3950Client> NewScanClient() const = 0;
  // The list choice over the scanned terms' items (ScanChoiceItems); empty when none was chosen.
  virtual std::string ChooseTerm(const std::string& items) const = 0;
  // The presentation character set: the scanned terms pass through it before they are listed.
  virtual const session::converter& PresentationCharset() const = 0;
  // Runs the scan's network work (connect and exchange); a window runs it behind the wait window.
  // False when it raised (its text has been shown).
  virtual bool RunNetwork(const std::string& message, const std::function<void()>& operation) const {
    (void)message;
    operation();
    return true;
  }
};

// The terms a target lists (in the window's character set) as items of the list choice window:
// each term value and caption; control bytes become blanks.
std::string ScanChoiceItems(const std::vector<std::string>& terms);

// The form callback of the query form (data: a Z3950ScanHost). A row's lookup button (command on
// T.n) scans 20 terms around the row's term; a chosen term goes into T.n and the answer names it,
// so the row reloads. Anything else: nothing.
std::optional<forms::StringList> SkanujHasla(void* data, unsigned char action,
                                             session::my_record* record, const std::string& name);

}  // namespace windows
