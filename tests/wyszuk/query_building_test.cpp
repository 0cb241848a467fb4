// The query compilers of wyszuk_tcp without widgets: the simplified syntax (its grammar, the texts
// it does not describe and its bounds on hostile input), the term codes and attributes of the
// attribute form, the search character sets, the history texts and the compound expression.
#include "wyszuk/query_building.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <random>

#include "forms/form_choice.h"
#include "forms/form_fields.h"
#include "platform/codepage.h"
#include "retrieval/ber.h"
#include "retrieval/z3950_query.h"
#include "wyszuk/z3950_compound_query.h"

using namespace wyszuk;
using platform::literals::operator""_cp;
namespace rq = retrieval;

namespace {

std::string term(char prefix, const std::string& word) { return rq::EncodeTerm(word, *rq::PrefixAttributes(prefix)); }
std::string A(const std::string& w) { return term('@', w); }
std::string T(const std::string& w) { return term('!', w); }
std::string I(const std::string& w) { return term('$', w); }
std::string And(const std::string& l, const std::string& r = {}) { return rq::EncodeAnd(l + r); }
std::string Or(const std::string& l, const std::string& r) { return rq::EncodeOr(l + r); }
std::string AndNot(const std::string& l, const std::string& r) { return rq::EncodeAndNot(l + r); }

std::string hex(const std::string& bytes) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : bytes) {
    if (!out.empty()) out += ' ';
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

// Whether the bytes are one whole node a target can read: an operand, or an operator over two
// such nodes and its operator (every operand present).
bool wholeNode(const rq::DataElement& e) {
  if (e.cls != rq::kContext || !e.constructed) return false;
  if (e.tag == 0) return true;
  return e.tag == 1 && e.children.size() == 3 && wholeNode(e.children[0]) && wholeNode(e.children[1]) &&
         e.children[2].tag == 46;
}
bool wholeNode(const std::string& bytes) {
  std::size_t used = 0;
  const auto e = rq::DecodeBuffer(bytes, &used);
  return e && used == bytes.size() && wholeNode(*e);
}

TEST(SimpleQuery, GrammarAndTheTextsItDoesNotDescribe) {
  struct Row {
    const char* text;
    std::string expected;
  };
  const std::vector<Row> rows = {
      {"@Mickiewicz*!Pan Tadeusz", And(A("Mickiewicz"), T("Pan Tadeusz"))},
      {"@a*@b+@c", And(A("a"), Or(A("b"), A("c")))},
      {"@a+@b*@c", Or(A("a"), And(A("b"), A("c")))},
      {"@a/@b/@c", AndNot(AndNot(A("a"), A("b")), A("c"))},
      {"@a*@b/@c", AndNot(And(A("a"), A("b")), A("c"))},
      {"(@a+@b)*$123", And(Or(A("a"), A("b")), I("123"))},
      {"&x y", term('&', "x y")},
      {"@a ", A("a ")},
      // A word without a prefix searches by author, as the first criterion row does.
      {"Mickiewicz", A("Mickiewicz")},
      {"Mickiewicz*!Pan Tadeusz", And(A("Mickiewicz"), T("Pan Tadeusz"))},
      // "#" and "^" are no prefixes here: they belong to the word.
      {"#a", A("#a")},
      {"^a", A("^a")},
      // Nothing to search for: the empty encoding, which is never sent.
      {"", ""},
      {"   ", ""},
      {"*+/", ""},
      {"@", ""},
      {"()", ""},
      // An operator with an empty operand on one side is dropped.
      {"*@a", A("a")},
      {"@a*", A("a")},
      {"@a+/", A("a")},
      {"@ *!b", T("b")},
      // A term right after another is joined by "*", its prefix kept.
      {"@a!b", And(A("a"), T("b"))},
      {"(@a)@b", And(A("a"), A("b"))},
      // An unclosed bracket ends with the text; a ")" ends the query.
      {"(@a", A("a")},
      {"@a)@b", A("a")},
      {"(((@a)))", A("a")},
      // Blanks in term position are skipped.
      {"@a* !b", And(A("a"), T("b"))},
      {"   @a", A("a")},
  };
  for (const Row& row : rows) {
    std::string error = "stale";
    const std::string encoding = ParseSimpleQuery(row.text, &error);
    EXPECT_EQ(hex(encoding), hex(row.expected)) << row.text;
    EXPECT_EQ(error, "") << row.text;
    if (!encoding.empty()) EXPECT_TRUE(wholeNode(encoding)) << row.text;
  }
  // An "and not" whose left operand is missing while its right one is there is refused: dropped,
  // it would search for what was to be left out.
  for (const char* text : {"/@Kot", " / @Kot", "@Kot*/@Pies", "@Kot * / @Pies", "@Kot+/@Pies", "@Kot*(/@Pies)",
                           "(/@Kot)", "( / @Kot )", "()/@Kot", "@/@Kot", "@ /@Kot", "@a/ /@b", "(@a+@b)*/!c",
                           "/(@Kot)"}) {
    std::string error;
    EXPECT_EQ(hex(ParseSimpleQuery(text, &error)), "") << text;
    EXPECT_EQ(error, "Niekompletne wyrażenie wyszukiwawcze"_cp) << text;
  }
  // Its left operand written, it is sent as ever; without a right operand it is dropped.
  for (const auto& [text, expected] : std::vector<std::pair<const char*, std::string>>{
           {"@Kot/@Pies", AndNot(A("Kot"), A("Pies"))},
           {"@Kot / @Pies", AndNot(A("Kot "), A("Pies"))},
           {"(@Kot)/@Pies", AndNot(A("Kot"), A("Pies"))},
           {"@a*(@b/@c)", And(A("a"), AndNot(A("b"), A("c")))},
           {"@Kot/", A("Kot")},
           {"/", ""},
           {"*/", ""}}) {
    std::string error;
    EXPECT_EQ(hex(ParseSimpleQuery(text, &error)), hex(expected)) << text;
    EXPECT_EQ(error, "") << text;
  }
  // The bytes themselves once: author a AND title b.
  EXPECT_EQ(hex(ParseSimpleQuery("@a*!b")),
            "A1 50 "
            "A0 1F BF 66 1C BF 2C 15 30 09 9F 78 01 01 9F 79 02 03 EB 30 08 9F 78 01 04 9F 79 01 02 9F 2D 01 61 "
            "A0 28 BF 66 25 BF 2C 1E 30 08 9F 78 01 01 9F 79 01 04 30 08 9F 78 01 03 9F 79 01 01 "
            "30 08 9F 78 01 04 9F 79 01 02 9F 2D 01 62 "
            "BF 2E 02 80 00");
}

TEST(SimpleQuery, HugeTextsEndFastWithAnEncoding) {
  const std::size_t n = 100000;
  std::string repeated;
  while (repeated.size() < n) repeated += "@a/";
  const std::vector<std::pair<const char*, std::string>> texts = {
      {"(", std::string(n, '(')}, {"*", std::string(n, '*')}, {"/", std::string(n, '/')},
      {"x", std::string(n, 'x')}, {"blanks", std::string(n, ' ')}, {"@a/", repeated},
      {"@a*", [&] { std::string s; while (s.size() < n) s += "@a*"; return s; }()},
      {"a long word", "@" + std::string(n, 'k')},
  };
  for (const auto& [name, text] : texts) {
    const auto start = std::chrono::steady_clock::now();
    const std::string encoding = ParseSimpleQuery(text);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    EXPECT_LT(ms.count(), 1000) << name;
    if (std::string(name) == "a long word") EXPECT_EQ(encoding, A(std::string(n, 'k')));
  }
  // The operands past the limit are dropped; those read stay joined.
  std::string expected = A("a");
  for (int i = 1; i < kSimpleQueryLimit; ++i) expected = AndNot(expected, A("a"));
  EXPECT_EQ(ParseSimpleQuery(repeated), expected);
  // So is a nesting past the limit, with the bracket that would have held the term.
  EXPECT_EQ(ParseSimpleQuery(std::string(kSimpleQueryLimit, '(') + "@a"), A("a"));
  EXPECT_EQ(ParseSimpleQuery(std::string(kSimpleQueryLimit + 1, '(') + "@a"), "");
}

TEST(SimpleQuery, RandomShortTextsGiveNothingOrAWholeNode) {
  const std::string alphabet = "@!&$#^()*+/ ax";
  std::mt19937 random(54);
  std::uniform_int_distribution<std::size_t> length(0, 24), pick(0, alphabet.size() - 1);
  int sendable = 0;
  for (int i = 0; i < 3000; ++i) {
    std::string text(length(random), ' ');
    for (char& c : text) c = alphabet[pick(random)];
    const std::string encoding = ParseSimpleQuery(text);
    if (encoding.empty()) continue;
    ++sendable;
    ASSERT_TRUE(wholeNode(encoding)) << text << "\n" << hex(encoding);
  }
  EXPECT_GT(sendable, 1000);  // the texts do reach the joins
}

TEST(AttributeQuery, CodesAttributesAndTheHistoryText) {
  struct Code {
    std::string text;
    std::string expected;
  };
  const std::vector<Code> codes = {
      {"\\", ""},
      {"a\\", "a"},
      {"\\300", "\x2c"},
      {"x\\y", std::string("x\0y", 3)},
      {"Kowalski\\32Jan", "Kowalski Jan"},
      {"  Kowalski  \\32  Jan  ", "Kowalski Jan"},
      {"a\\\\", std::string("a\0", 2)},
      // Forty digits: 10^40 - 1 is 255 modulo 256.
      {"\\" + std::string(40, '9'), "\xff"},
  };
  for (const Code& c : codes) EXPECT_EQ(hex(RozwinKody(c.text)), hex(c.expected)) << c.text;

  struct Answer {
    std::string answer;
    rq::Bib1Attributes attributes;
    std::string term;
  };
  const std::vector<Answer> answers = {
      {"Q.1|1003|Q.2|3|Q.3||Q.4|1|Q.5||Q.6||L.1|Kowalski\\32Jan|", {1003, 3, 0, 1, 0, 0}, "Kowalski Jan"},
      {"Q.1|4|Q.2|- - -|L.1|x|", {4, 0, 0, 0, 0, 0}, "x"},
      {"Q.1|4|Q.2|abc|Q.6|3|L.1|x|", {4, 0, 0, 0, 0, 3}, "x"},
      {"Q.1|4|Q.3|1|Q.5|100|L.1|x|", {4, 0, 1, 0, 100, 0}, "x"},
      // A missing use still sends a use, 0.
      {"Q.2|3|L.1|x|", {0, 3, 0, 0, 0, 0}, "x"},
      {"Q.1|1003|L.1|\\|", {1003, 0, 0, 0, 0, 0}, ""},
  };
  for (const Answer& a : answers)
    EXPECT_EQ(hex(KodujZapytanieAtrybutowe(a.answer)), hex(rq::EncodeTerm(a.term, a.attributes))) << a.answer;

  EXPECT_EQ(OpisParametrowZapytania("Q.1|1003|Q.2|3|Q.3||Q.4|1|Q.5||Q.6||L.1|Kowalski\\32Jan|"),
            "\"1003\" \"3\" \"1\" \"Kowalski\\32Jan\" ");
  EXPECT_EQ(OpisParametrowZapytania("L.1|a\x1b" "1b|"), "\"a|b\" ");
}

TEST(AttributeQuery, TheSearchCharacterSets) {
  const std::string text = "!Łódź"_cp;
  EXPECT_EQ(KonwertujZapytanie(text, SearchCharset::OneToOne), text);
  EXPECT_EQ(KonwertujZapytanie(text, SearchCharset::Bn), "!{888}{834}od{834}z");
  EXPECT_EQ(KonwertujZapytanie(text, SearchCharset::Utf8), "!Łódź");
}

TEST(AttributeQuery, TheFormsListsAsTheUserReadsThem) {
  const auto form = BudujFormularzAtrybutowy();
  std::vector<std::string> variables;
  const forms::my_combo* use = nullptr;
  std::vector<std::string> firstLabels, labels;
  for (const auto& element : form->children) {
    if (auto* combo = dynamic_cast<const forms::my_combo*>(element.get())) {
      variables.push_back(combo->variable);
      if (!use) use = combo;
      else firstLabels.push_back(platform::cp1250ToUtf8(combo->labels.at(1)));
      ASSERT_FALSE(combo->values.empty());
      if (combo != use) EXPECT_EQ(combo->values.front(), "");
      for (const std::string& l : combo->labels) labels.push_back(platform::cp1250ToUtf8(l));
    } else if (auto* edit = dynamic_cast<const forms::my_lineedit*>(element.get())) {
      variables.push_back(edit->variable);
    } else if (auto* label = dynamic_cast<const forms::my_label*>(element.get())) {
      labels.push_back(platform::cp1250ToUtf8(label->text));
    }
  }
  EXPECT_EQ(variables, (std::vector<std::string>{"Q.1", "Q.2", "Q.3", "Q.4", "Q.5", "Q.6", "L.1"}));
  ASSERT_NE(use, nullptr);
  ASSERT_EQ(use->values.size(), 99u);
  EXPECT_EQ(use->values.front(), "1");
  EXPECT_EQ(use->values[62], "63");
  EXPECT_EQ(use->values[63], "1000");
  EXPECT_EQ(use->values.back(), "1036");
  EXPECT_EQ(firstLabels, (std::vector<std::string>{"[1:less then]", "[1:first in field]", "[1:phrase]",
                                                   "[1:right runcation]", "[1:incomplete subfield]"}));
  for (const char* text : {"Nazwa osoby [1:Personal Name]", "Nazwa korporatywna [2:Coroprate Name]", "Tytuł [4:Title]",
                           "[5:Title series]", "[1003:Author]", "[1036:Autor-Title-subject]", "[COMPLETNESS]",
                           "[5:greater then]", "Pole danych [USE]", "- - -"})
    EXPECT_NE(std::find(labels.begin(), labels.end(), text), labels.end()) << text;
}

TEST(CompoundQuery, NumbersOverTheHistoryAndTheFirstError) {
  const std::vector<HistoryEntry> history = {{A("a"), "@a"}, {A("b"), "@b"}, {A("c"), "@c"}};
  struct Row {
    const char* text;
    std::string encoded;
    std::string error;  // UTF-8
  };
  const std::vector<Row> rows = {
      {"1+2*3", Or(A("a"), And(A("b"), A("c"))), ""},
      {"1*2/3", AndNot(And(A("a"), A("b")), A("c")), ""},
      {"(1+2)*03", And(Or(A("a"), A("b")), A("c")), ""},
      {"4", "", "Zły numer pytania \"4\""},
      {"0", "", "Zły numer pytania \"0\""},
      {"1+99999999999999999999999", "", "Zły numer pytania \"99999999999999999999999\""},
      {"4*(", "", "Zły numer pytania \"4\""},
      {"1*(2", "", "Spodziewany znak \")\""},
      {"+1", "", "Niespodziewany operator \"+\""},
      {"", "", "Niekompletne wyrażenie wyszukiwawcze"},
  };
  for (const Row& r : rows) {
    const CompoundResult c = KompilujZlozone(r.text, history);
    EXPECT_EQ(hex(c.encoded), hex(r.encoded)) << r.text;
    EXPECT_EQ(platform::cp1250ToUtf8(c.error), r.error) << r.text;
  }
}

TEST(CompoundQuery, HugeExpressionsEndFastAsIncomplete) {
  const std::vector<HistoryEntry> history = {{A("a"), "@a"}};
  auto joined = [](int numbers) {
    std::string s = "1";
    for (int i = 1; i < numbers; ++i) s += "*1";
    return s;
  };
  std::string expected = A("a");
  for (int i = 1; i < kCompoundLimit; ++i) expected = And(expected, A("a"));
  EXPECT_EQ(KompilujZlozone(joined(kCompoundLimit), history).encoded, expected);
  EXPECT_EQ(KompilujZlozone(std::string(kCompoundLimit, '(') + "1" + std::string(kCompoundLimit, ')'), history).encoded,
            A("a"));
  // Past the bounds (what the query field holds at most): never a partial query, never a crash.
  for (const std::string& text : {joined(kCompoundLimit + 1), joined(16384), std::string(32767, '('),
                                  std::string(32767, '(') + "1" + std::string(32767, ')')}) {
    const auto start = std::chrono::steady_clock::now();
    const CompoundResult c = KompilujZlozone(text, history);
    EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count(),
              1000);
    EXPECT_EQ(c.encoded, "");
    EXPECT_EQ(platform::cp1250ToUtf8(c.error), "Niekompletne wyrażenie wyszukiwawcze") << text.substr(0, 20);
  }
}

}  // namespace
