/*
 * Tests the forms script interpreter by compiling small programs from text and running them
 * against a host subclass. The host's group, field and lookup operations log their calls and
 * answer with bracketed echoes of their arguments. run ties compile, a hook that collects
 * messages, a step limit and INTERPRETE together, and eval wraps one expression in a PRINT
 * program. Row tables then pin statements, operators, built-in functions, conversion and host
 * errors, resource limits, in-place appending and variable slots. A failing run keeps the lines
 * printed before the failure and reports it through the hook.
 */
#include "forms/interpreter.h"

#include "forms/act_tcp.h"
#include "session/my_record.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <sstream>

#include "platform/codepage.h"
#include "session/text_utils.h"

using namespace platform::literals;
using namespace forms;

namespace {

using Lines = std::vector<std::string>;

// A host over one group of occurrences that logs every operation it is asked for.
class TestHost : public TInterpreter {
 public:
  // The hook receives what the interpreter reports, both TRACE output and the messages that end a
  // run.
  explicit TestHost(ScriptMessageHook hook = {}) : TInterpreter(std::move(hook)) {}

  // Every host operation with a side effect appends here in call order, so a row can compare the
  // exact sequence.
  Lines log;
  // Index 0 reads as position ".1" and index 1 as ".2".
  Lines values = {"x", "y"};  // the occurrences .1 and .2
  std::size_t index = 0;
  bool protectedMark = false;
  bool failLookups = false;

 protected:
  // Entering a group goes back to the first occurrence, and the logged name shows the argument the
  // script passed.
  void EnterGroup(const std::string& t) override {
    log.push_back("GRUPA " + t);
    index = 0;
  }
  // OK stays true while index is inside values, so two SKIPs end a loop over this host.
  bool PositionValid() override { return index < values.size(); }
  void NextOccurrence() override {
    log.push_back("SKIP");
    ++index;
  }
  void GroupBack() override { log.push_back("BACK"); }
  std::string FieldValue() override { return index < values.size() ? values[index] : ""; }
  void SetFieldValue(const std::string& v) override { log.push_back("POLE=" + v); }
  bool IsProtected() override { return protectedMark; }
  void SetProtected(bool b) override { log.push_back(std::string("EDYTOWALNE=") + (b ? "T" : "F")); }
  // Past the last occurrence POZYCJA reads a fixed ".9999" and POLE reads empty.
  std::string CurrentPosition() override {
    return index < values.size() ? "." + std::to_string(index + 1) : ".9999";
  }
  void SetCurrentPosition(const std::string& t) override { log.push_back("POZYCJA=" + t); }
  // The mark that OMIT, SUBFIELD and MARKER split on.
  char SubfieldMark() override { return '^'; }
  // Lookups echo their arguments, so rows show how the interpreter passes them: FIRST('a', 'b')
  // arrives as the single key "ab".
  std::string FirstEntry(const std::string& key) override { return "first[" + key + "]"; }
  std::string FindEntry(const std::string& a, const std::string& b) override {
    return "find[" + a + "|" + b + "]";
  }
  std::string NextEntry(const std::string& key, const std::string& c) override {
    return "next[" + key + "|" + c + "]";
  }
  std::string LastEntry(const std::string& key) override {
    // A thrown ScriptError ends the run, and its text reaches the hook after the "INTERPRETE: "
    // prefix.
    if (failLookups) throw ScriptError("LAST: brak połączenia"_cp);
    return "last[" + key + "]";
  }
  std::string SelectEntries(const std::string& a, const std::string& b,
                            const std::string& c) override {
    return "select[" + a + "|" + b + "|" + c + "]";
  }
  std::string RecordReferences(const std::string& id) override { return "refs[" + id + "]"; }
  void OpenRecord(const std::string& id) override { log.push_back("OPEN " + id); }
  std::string ConfigValue(const std::string& name) override { return "cfg[" + name + "]"; }
};

// Compiles under the name "t.scr" and returns null on failure, with the first two compile errors
// added to the failure output.
std::unique_ptr<script_program> compile(const std::string& source) {
  std::istringstream in(source);
  Lines errors;
  auto p = compile_script(in, {}, "t.scr", [&](const std::string& m) { errors.push_back(m); });
  EXPECT_NE(p, nullptr) << source << "\n" << (errors.empty() ? "" : errors[0] + "\n" + errors[1]);
  return p;
}

struct RunResult {
  Lines printed, messages, log;
};

// Builds a fresh host for each run, so log and values start over; a program that fails to compile
// gives an empty result.
RunResult run(const std::string& source, const ScriptExternalHook& external = {},
        std::uint64_t stepLimit = TInterpreter::kDefaultStepLimit) {
  RunResult r;
  auto p = compile(source);
  if (!p) return r;
  TestHost host([&](const std::string& m) { r.messages.push_back(m); });
  host.SetStepLimit(stepLimit);
  r.printed = host.INTERPRETE(*p, external);
  r.log = host.log;
  return r;
}

// The value of one expression, printed by a one-line program.
std::string eval(const std::string& expression, Lines* messages = nullptr) {
  // Prints the expression's value.
  RunResult r = run("BEGIN PRINT(" + expression + ") END");
  if (messages) *messages = r.messages;
  // Unless the caller asked for the messages, any message fails the check.
  EXPECT_TRUE(messages || r.messages.empty()) << expression << ": " << r.messages.front();
  // "<nothing>" tells a run that printed no line apart from one that printed the empty value.
  return r.printed.empty() ? "<nothing>" : r.printed.front();
}

TEST(Interpreter, Statements) {
  struct Row {
    std::string source;
    Lines printed, log;
  };
  // A condition is true only for the empty value, so 'N' and 'x' both skip the branch. Assigning
  // EDYTOWALNE instead tests for a non-blank character: 'N' and ' x ' protect, '   ' and '' do
  // not. The GRUPA row loops until two SKIPs make OK false, and the recursive procedure reads and
  // changes the same n as the main program.
  const std::vector<Row> rows = {
      {"BEGIN x = 'a' y = x + 'b' PRINT(y) PRINT(x) END", {"ab", "a"}, {}},
      {"BEGIN PRINT(never) END", {"*** brak wartości ***"_cp}, {}},
      {"BEGIN IF '' PRINT('then') ELSE PRINT('else') ENDIF END", {"then"}, {}},
      {"BEGIN IF 'N' PRINT('then') ELSE PRINT('else') ENDIF END", {"else"}, {}},
      {"BEGIN IF 'x' PRINT('then') ENDIF PRINT('after') END", {"after"}, {}},
      {"BEGIN WHILE 'N' PRINT('body') ENDDO PRINT('done') END", {"done"}, {}},
      {"BEGIN n = '0' WHILE GT('3', n) PRINT(n) n = SUCC(n) ENDDO END", {"0", "1", "2"}, {}},
      {"PROCEDURE count BEGIN IF GT('3', n) PRINT(n) n = SUCC(n) count ENDIF END\n"
       "BEGIN n = '0' count PRINT('end') END",
       {"0", "1", "2", "end"}, {}},
      {"BEGIN GRUPA('A') WHILE OK PRINT(POZYCJA + '=' + POLE) SKIP ENDDO PRINT(OK) BACK END",
       {".1=x", ".2=y", "N"}, {"GRUPA A", "SKIP", "SKIP", "BACK"}},
      {"BEGIN IF GRUPA('AB') PRINT('entered') ENDIF END", {"entered"}, {"GRUPA AB"}},
      {"BEGIN POLE = 'v ' POZYCJA = '.2.1' OPEN('U12') END", {},
       {"POLE=v ", "POZYCJA=.2.1", "OPEN U12"}},
      {"BEGIN EDYTOWALNE = 'N' EDYTOWALNE = '   ' EDYTOWALNE = '' EDYTOWALNE = ' x ' END", {},
       {"EDYTOWALNE=T", "EDYTOWALNE=F", "EDYTOWALNE=F", "EDYTOWALNE=T"}},
      {"BEGIN PRINT(EDYTOWALNE) END", {""}, {}},
      {"BEGIN PRINT('') PRINT('ł') END", {"", "ł"_cp}, {}},
  };
  for (const Row& r : rows) {
    // The rows are written in UTF-8 and converted to CP1250 before compiling, the code page the
    // interpreter works in.
    RunResult got = run(platform::utf8ToCp1250(r.source));
    EXPECT_EQ(got.printed, r.printed) << r.source;
    EXPECT_EQ(got.log, r.log) << r.source;
    EXPECT_TRUE(got.messages.empty()) << r.source << ": " << got.messages.front();
  }
}

TEST(Interpreter, TraceGoesToTheMessageHook) {
  RunResult r = run("BEGIN TRACE('watch ' + 'this') PRINT('x') END");
  EXPECT_EQ(r.messages, Lines{"watch this"});
  EXPECT_EQ(r.printed, Lines{"x"});
  auto p = compile("BEGIN TRACE('nobody listens') PRINT('x') END");
  TestHost silent;
  // With no hook TRACE goes nowhere, and the run still prints.
  EXPECT_EQ(silent.INTERPRETE(*p), Lines{"x"});
}

TEST(Interpreter, Operators) {
  struct Row {
    std::string expression, value;
  };
  // Truth values are "" for true and "N" for false. '=' and '#' compare exactly, '>' compares sort
  // keys that ignore case and place 'ą' between 'a' and 'b', OR is true when either side is, and
  // '!' swaps the two. '+' binds tighter than '=', so "'a' + 'b' = 'ab'" is true, while the
  // bracketed form gives "aN".
  const std::vector<Row> rows = {
      {"'a' + 'b'", "ab"},        {"'' + ''", ""},
      {"'a' = 'a'", ""},          {"'a' = 'A'", "N"},     {"'' = ''", ""},
      {"'a' # 'b'", ""},          {"'a' # 'a'", "N"},
      {"'b' > 'a'", ""},          {"'a' > 'b'", "N"},     {"'a' > 'a'", "N"},
      {"'B' > 'a'", ""},          {"'a' > 'B'", "N"},     // sort keys ignore case
      {"'ą' > 'a'", ""},          {"'b' > 'ą'", ""},      {"'ą' > 'b'", "N"},
      {"'ab' > 'a'", ""},         {"'' > 'a'", "N"},
      {"'a' OR 'b'", "N"},        {"'a' OR ''", ""},      {"'' OR 'b'", ""},  {"'' OR ''", ""},
      {"! 'x'", ""},              {"! ''", "N"},          {"!!''", ""},
      {"'x' = 'y' OR ''", ""},    {"'a' + 'b' = 'ab'", ""}, {"'a' + ('b' = 'ab')", "aN"},
      {"OK", ""},                 {"POLE", "x"},          {"POZYCJA", ".1"},
  };
  for (const Row& r : rows)
    EXPECT_EQ(eval(platform::utf8ToCp1250(r.expression)), platform::utf8ToCp1250(r.value))
        << r.expression;
}

// HEAD returns the text before the first separator and is empty when there is none or the
// separator is empty; TAIL returns what follows and the whole text when there is none. SEP puts
// the separator only between two non-empty parts; PR is empty when its second part is, TA when its
// first is. REPLACE is case-sensitive and works left to right without overlap, so "aaa" with "aa"
// to "a" gives "aa".
TEST(Interpreter, Functions) {
  struct Row {
    std::string expression, value;
  };
  // SUCC, ADD and MUL read signed 64-bit integers. A leading blank or '+' is allowed, while a
  // trailing blank, a fraction or out-of-range text counts as 0, and SUCC of the largest value
  // wraps to the smallest. GT and GE compare such numbers, so '10' beats '9' and 'x' counts as 0.
  // DIV takes the number of decimals as its third argument, writes ',' before them, treats a
  // negative count as 0 and gives "-" for division by zero or any unreadable argument.
  const std::vector<Row> rows = {
      {"HEAD('abc', 'x')", ""},              {"HEAD('a-b-c', '-')", "a"},
      {"HEAD('abc', '')", ""},               {"HEAD('ż-ó', '-')", "ż"},
      {"TAIL('abc', 'x')", "abc"},           {"TAIL('a-b-c', '-')", "b-c"},
      {"TAIL('a--b', '--')", "b"},           {"TAIL('', '-')", ""},
      {"SEP('', '; ', 'b')", "b"},           {"SEP('a', '; ', 'b')", "a; b"},
      {"SEP('a', '; ', '')", "a"},           {"SEP('', '; ', '')", ""},
      {"PR('a', 'b')", "ab"},                {"PR('a', '')", ""},
      {"TA('a', 'b')", "ab"},                {"TA('', 'b')", ""},
      {"REVERSE('Kowalski, Jan')", "Jan Kowalski"},
      {"REVERSE('Kowalski Jan')", "Jan Kowalski"},
      {"REVERSE('Kowalski, Jan [red.]')", "Jan Kowalski [red.]"},
      {"REVERSE('Kowalski,   Jan')", "Jan Kowalski"},
      {"REVERSE('Kowalski')", "Kowalski"},   {"REVERSE('Kowalski [red.]')", "Kowalski [red.]"},
      {"REVERSE('Żółw, Łucja Anna')", "Łucja Anna Żółw"},
      {"REVERSE('')", ""},                   {"REVERSE('a]')", "a]"},
      {"UP('zażółć gęślą')", "ZAŻÓŁĆ GĘŚLĄ"}, {"UP('')", ""},
      {"CFG('wersja')", "cfg[wersja]"},
      {"MATCHES('245a', '24*')", ""},        {"MATCHES('245', '1*')", "N"},
      {"MATCHES('', '*')", ""},              {"MATCHES('Ąb', '?b')", ""},
      {"POSITION('b', 'abc')", "2"},         {"POSITION('x', 'abc')", ""},
      {"POSITION('', 'abc')", ""},           {"POSITION('ł', 'ół')", "2"},
      {"SUCC('41')", "42"},                  {"SUCC('')", "0"},
      {"SUCC('-1')", "0"},                   {"SUCC('1.5')", "0"},
      {"SUCC(' 7')", "8"},                   {"SUCC('7 ')", "0"},
      {"SUCC('+7')", "8"},                   {"SUCC('9223372036854775807')", "-9223372036854775808"},
      {"SUCC('9223372036854775808')", "0"},
      {"ADD('2', '3')", "5"},                {"ADD('x', '5')", "5"},
      {"ADD('-7', '+2')", "-5"},             {"ADD('1,5', '1')", "1"},
      {"ADD('', '')", "0"},
      {"MUL('6', '7')", "42"},               {"MUL('x', '5')", "0"},
      {"MUL('-3', '4')", "-12"},             {"MUL('', '4')", "0"},
      {"DIV('7', '2', '0')", "4"},           {"DIV('5', '2', '0')", "2"},
      {"DIV('-7', '2', '0')", "-4"},         {"DIV('-5', '2', '0')", "-2"},
      {"DIV('8', '3', '0')", "3"},           {"DIV('1', '3', '2')", "0,33"},
      {"DIV('2', '3', '2')", "0,67"},        {"DIV('1', '8', '2')", "0,13"},
      {"DIV('-1', '8', '2')", "-0,13"},      {"DIV('-1', '1000', '2')", "0,00"},
      {"DIV('10', '4', '1')", "2,5"},        {"DIV('123', '1', '3')", "123,000"},
      {"DIV('1', '3', '40')", "0," + std::string(40, '3')},
      {"DIV('2', '3', '25')", "0," + std::string(24, '6') + "7"},
      {"DIV('-19999', '10000', '3')", "-2,000"},  {"DIV('-1', '3', '20')", "-0," + std::string(20, '3')},
      {"DIV('9223372036854775807', '7', '19')", "1317624576693539401,0000000000000000000"},
      {"DIV('7', '2', '-1')", "4"},          {"DIV('1', '0', '0')", "-"},
      {"DIV('x', '2', '0')", "-"},           {"DIV('1', '', '0')", "-"},
      {"DIV('1', '3', 'x')", "-"},           {"DIV('1', '3', '1.5')", "-"},
      {"DIV('-9223372036854775808', '-1', '0')", "9223372036854775808"},
      {"GT('10', '9')", ""},                 {"GT('9', '10')", "N"},
      {"GT('5', '5')", "N"},                 {"GT('x', '-1')", ""},
      {"GE('5', '5')", ""},                  {"GE('4', '5')", "N"},
      {"GE('', 'y')", ""},
      {"ASCII('A')", "65"},                  {"ASCII('')", "0"},
      {"ASCII('ą')", "185"},                 {"ASCII('ab')", "97"},
      {"CHR('65')", "A"},                    {"CHR('185')", "ą"},
      {"CHR(' 32')", " "},
      {"REPLACE('a-b-c', '-', '+')", "a+b+c"}, {"REPLACE('abc', '', 'x')", "abc"},
      {"REPLACE('aA', 'a', 'b')", "bA"},     {"REPLACE('aaa', 'aa', 'a')", "aa"},
      {"REPLACE('ąą', 'ą', '')", ""},
      {"TRIM('  a b  ')", "a b"},            {"TRIM('')", ""},
      {"AGREGATE('inw 1;inw 2;inw 3;inw 5', ';')", "inw 1 - inw 3;inw 5;"},
      {"AGREGATE('', ';')", ""},
      {"FORM('123456', 'AA-AA-AA')", "12-34-56"}, {"FORM('', 'AA')", ""},
      {"RFORM('1234', 'AA-AA-AA')", "-12-34"},
      {"OMIT('^aTytuł^bpodtytuł')", "Tytułpodtytuł"},
      {"OMIT('abc^')", "abc"},               {"OMIT('')", ""},
      {"SUBFIELD('^aTytuł^bpodtytuł', 'b')", "podtytuł"},
      {"SUBFIELD('^aTytuł^bpodtytuł', 'a')", "Tytuł"},
      {"SUBFIELD('^aX', 'c')", ""},          {"SUBFIELD('^aX^aY', 'a')", "X"},
      {"SUBFIELD('^a', 'a')", ""},
      {"MARKER('x^ay')", "a"},               {"MARKER('xy^')", ""},
      {"MARKER('xy')", ""},                  {"MARKER('^ą')", "ą"},
      {"MAK('M~:uller')", "Müller"},         {"MAK('')", ""},
      {"URI('a b/ą')", "a%20b%2F%B9"},
      {"SELECT('AB', 'x', 'K*')", "select[AB|x|K*]"},
      {"FIRST('a', 'b')", "first[ab]"},      {"FIND('a', 'b')", "find[a|b]"},
      {"NEXT('a', 'b', 'c')", "next[ab|c]"}, {"LAST('a', 'b')", "last[ab]"},
      {"REFERENCES('U12')", "refs[U12]"},
      {"EXTERNAL('cmd')", ""},
  };
  // AGREGATE folds a run of items whose numbers follow each other into "first - last" and ends
  // every group with the separator. RFORM fills the mask from the right, so "1234" in "AA-AA-AA"
  // leaves the first pair empty and gives "-12-34". FIRST, LAST and NEXT join their first two
  // arguments into one key, and EXTERNAL with no hook gives empty.
  for (const Row& r : rows)
    EXPECT_EQ(eval(platform::utf8ToCp1250(r.expression)), platform::utf8ToCp1250(r.value))
        << r.expression;

  // Values that are not plain text rows.
  EXPECT_EQ(eval("CHR('0')"), std::string(1, '\0'));
  EXPECT_EQ(eval("UTF8('ą')"_cp), "ą");  // UTF-8 bytes of the CP1250 letter
  EXPECT_EQ(eval("UTF8('')"), "");
  // Each date is checked against clock reads taken before and after it, so a run that crosses
  // midnight still passes.
  const std::string before = session::DateAfterDays(1);
  const std::string date = eval("DATE('1')");
  EXPECT_TRUE(date == before || date == session::DateAfterDays(1)) << date;
  const std::string today = eval("DATE('')");
  EXPECT_TRUE(today == session::DateAfterDays(0) || today == before) << today;
  // TIME gives six digits whatever its argument.
  for (const char* arg : {"''", "'5'", "'-3'"})
    EXPECT_TRUE(QRegularExpression("^\\d{6}$").match(QString::fromStdString(eval("TIME(" + std::string(arg) + ")"))).hasMatch())
        << arg;
}

TEST(Interpreter, ExternalHook) {
  // The hook receives the evaluated argument, and its answer becomes EXTERNAL's value.
  RunResult r = run("BEGIN PRINT(EXTERNAL('cmd ' + 'x')) END",
              [](const std::string& s) { return "answer to " + s; });
  EXPECT_EQ(r.printed, Lines{"answer to cmd x"});
}

TEST(Interpreter, ConversionErrorsEndTheRunKeepingTheLinesPrinted) {
  struct Row {
    std::string expression, message;
  };
  const std::vector<Row> rows = {
      {"CHR('x')", "INTERPRETE: 'x' nie jest poprawną liczbą całkowitą"},
      {"CHR('')", "INTERPRETE: '' nie jest poprawną liczbą całkowitą"},
      {"CHR('6.5')", "INTERPRETE: '6.5' nie jest poprawną liczbą całkowitą"},
      {"CHR('256')", "INTERPRETE: '256' nie jest kodem znaku (0..255)"},
      {"CHR('-1')", "INTERPRETE: '-1' nie jest kodem znaku (0..255)"},
      {"DATE('jutro')", "INTERPRETE: 'jutro' nie jest poprawną liczbą całkowitą"},
      {"DATE('99999999999')", "INTERPRETE: '99999999999' nie jest poprawną liczbą całkowitą"},
      {"TIME('1,5')", "INTERPRETE: '1,5' nie jest poprawną liczbą całkowitą"},
  };
  for (const Row& r : rows) {
    // The failing PRINT stops the run, so "after" never appears, and exactly one message names the
    // bad argument.
    RunResult got = run("BEGIN PRINT('before') PRINT(" + r.expression + ") PRINT('after') END");
    EXPECT_EQ(got.printed, Lines{"before"}) << r.expression;
    EXPECT_EQ(got.messages, Lines{platform::utf8ToCp1250(r.message)}) << r.expression;
  }
}

TEST(Interpreter, HostFailuresAndMissingOperationsEndTheRun) {
  RunResult r;
  auto p = compile("BEGIN PRINT('a') PRINT(LAST('k', '')) PRINT('b') END");
  TestHost host([&](const std::string& m) { r.messages.push_back(m); });
  host.failLookups = true;
  // The host's exception ends the run like any script error: "a" stays printed and "b" never
  // comes.
  EXPECT_EQ(host.INTERPRETE(*p), Lines{"a"});
  EXPECT_EQ(r.messages, Lines{"INTERPRETE: LAST: brak połączenia"_cp});

  // The bare interpreter supplies no host operation: every one of them ends the run.
  struct Row {
    std::string statement, name;
  };
  // The bare TInterpreter reports each missing operation by name; OMIT, SUBFIELD and MARKER share
  // one name, and assignments are named with " =".
  const std::vector<Row> rows = {
      {"GRUPA('A')", "GRUPA"},          {"x = OK", "OK"},
      {"SKIP", "SKIP"},                 {"BACK", "BACK"},
      {"x = POLE", "POLE"},             {"POLE = 'v'", "POLE ="},
      {"x = EDYTOWALNE", "EDYTOWALNE"}, {"EDYTOWALNE = ''", "EDYTOWALNE ="},
      {"x = POZYCJA", "POZYCJA"},       {"POZYCJA = '.1'", "POZYCJA ="},
      {"x = OMIT('a')", "OMIT/SUBFIELD/MARKER"}, {"x = SUBFIELD('a', 'b')", "OMIT/SUBFIELD/MARKER"},
      {"x = MARKER('a')", "OMIT/SUBFIELD/MARKER"},
      {"x = FIRST('a', 'b')", "FIRST"}, {"x = FIND('a', 'b')", "FIND"},
      {"x = NEXT('a', 'b', 'c')", "NEXT"}, {"x = LAST('a', 'b')", "LAST"},
      {"x = SELECT('a', 'b', 'c')", "SELECT"}, {"x = REFERENCES('a')", "REFERENCES"},
      {"OPEN('a')", "OPEN"},            {"x = CFG('a')", "CFG"},
  };
  for (const Row& row : rows) {
    Lines messages;
    TInterpreter bare([&](const std::string& m) { messages.push_back(m); });
    auto prog = compile("BEGIN PRINT('a') " + row.statement + " PRINT('b') END");
    EXPECT_EQ(bare.INTERPRETE(*prog), Lines{"a"}) << row.statement;
    EXPECT_EQ(messages, Lines{"INTERPRETE: niedostępna operacja "_cp + row.name}) << row.statement;
  }
}

TEST(Interpreter, VariablesSlots) {
  TInterpreter in;
  // Slots run from 1 to 200, and an unset slot reads as the interpreter's no-value text.
  EXPECT_EQ(in.Variable(1), "*** brak wartości ***"_cp);
  EXPECT_EQ(in.Variable(200), "*** brak wartości ***"_cp);
  EXPECT_TRUE(in.SetVariable(200, "last"));
  EXPECT_EQ(in.Variable(200), "last");
  // Slot 0 and slot 201 lie outside the range: setting them fails, and reading 201 gives empty.
  EXPECT_FALSE(in.SetVariable(0, "x"));
  EXPECT_FALSE(in.SetVariable(201, "x"));
  EXPECT_EQ(in.Variable(201), "");

  auto p = compile("BEGIN PRINT(header + '/' + rekord) END");
  // Slots 2 and 3 are the program names header and rekord.
  in.SetVariable(2, "H");
  in.SetVariable(3, "R");
  EXPECT_EQ(in.INTERPRETE(*p), Lines{"H/R"});
}

// Trees that the compiler never builds still run safely.
TEST(Interpreter, HandBuiltTreesAreChecked) {
  // The chain runs: literal "a", unknown op 99, PRINT, and an assignment to slot 300 with literal
  // "b" after it.
  auto literal = [](const std::string& text) {
    auto n = std::make_unique<prog_elem>();
    n->op = OP_LITERAL;
    n->text = text;
    return n;
  };
  script_program p;
  p.main = literal("a");
  auto unknown = std::make_unique<prog_elem>();
  unknown->op = 99;
  auto print = std::make_unique<prog_elem>();
  print->op = OP_PRINT;
  auto assign = std::make_unique<prog_elem>();
  assign->op = OP_ASSIGN;
  assign->var = 300;
  assign->next = literal("b");
  print->next = std::move(assign);
  unknown->next = std::move(print);
  p.main->next = std::move(unknown);

  Lines messages;
  TInterpreter in([&](const std::string& m) { messages.push_back(m); });
  // Both messages arrive, so the run reports the unknown op and goes on: the PRINT after it still
  // prints "a", and the bad slot is reported next.
  EXPECT_EQ(in.INTERPRETE(p), Lines{"a"});
  EXPECT_EQ(messages, (Lines{"INTERPRETE: nieznana instrukcja 99",
                             "INTERPRETE: nieprawidłowy numer zmiennej 300"_cp}));

  script_program popEmpty;
  popEmpty.main = std::make_unique<prog_elem>();
  popEmpty.main->op = OP_PRINT;
  messages.clear();
  // PRINT with nothing on the stack prints nothing and reports the empty stack.
  EXPECT_TRUE(in.INTERPRETE(popEmpty).empty());
  EXPECT_EQ(messages, Lines{"INTERPRETE: pusty stos"});

  script_program empty;
  // A program with no main prints nothing.
  EXPECT_TRUE(in.INTERPRETE(empty).empty());
}

TEST(Interpreter, HostileRunsAreStopped) {
  struct Row {
    std::string source, message;
  };
  // Worked sizes: the AGREGATE row doubles its item count 17 times, from 1 to 131,072, above the
  // limit of 100,000, and the REPLACE row builds 2^20 characters, then asks to replace each one by
  // the whole text.
  const std::vector<Row> rows = {
      {"BEGIN PRINT('a') WHILE '' ENDDO END", "INTERPRETE: przekroczony limit kroków programu"},
      {"PROCEDURE p BEGIN p END BEGIN PRINT('a') p END",
       "INTERPRETE: zbyt głębokie zagnieżdżenie wywołań"},
      {"BEGIN PRINT('a') x = 'xxxxxxxxxxxxxxxx' WHILE '' x = x + x ENDDO END",
       "INTERPRETE: przekroczony rozmiar danych programu"},
      {"BEGIN PRINT('a') x = 'x' n = '0' WHILE GT('20', n) x = x + x n = SUCC(n) ENDDO "
       "y = REPLACE(x, 'x', x) END",
       "INTERPRETE: przekroczony rozmiar danych programu"},
      {"BEGIN PRINT('a') x = DIV('1', '3', '99999999') END",
       "INTERPRETE: przekroczony rozmiar danych programu"},
      {"BEGIN PRINT('a') WHILE '' PRINT('more') ENDDO END",
       "INTERPRETE: przekroczony rozmiar wydruku"},
      {"BEGIN PRINT('a') x = '1' n = '0' WHILE GT('17', n) x = x + ',' + x n = SUCC(n) ENDDO "
       "y = AGREGATE(x, ',') END",
       "INTERPRETE: AGREGATE: za dużo elementów (najwyżej 100000)"},
  };
  for (const Row& r : rows) {
    // Each program prints "a" first, so every row checks both that output before the stop is kept
    // and that exactly one message names the limit.
    RunResult got = run(r.source, {}, 2'000'000);
    ASSERT_FALSE(got.printed.empty()) << r.source;
    EXPECT_EQ(got.printed.front(), "a") << r.source;
    EXPECT_EQ(got.messages, Lines{platform::utf8ToCp1250(r.message)}) << r.source;
  }
}

// Values far beyond a screenful are fine as long as the run stays within its bytes.
TEST(Interpreter, LargeValuesAndManyItems) {
  std::string items;
  // Items 1 to 10,000 follow each other and fold into one range, while item 20000 breaks the run
  // and stands alone.
  for (int i = 1; i <= 10'000; ++i) items += "inw " + std::to_string(i) + ";";
  items += "inw 20000";
  EXPECT_EQ(eval("AGREGATE('" + items + "', ';')"), "inw 1 - inw 10000;inw 20000;");

  session::my_record record;
  // 2 << 20 is 2,097,152 characters.
  const std::string big(2 << 20, 'z');
  record.AddField("A.1", big);
  Lines messages;
  auto p = compile("BEGIN GRUPA('A') x = POLE + '!' POLE = x PRINT(x) BACK END");
  // EXECUTE runs the program against a real record instead of TestHost, so GRUPA('A') and POLE
  // reach field "A.1", and both the printed line and the record carry the appended '!'.
  const Lines printed = EXECUTE(&record, p.get(), "", "", {},
                                [&](const std::string& m) { messages.push_back(m); }, {}, nullptr);
  EXPECT_TRUE(messages.empty()) << messages.front();
  ASSERT_EQ(printed.size(), 1u);
  EXPECT_EQ(printed[0], big + "!");
  EXPECT_EQ(record.GetValue("A.1"), big + "!");
}

// "V = V + ..." appends to V in place: the value is that of the plain evaluation (the operands
// read V as it was before the statement), and a long run of appends costs its length, not its
// square (200,000 appends here; copying V each time would take minutes).
TEST(Interpreter, AppendingToAVariable) {
  struct Row {
    std::string source, printed;
  };
  // The rows show that every operand reads S as it was before the statement: "a" + ("a" + "c") +
  // "a" gives "aaca", and an unset S contributes the no-value text.
  const std::vector<Row> rows = {
      {"S = 'a' S = S + 'b' + S", "aba"},
      {"S = 'ab' S = S + POSITION('b', S) + TAIL(S, 'a')", "ab2b"},
      {"S = S + '!'", "*** brak wartości ***!"_cp},
      {"S = 'a' S = S + 'x' = 'ax'", ""},  // the last operator is "=": no append
      {"S = 'a' T = 'b' S = T + S", "ba"},
      {"S = 'a' S = S + (S + 'c') + S", "aaca"},
      {"S = 'a' S = S S = S + S", "aa"},
  };
  for (const Row& r : rows) {
    RunResult got = run("BEGIN " + r.source + " PRINT(S) END");
    EXPECT_TRUE(got.messages.empty()) << r.source << ": " << got.messages.front();
    EXPECT_EQ(got.printed, Lines{r.printed}) << r.source;
  }

  // "S + 'x' + ''" still counts as an append. POSITION finds the added 'y' at 200001, which shows
  // that S holds exactly 200,000 characters.
  RunResult got = run(
      "BEGIN S = '' I = '0' WHILE GT('200000', I) S = S + 'x' + '' I = SUCC(I) ENDDO "
      "PRINT(I + ' ' + POSITION('y', S + 'y')) END");
  EXPECT_TRUE(got.messages.empty()) << got.messages.front();
  EXPECT_EQ(got.printed, Lines{"200000 200001"});
}

TEST(Interpreter, AnInterpreterRunsAgainWithFreshStackAndSteps) {
  auto p = compile("BEGIN n = SUCC(n) PRINT(n) END");
  TestHost host;
  host.SetVariable(4, "1");  // n is the first program name after LP, HEADER and REKORD
  // Variables survive from one run of the same interpreter to the next, so n goes from 1 to 2 and
  // then 3, while the stack and the step count start fresh each time.
  EXPECT_EQ(host.INTERPRETE(*p), Lines{"2"});
  EXPECT_EQ(host.INTERPRETE(*p), Lines{"3"});
}

}  // namespace
