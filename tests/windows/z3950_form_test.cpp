// The Z39.50 query form and its criterion-row compiler: the expression's grammar, its errors and
// the operands of the rows in both search character sets; the form as the parameter dialog runs it.
#include "windows/queries/z3950_form.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include "forms/param_dialog.h"
#include "platform/codepage.h"
#include "retrieval/z3950_query.h"
#include "session/message_boxes.h"
#include "common/test_support.h"

using namespace windows;
using platform::literals::operator""_cp;
using retrieval::EncodeAnd;
using retrieval::EncodeAndNot;
using retrieval::EncodeOr;
using retrieval::EncodeTerm;
using retrieval::PrefixAttributes;

namespace {

// An answer of the form: rows given as {prefix, term}, the rest empty, and the expression.
std::string answerOf(const std::vector<std::pair<std::string, std::string>>& rows,
                     const std::string& expression) {
  std::string out;
  for (int i = 0; i < 6; ++i)
    forms::append_param(out, "Q." + std::to_string(i + 1), i < int(rows.size()) ? rows[i].first : "@");
  for (int i = 0; i < 6; ++i)
    forms::append_param(out, "T." + std::to_string(i + 1), i < int(rows.size()) ? rows[i].second : "");
  forms::append_param(out, "E", expression);
  return out;
}

std::string term(char prefix, const std::string& text) { return EncodeTerm(text, *PrefixAttributes(prefix)); }

TEST(Z3950Compiler, RowsAndExpressions) {
  const std::string kow = term('@', "Kowalski"), pan = term('!', "Pan Tadeusz"),
                    hist = term('&', "historia");
  const std::vector<std::pair<std::string, std::string>> three = {
      {"@", "Kowalski"}, {"!", "Pan Tadeusz"}, {"&", "historia"}};
  struct Row {
    std::vector<std::pair<std::string, std::string>> rows;
    std::string expression;
    SearchCharset choice;
    std::string encoded;
    std::string error;  // UTF-8
  };
  const std::vector<Row> table = {
      // An empty expression joins every row; the empty ones vanish.
      {{{"@", "Kowalski"}, {"@", ""}, {"!", "Pan Tadeusz"}}, "", SearchCharset::OneToOne,
       EncodeAnd(kow + pan), ""},
      // 1+2 with row 2 empty is row 1 alone; with both empty nothing, and no error.
      {{{"@", "Kowalski"}}, "1+2", SearchCharset::OneToOne, kow, ""},
      {{}, "1+2", SearchCharset::OneToOne, "", ""},
      // "*" binds tighter than "+"; brackets change that; both loops associate to the left.
      {three, "1+2*3", SearchCharset::OneToOne, EncodeOr(kow + EncodeAnd(pan + hist)), ""},
      {three, "(1+2)*3", SearchCharset::OneToOne, EncodeAnd(EncodeOr(kow + pan) + hist), ""},
      {three, "1/2*3", SearchCharset::OneToOne, EncodeAnd(EncodeAndNot(kow + pan) + hist), ""},
      {three, "1+2+3", SearchCharset::OneToOne, EncodeOr(EncodeOr(kow + pan) + hist), ""},
      {three, " \t1 *\r\n 2 ", SearchCharset::OneToOne, EncodeAnd(kow + pan), ""},
      // Numbers with no row give no operand, however long; a left side without one gives way.
      {three, "7*1", SearchCharset::OneToOne, kow, ""},
      {three, "123456789012345678901234567890+2", SearchCharset::OneToOne, pan, ""},
      {three, "01", SearchCharset::OneToOne, kow, ""},
      // An unknown or missing prefix gives no operand.
      {{{"x", "Kowalski"}, {"", "Pan"}}, "1*2", SearchCharset::OneToOne, "", ""},
      // ISSN: relation 3, position 1, structure 1, truncation 1, completeness 1.
      {{{"#", "0000-0000"}}, "1", SearchCharset::OneToOne,
       EncodeTerm("0000-0000", {8, 3, 1, 1, 1, 1}), ""},
      // Only "UTF-8" converts the terms; "1-1" and "BN" send them as they stand.
      {{{"!", "Zażółć"_cp}}, "1", SearchCharset::Utf8, term('!', "Zażółć"), ""},
      {{{"!", "Zażółć"_cp}}, "1", SearchCharset::Bn, term('!', "Zażółć"_cp), ""},
      // Errors: only the first is reported.
      {three, "1*(2", SearchCharset::OneToOne, "", "Spodziewany znak \")\""},
      {three, "1 x", SearchCharset::OneToOne, "", "Błąd w wyrażeniu \"xx"},
      {three, "1 2 3", SearchCharset::OneToOne, "", "Błąd w wyrażeniu \"2 3"},
      {three, "1)", SearchCharset::OneToOne, "", "Błąd w wyrażeniu \")"},
      {three, "+1", SearchCharset::OneToOne, "", "Niespodziewany operator \"+\""},
      {three, "1*)", SearchCharset::OneToOne, "", "Niespodziewany operator \")\""},
      {three, "1*x+(", SearchCharset::OneToOne, "", "Niespodziewany znak \"x\""},
      {three, "1*", SearchCharset::OneToOne, "", "Niekompletne wyrażenie wyszukiwawcze"},
      {three, "(", SearchCharset::OneToOne, "", "Niekompletne wyrażenie wyszukiwawcze"},
  };
  for (const Row& r : table) {
    const CompiledExpression c = CompileAnswer(answerOf(r.rows, r.expression), r.choice);
    EXPECT_EQ(c.encoded, r.encoded) << r.expression;
    EXPECT_EQ(c.error, platform::utf8ToCp1250(r.error)) << r.expression;
  }
}

TEST(Z3950Compiler, ShowsTheFirstErrorOnceInTheErrorBox) {
  std::vector<std::pair<session::MessageKind, std::string>> boxes;
  {
    const session::ScopedMessageBoxHook hook([&](session::MessageKind k, const std::string& t) {
      boxes.push_back({k, t});
      return session::ID_OK;
    });
    EXPECT_EQ(KompilujWyrazenie(answerOf({{"@", "a"}}, "1*(2"), SearchCharset::OneToOne), "");
    EXPECT_EQ(KompilujWyrazenie(answerOf({{"@", "a"}}, "1"), SearchCharset::OneToOne), term('@', "a"));
  }
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].first, session::MessageKind::Error);
  EXPECT_EQ(boxes[0].second, "Spodziewany znak \")\""_cp);
}

TEST(Z3950Compiler, NumbersReachTheOperandFunctionAsDigits) {
  // The grammar over any numbering (the copy-cataloguing program joins its history this way).
  std::vector<std::string> asked;
  const CompiledExpression c = CompileExpression("12*(003+4)", [&](const std::string& d) {
    asked.push_back(d);
    return d == "4" ? std::string() : term('@', d);
  });
  EXPECT_EQ(asked, (std::vector<std::string>{"12", "003", "4"}));
  EXPECT_EQ(c.encoded, EncodeAnd(term('@', "12") + term('@', "003")));
}

TEST(Z3950Compiler, AHugeExpressionEndsAtOnceAsIncomplete) {
  // Read only up to the 256th number or bracket depth: field E of the query form typed full of
  // brackets or numbers gives the incomplete-expression error, never a stack overflow or a hang.
  const std::string incomplete = platform::utf8ToCp1250("Niekompletne wyrażenie wyszukiwawcze");
  auto numbers = [](int n) {
    std::string s = "1";
    for (int i = 1; i < n; ++i) s += "*1";
    return s;
  };
  const auto one = [](const std::string&) { return term('@', "a"); };
  EXPECT_EQ(CompileExpression(numbers(kExpressionLimit), one).error, "");
  EXPECT_EQ(CompileExpression(std::string(kExpressionLimit, '(') + "1" + std::string(kExpressionLimit, ')'), one).error, "");
  for (const std::string& text : {numbers(kExpressionLimit + 1), numbers(20000), std::string(100000, '('),
                                  std::string(100000, '(') + "1" + std::string(100000, ')')}) {
    const CompiledExpression c = CompileExpression(text, one);
    EXPECT_EQ(c.encoded, "");
    EXPECT_EQ(c.error, incomplete) << text.size();
  }
}

TEST(Z3950Form, RunsInTheParameterDialogWithPresetPrefixes) {
  std::unique_ptr<forms::my_formular> form = BudujFormularzZapytania();
  auto& dialog = forms::TOknoParametrow::instance();
  std::string result;
  bool shown = false;
  zuva_test::whenModalShown([&](QWidget* w) {
    shown = true;
    const QList<QComboBox*> combos = w->findChildren<QComboBox*>();
    ASSERT_EQ(combos.size(), 6 + 1);  // six rows and the dialog's sort choice
    QStringList prefixes;
    for (QComboBox* c : combos)
      if (c->objectName() != "ComboBox1") prefixes << c->currentText();
    EXPECT_EQ(prefixes.join(","), QString::fromUtf8("autor,tytuł,hasło przedmiotowe,numer ISBN,wydawca,numer ISSN"));
    EXPECT_EQ(w->findChildren<QToolButton*>().size(), 6);
    bool explained = false;
    for (QLabel* l : w->findChildren<QLabel*>())
      explained |= l->text() == QString::fromUtf8("(puste pole jest równoważne 1*2*3*4*5*6)");
    EXPECT_TRUE(explained);
    dialog.executeButton()->click();
  });
  dialog.run_form("Zapytanie Z39.50"_cp, *form, result, "Q.1|@|Q.2|!|Q.3|&|Q.4|$|Q.5|^|Q.6|#|T.2|Lalka|",
                  forms::TOknoParametrow::params_empty_callback, nullptr);
  EXPECT_TRUE(shown);
  const CompiledExpression c = CompileAnswer(result, SearchCharset::OneToOne);
  EXPECT_EQ(c.encoded, term('!', "Lalka"));
}

}  // namespace
