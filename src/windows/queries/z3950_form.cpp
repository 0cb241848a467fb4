/*
 * Compiles the Z39.50 window's query: a recursive-descent parser reads an expression of row
 * numbers and operators, asks a callback for each number's encoded operand and joins operands with
 * the retrieval encoders. CompileAnswer supplies that callback from the answer's T.n and Q.n pairs
 * and defaults the expression to all six rows joined by "*". SkanujHasla handles a row's lookup:
 * it encodes the row's term, scans the current source on a client of its own, converts and lists
 * the returned terms, and writes the chosen one into the row.
 */
#include "windows/queries/z3950_form.h"

#include "forms/form_choice.h"
#include "forms/form_fields.h"
#include "forms/form_fields_ex.h"
#include "forms/form_list.h"
#include "forms/param_dialog.h"
#include "platform/codepage.h"
#include "platform/hourglass.h"
#include "retrieval/z3950_query.h"
#include "session/coder.h"
#include "session/message_boxes.h"
#include "session/my_record.h"
#include "catalogue/pickers.h"

namespace windows {
namespace {

using platform::literals::operator""_cp;

// ---- the expression ----

enum class Tok { End, Op, Number, Other };

// The grammar is expression = term {"+" term}, term = factor {("*" | "/") factor}, factor = number
// | "(" expression ")": "*" and "/" bind tighter than "+", all left to right, so "1+2*3" reads as
// 1 or (2 and 3). Only the first error is kept; once it is set every loop stops.
class ExpressionParser {
 public:
  ExpressionParser(std::string_view text, const OperandOfNumber& operand)
      : text_(text), operand_(operand) {}

  // A token left after a whole expression is an error quoting the rest of the text from that
  // token: "1 2" gives an error ending in "2".
  CompiledExpression run() {
    next();
    std::string result = expression();
    if (error_.empty() && kind_ != Tok::End)
      fail("Błąd w wyrażeniu \""_cp + token_ + std::string(text_.substr(pos_)));
    if (!error_.empty()) return {{}, error_};
    return {std::move(result), {}};
  }

 private:
  // Reads the next token; an "other" character stays in the text.
  void next() {
    while (pos_ < text_.size() && static_cast<unsigned char>(text_[pos_]) <= ' ') ++pos_;
    token_.clear();
    if (pos_ >= text_.size()) {
      kind_ = Tok::End;
      return;
    }
    const char c = text_[pos_];
    // Any other character, such as "-", becomes an Other token.
    if (c == '(' || c == ')' || c == '*' || c == '+' || c == '/') {
      kind_ = Tok::Op;
      token_ = c;
      ++pos_;
    } else if (c >= '0' && c <= '9') {
      kind_ = Tok::Number;
      while (pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9') token_ += text_[pos_++];
    } else {
      // An Other token does not advance pos_; factor turns it into an error at once, so reading
      // cannot loop on it.
      kind_ = Tok::Other;
      token_ = c;
    }
  }

  void fail(const std::string& text) {
    if (error_.empty()) error_ = text;
  }

  // Combines the left operand with the right one: an empty side gives way to the other.
  static std::string combine(char op, std::string left, const std::string& right) {
    // An empty operand, a row without a term, drops out: "1*2" with row 2 empty encodes row 1
    // alone. Otherwise the two encodings are concatenated and passed to the operator's encoder.
    if (right.empty()) return left;
    if (left.empty()) return right;
    left += right;
    if (op == '*') return retrieval::EncodeAnd(left);
    if (op == '/') return retrieval::EncodeAndNot(left);
    return retrieval::EncodeOr(left);
  }

  std::string expression() {
    std::string left = term();
    while (error_.empty() && kind_ == Tok::Op && token_ == "+") {
      next();
      const std::string right = term();
      if (!error_.empty()) break;
      left = combine('+', std::move(left), right);
    }
    return left;
  }

  std::string term() {
    std::string left = factor();
    while (error_.empty() && kind_ == Tok::Op && (token_ == "*" || token_ == "/")) {
      const char op = token_[0];
      next();
      const std::string right = factor();
      if (!error_.empty()) break;
      left = combine(op, std::move(left), right);
    }
    return left;
  }

  std::string factor() {
    switch (kind_) {
      case Tok::Number: {
        std::string operand = operand_(token_);
        next();
        return operand;
      }
      case Tok::Op:
        if (token_ == "(") {
          next();
          std::string inner = expression();
          if (!error_.empty()) return {};
          // A missing ")" is an error: "(1*2" reaches End where the bracket was expected.
          if (kind_ == Tok::Op && token_ == ")") next();
          else fail("Spodziewany znak \")\""_cp);
          return inner;
        }
        fail("Niespodziewany operator \""_cp + token_ + "\"");
        return {};
      case Tok::Other:
        fail("Niespodziewany znak \""_cp + token_ + "\"");
        return {};
      // Reached by "1*", by an empty expression, and by text that readablePart cut short.
      case Tok::End:
        fail("Niekompletne wyrażenie wyszukiwawcze"_cp);
        return {};
    }
    return {};
  }

  std::string_view text_;
  const OperandOfNumber& operand_;
  std::size_t pos_ = 0;
  Tok kind_ = Tok::End;
  std::string token_;
  std::string error_;
};

// The expression up to the number or bracket that passes kExpressionLimit numbers or depth.
std::string_view readablePart(std::string_view expression) {
  // Each "(" raises the depth and each digit run counts as one number; the 257th number's first
  // digit ends the view, and the parser then meets End. A ")" lowers the depth only while it is
  // positive.
  int depth = 0, numbers = 0;
  for (std::size_t i = 0; i < expression.size(); ++i) {
    const char c = expression[i];
    const bool numberStarts = c >= '0' && c <= '9' && (i == 0 || expression[i - 1] < '0' || expression[i - 1] > '9');
    if ((c == '(' && ++depth > kExpressionLimit) || (numberStarts && ++numbers > kExpressionLimit))
      return expression.substr(0, i);
    if (c == ')' && depth > 0) --depth;
  }
  return expression;
}

// The value of the first pair of that name; empty when none.
std::string valueOf(const std::vector<forms::param_pair>& pairs, const std::string& name) {
  for (const forms::param_pair& p : pairs)
    if (p.name == name) return p.value;
  return {};
}

// The row a number names: 1 to 6, else 0 (leading zeros allowed, any length).
int rowOf(const std::string& digits) {
  // "0003" gives 3; "12", "0", "7" and "" give 0.
  std::size_t i = digits.find_first_not_of('0');
  if (i == std::string::npos || digits.size() - i > 1) return 0;
  const int n = digits[i] - '0';
  return n >= 1 && n <= 6 ? n : 0;
}

// For digits "2": T.2 converted for the search set, under the attributes of Q.2's first character
// (a blank when Q.2 is empty). An unknown prefix gives an empty operand, as an empty term does.
std::string operandOf(const std::vector<forms::param_pair>& pairs, const std::string& digits,
                      SearchCharset choice) {
  const int n = rowOf(digits);
  if (n == 0) return {};
  const std::string term = KodujZapytanie(valueOf(pairs, "T." + std::to_string(n)), choice);
  if (term.empty()) return {};
  const std::string q = valueOf(pairs, "Q." + std::to_string(n));
  const auto attributes = retrieval::PrefixAttributes(q.empty() ? ' ' : q[0]);
  return attributes ? retrieval::EncodeTerm(term, *attributes) : std::string();
}

}  // namespace

std::string KodujZapytanie(const std::string& term, SearchCharset choice) {
  // Only Utf8 converts; OneToOne and Bn pass the term unchanged.
  return choice == SearchCharset::Utf8 ? session::win_to_utf().Convert(term) : term;
}

std::unique_ptr<forms::my_formular> BudujFormularzZapytania() {
  auto root = std::make_unique<forms::my_formular>(0, 0);
  root->add<forms::my_label>(20, 2, "Kryterium:");
  root->add<forms::my_label>(122, 2, "Szukany tekst:");
  auto* list = root->add<forms::my_list>(0, 16, 302, 132, 6, "*");
  list->add<forms::my_lp>(2, 2, "*.");
  // The combo's text pairs each prefix character with its caption; the first character of a row's
  // Q value is what PrefixAttributes receives.
  list->add<forms::my_combo>(20, 0, 100,
                             "@|autor|!|tytuł|&|hasło przedmiotowe|$|numer ISBN|#|numer ISSN|^|wydawca|"_cp,
                             "Q.*");
  list->add<forms::my_KHW>(122, 0, 180, "T.*");
  root->add<forms::my_label>(2, 148,
                             "Wyrażenie wiążące kryteria (\"*\"=i, \"+\"=lub \"/\"=oprócz):"_cp);
  root->add<forms::my_lineedit>(2, 164, 300, "E");
  root->add<forms::my_label>(2, 182, "(puste pole jest równoważne 1*2*3*4*5*6)"_cp);
  root->add<forms::my_label>(0, 190, "");
  return root;
}

CompiledExpression CompileExpression(std::string_view expression, const OperandOfNumber& operand) {
  return ExpressionParser(readablePart(expression), operand).run();
}

std::string RowOperand(const std::string& answer, const std::string& digits, SearchCharset choice) {
  return operandOf(forms::read_param_string(answer), digits, choice);
}

CompiledExpression CompileAnswer(const std::string& answer, SearchCharset choice) {
  const std::vector<forms::param_pair> pairs = forms::read_param_string(answer);
  std::string expression = valueOf(pairs, "E");
  // The default joins all six rows with "*"; rows without a term drop out in combine.
  if (expression.empty()) expression = "1*2*3*4*5*6";
  return CompileExpression(expression, [&](const std::string& digits) {
    return operandOf(pairs, digits, choice);
  });
}

std::string KompilujWyrazenie(const std::string& answer, SearchCharset choice) {
  CompiledExpression c = CompileAnswer(answer, choice);
  // On error encoded is empty, so the caller gets "" after the message.
  if (!c.error.empty()) session::ShowError(c.error);
  return std::move(c.encoded);
}

std::string ScanChoiceItems(const std::vector<std::string>& terms) {
  std::string items;
  // Each term is taken by copy so its control bytes can be blanked; {"ab"} gives "ab\x01ab\x01".
  for (std::string term : terms) {
    for (char& c : term)
      if (static_cast<unsigned char>(c) < ' ') c = ' ';
    items += term + '\x01' + term + '\x01';
  }
  return items;
}

std::optional<forms::StringList> SkanujHasla(void* data, unsigned char action,
                                             session::my_record* record, const std::string& name) {
  // Only a command on a field named "T.<n>", with data and record given, goes on; anything else
  // leaves the form unchanged.
  if (action != forms::form_action::command || !data || !record || name.rfind("T.", 0) != 0)
    return std::nullopt;
  const auto& host = *static_cast<const Z3950ScanHost*>(data);
  const ZrodloZ3950* source = host.CurrentSource();
  if (!source) return std::nullopt;
  platform::Hourglass hourglass;
  // n is the rest of the name, so "T.3" reads its prefix from "Q.3".
  const std::string n = name.substr(2);
  const std::string term = KodujZapytanie(record->GetValue(name), host.SearchChoice());
  const std::string q = record->GetValue("Q." + n);
  const auto attributes = retrieval::PrefixAttributes(q.empty() ? ' ' : q[0]);
  const std::string encoded =
      attributes ? retrieval::EncodeAttributesPlusTerm(term, *attributes) : std::string();

  std::unique_ptr<retrieval::Z3950Client> client = host.NewScanClient();
  bool connected = false, scanOffered = false;
  std::string error;
  std::vector<std::string> terms;
  const bool ended = host.RunNetwork("Trwa wyszukiwanie", [&] {
    // The connection text is set before Connect so a failed connect leaves it as the error; it is
    // cleared only once connected, and Scan then returns its own error text.
    error = "Błąd połączenia z serwisem Z39.50"_cp;
    connected = client->Connect(source->ip, source->port, source->user, source->password);
    if (!connected) return;
    error.clear();
    scanOffered = client->options().test(retrieval::kOptScan);
    if (scanOffered) error = client->Scan(source->baza, encoded, 20, terms);
  });
  // The client's own reason is read before reset destroys it.
  const std::string reason = client->usable() ? std::string() : client->error();
  client.reset();  // the scan's connection ends here
  // The hourglass goes before any message box or choice window opens.
  hourglass.release();
  if (!ended) return std::nullopt;  // its text has been shown
  // Connected without the Scan option: error stayed empty, so this case needs its own message.
  if (connected && !scanOffered) {
    session::ShowError("Serwer nie realizuje usługi SCAN"_cp);
    return std::nullopt;
  }
  if (!error.empty()) {
    // The connection's own reason below (a silent target, a wait broken off).
    session::ShowError(reason.empty() || reason == error ? error : error + "\n" + reason);
    return std::nullopt;
  }
  const session::converter& charset = host.PresentationCharset();
  // Scanned terms pass through the presentation character set before they are listed.
  for (std::string& t : terms) t = charset.Convert(t);
  const std::string chosen = host.ChooseTerm(ScanChoiceItems(terms));
  if (chosen.empty()) return std::nullopt;
  // Returning the field's name tells the form which field changed, so the row reloads.
  record->SetValue(name, chosen);
  return forms::StringList{name};
}

}  // namespace windows
