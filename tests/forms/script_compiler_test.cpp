/*
 * Tests the script compiler end to end. Source text goes through compile_script from a stream,
 * from a shared script_reader or from a file path, and every reported message is collected. Faulty
 * sources must give a null program and exact message pairs: the fault with its token in brackets,
 * then the quoted source line with its number. Programs that compile are run on a bare
 * TInterpreter and their printed lines compared. Huge lines, deep nesting, too many variable names
 * and include loops must end in bounded messages rather than a crash or unbounded output.
 */
#include "forms/script_compiler.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "common/test_support.h"
#include "forms/capped_messages.h"
#include "forms/interpreter.h"
#include "platform/codepage.h"

using namespace platform::literals;
using namespace forms;

namespace {

// Result of one compile: the program is null whenever these tests expect a fault, and messages
// keeps every text the hook received, in order.
struct Compiled {
  std::unique_ptr<script_program> program;
  std::vector<std::string> messages;
};

// The name becomes the prefix of every message ("t.scr: ..."), and extra holds the caller's
// variable names. The lambda captures c by reference, which holds because compile_script returns
// before c is moved out.
Compiled compileText(const std::string& text, const std::vector<std::string>& extra = {},
                     const std::string& name = "t.scr") {
  Compiled c;
  std::istringstream in(text);
  c.program = compile_script(in, extra, name, [&](const std::string& m) { c.messages.push_back(m); });
  return c;
}

// Runs a compiled program on the bare interpreter and returns its printed lines.
std::vector<std::string> runProgram(const script_program& p,
                                    const std::vector<std::pair<int, std::string>>& vars = {}) {
  // A fresh interpreter per run, so no variable set by one program is seen by the next.
  TInterpreter in;
  // Variables are set by number before the run; the numbering scheme is checked in
  // VariablesAreNumberedFixedNamesCallerNamesThenProgramNames.
  for (const auto& [n, v] : vars) in.SetVariable(n, v);
  return in.INTERPRETE(p);
}

void writeFile(const std::string& path, const std::string& text) {
  // Binary mode keeps the "\r\n" line ends of the include tests byte for byte on platforms that
  // would otherwise translate them.
  std::ofstream f(path, std::ios::binary);
  f << text;
}

using Lines = std::vector<std::string>;

// Most faults give one pair: "<name>: <what was expected> [jest: <token>]" and the quoted line.
// Where the compiler recovers and reads on, a second pair follows, as with PRINT x or an unclosed
// quote.
TEST(ScriptCompiler, FaultySourcesGiveExactMessages) {
  struct Row {
    std::string source;
    Lines messages;
  };
  const std::vector<Row> rows = {
      {"x = 'a'", {"t.scr: Spodziewany BEGIN [jest: X]", "Linia 1: \"x = 'a'\""}},
      {"BEGIN\n  x = 'a'\n", {"t.scr: Spodziewany END [jest: ]", "Linia 2: \"  x = 'a'\""}},
      // A digit outside quotes is no token: it ends the statements, or stands for a bad operand.
      {"BEGIN 5 END", {"t.scr: Spodziewany END [jest: 5]", "Linia 1: \"BEGIN 5 END\""}},
      {"BEGIN x = 5 END",
       {"t.scr: Błędne wyrażenie 5 [jest: 5]"_cp, "Linia 1: \"BEGIN x = 5 END\""}},
      {"BEGIN\nIF x PRINT(x)\nEND",
       {"t.scr: Spodziewane ENDIF [jest: END]", "Linia 3: \"END\""}},
      {"BEGIN WHILE x PRINT(x) END",
       {"t.scr: Spodziewane ENDDO [jest: END]", "Linia 1: \"BEGIN WHILE x PRINT(x) END\""}},
      {"BEGIN PRINT x END",
       {"t.scr: Spodziewany  ( [jest: X]", "Linia 1: \"BEGIN PRINT x END\"",
        "t.scr: Spodziewany znak przypisania [jest: END]", "Linia 1: \"BEGIN PRINT x END\""}},
      {"BEGIN PRINT(HEAD('a' 'b')) END",
       {"t.scr: Spodziewany przecinek [jest: b]", "Linia 1: \"BEGIN PRINT(HEAD('a' 'b')) END\""}},
      {"BEGIN PRINT(('a') END",
       {"t.scr: Spodziewany ) [jest: END]", "Linia 1: \"BEGIN PRINT(('a') END\""}},
      {"BEGIN POZYCJA 'a' END",
       {"t.scr: Spodziewany znak przypisania wartości [jest: a]"_cp,
        "Linia 1: \"BEGIN POZYCJA 'a' END\"", "t.scr: Błędna instrukcja a [jest: a]"_cp,
        "Linia 1: \"BEGIN POZYCJA 'a' END\""}},
      {"BEGIN POLE END",
       {"t.scr: Spodziewany znak przypisania polu wartości [jest: END]"_cp,
        "Linia 1: \"BEGIN POLE END\""}},
      {"BEGIN EDYTOWALNE END",
       {"t.scr: Spodziewany znak przypisania [jest: END]", "Linia 1: \"BEGIN EDYTOWALNE END\""}},
      {"BEGIN ) END", {"t.scr: Błędna instrukcja ) [jest: )]"_cp, "Linia 1: \"BEGIN ) END\""}},
      {"PROCEDURE BEGIN END BEGIN END",
       {"t.scr: Spodziewana nazwa podprogramu [jest: BEGIN]"_cp,
        "Linia 1: \"PROCEDURE BEGIN END BEGIN END\""}},
      {"PROCEDURE p\nx = 'a' END\nBEGIN END",
       {"t.scr: Spodziewany BEGIN (podprogram} [jest: X]", "Linia 2: \"x = 'a' END\"",
        "t.scr: Spodziewany BEGIN [jest: X]", "Linia 2: \"x = 'a' END\""}},
      // A procedure defined further down is not known yet: its name starts an assignment.
      {"PROCEDURE a BEGIN b END\nPROCEDURE b BEGIN END\nBEGIN a END",
       {"t.scr: Spodziewany znak przypisania [jest: END]",
        "Linia 1: \"PROCEDURE a BEGIN b END\""}},
      // An unclosed quote is no token: the operand is bad and the rest of the line is gone.
      {"BEGIN PRINT('abc)\nEND",
       {"t.scr: Błędne wyrażenie 'abc) [jest: 'abc)]"_cp, "Linia 1: \"BEGIN PRINT('abc)\"",
        "t.scr: Spodziewany ) [jest: END]", "Linia 2: \"END\""}},
      {"BEGIN x = HEAD 'a' END",
       {"t.scr: Spodziewany  ( [jest: a]", "Linia 1: \"BEGIN x = HEAD 'a' END\"",
        "t.scr: Błędna instrukcja a [jest: a]"_cp, "Linia 1: \"BEGIN x = HEAD 'a' END\""}},
      {"BEGIN x = ź END",
       {"t.scr: Błędne wyrażenie ź [jest: ź]"_cp, "Linia 1: \"BEGIN x = ź END\""_cp}},
      {"{ an open comment\nBEGIN END", {"t.scr: Spodziewany BEGIN [jest: ]", "Linia 2: \"BEGIN END\""}},
  };
  for (const Row& r : rows) {
    // Sources are written in UTF-8 here but the compiler reads CP1250, so they are converted
    // first; expected texts with Polish letters carry _cp for the same reason.
    Compiled c = compileText(platform::utf8ToCp1250(r.source));
    EXPECT_EQ(c.program, nullptr) << r.source;
    EXPECT_EQ(c.messages, r.messages) << r.source;
  }
}

// One line of a megabyte: every message quotes about 200 characters of it around its fault
// ("…" where cut), the token as well, and once the box keeps no more the rest are only counted.
TEST(ScriptCompiler, AMegabyteFaultyLineGivesBoundedMessagesAndTheirCount) {
  // Marks each place where a quoted line or token was cut.
  const std::string ellipsis(1, kEllipsis);
  // A ")" where a statement should start, every second character: half a million faults.
  std::string faults;
  while (faults.size() < (1u << 20)) faults += ") ";
  std::vector<std::string> shown;
  {
    // The inner block ends this object's life, and only then does it hand its single joined text
    // to the callback, so shown is filled before the checks below.
    CappedMessages messages([&](const std::string& t) { shown.push_back(t); });
    std::istringstream in("BEGIN\n" + faults + "\nEND\n");
    EXPECT_EQ(compile_script(in, {}, "t.scr", messages.hook()), nullptr);
  }
  ASSERT_EQ(shown.size(), 1u);
  const std::string statement = "t.scr: Błędna instrukcja ) [jest: )]"_cp;
  // The first ")" is at column 0, so its quote starts at the line start with no leading ellipsis
  // and ends with one after kQuoted characters. The second ")" at column 2 is still too near the
  // start for a centred window, so its quote is the same.
  const std::string firstQuote = "Linia 2: \"" + faults.substr(0, kQuoted) + ellipsis + "\"";
  // rfind with position 0 tests that the text starts with these two pairs.
  ASSERT_EQ(shown[0].rfind(statement + "\n" + firstQuote + "\n" + statement + "\n" + firstQuote + "\n", 0), 0u)
      << shown[0].substr(0, 600);
  // faults grows in steps of 2 up to exactly 1048576 characters, so it holds 524288 ")" tokens.
  // Each gives two messages, 1048576 in all, and every one beyond kKept is only counted.
  const std::size_t count = 2 * (faults.size() / 2) - CappedMessages::kKept;
  const std::string more = "\nDalszych komunikatów: "_cp + std::to_string(count);
  ASSERT_GE(shown[0].size(), more.size());
  EXPECT_EQ(shown[0].substr(shown[0].size() - more.size()), more);
  // Kept messages average fewer than 300 characters, so the box stays small whatever the line
  // length.
  EXPECT_LT(shown[0].size(), CappedMessages::kKept * 300);

  // One fault in the middle of the line, and one whose token is the rest of the line (a quote
  // left open): each quoted around its own place.
  const std::string half(500000, ' ');
  const std::string open = "'" + std::string(600000, 'x');
  Compiled c = compileText("BEGIN\n" + half + "x = ) " + half + "\nPRINT(" + open + "\nEND\n");
  const std::string middle = half + "x = ) " + half;
  const std::size_t at = half.size() + 4;  // the ")"
  const std::string print = "PRINT(" + open;
  // The middle fault is quoted in a window of kQuoted characters centred on the ")", with ellipses
  // at both ends. The open-quote token is cut to kQuoted characters, and since it runs to the end
  // of its line, that line is quoted by its last kQuoted characters behind one ellipsis.
  EXPECT_EQ(c.messages,
            (Lines{"t.scr: Błędne wyrażenie ) [jest: )]"_cp,
                   "Linia 2: \"" + ellipsis + middle.substr(at - kQuoted / 2, kQuoted) + ellipsis + "\"",
                   "t.scr: Błędne wyrażenie "_cp + open.substr(0, kQuoted) + ellipsis + " [jest: " +
                       open.substr(0, kQuoted) + ellipsis + "]",
                   "Linia 3: \"" + ellipsis + print.substr(print.size() - kQuoted) + "\"",
                   "t.scr: Spodziewany ) [jest: END]", "Linia 4: \"END\""}));
}

// Each source must compile with no message and print exactly the listed lines; keywords and names
// match in any letter case.
TEST(ScriptCompiler, GoodSourcesCompileSilently) {
  struct Row {
    std::string source;
    Lines printed;
  };
  // In the row with \185\441, 441 wraps to 441 - 256 = 185, so both codes print the same byte. A
  // backslash with no digits, as in \'a', gives code 0 and then the piece 'a'.
  const std::vector<Row> rows = {
      {"BEGIN END", {}},
      {"begin print('a') end", {"a"}},
      // Pieces of one string join; code pieces give single characters.
      {"BEGIN PRINT('ab''cd') END", {"abcd"}},
      {"BEGIN PRINT('ab'\\13\\10'cd') END", {"ab\r\ncd"}},
      {"BEGIN PRINT(\\39'x'\\39) END", {"'x'"}},
      {"BEGIN PRINT(\\'a') END", {std::string("\0a", 2)}},
      {"BEGIN PRINT(\\185\\441) END", {"\xB9\xB9"}},  // codes wrap at 256
      {"BEGIN PRINT('zażółć') END", {"zażółć"_cp}},
      {"BEGIN { a comment\n over lines } PRINT('a') {x} END", {"a"}},
      {"BEGIN x = 'v' PRINT(X) Print(x) END", {"v", "v"}},
      {"BEGIN\tPRINT(\t'a'\t)\tEND", {"a"}},
      {"BEGIN PRINT('a') END and the rest is never read ''' (", {"a"}},
      // One precedence, left to right: compare first, then OR.
      {"BEGIN a = 'x' b = 'y' c = '' IF a = b OR c PRINT('t') ELSE PRINT('f') ENDIF END", {"t"}},
      {"PROCEDURE p BEGIN PRINT('in p') END BEGIN p p END", {"in p", "in p"}},
      // A procedure's name is also a variable, read in expressions.
      {"PROCEDURE p BEGIN PRINT('x') END BEGIN PRINT(p) END", {"*** brak wartości ***"_cp}},
  };
  for (const Row& r : rows) {
    Compiled c = compileText(platform::utf8ToCp1250(r.source));
    ASSERT_NE(c.program, nullptr) << r.source;
    EXPECT_TRUE(c.messages.empty()) << r.source << ": " << c.messages.front();
    EXPECT_EQ(runProgram(*c.program), r.printed) << r.source;
  }
}

// Numbering runs LP = 1, HEADER = 2, REKORD = 3, then the caller names TAG = 4 and CODE = 5 (Code
// matches "code"), then the program's own X = 6. Setting 1 to 5 to their own numbers makes the
// joined PRINT give "12345".
TEST(ScriptCompiler, VariablesAreNumberedFixedNamesCallerNamesThenProgramNames) {
  Compiled c = compileText("BEGIN x = 'new' PRINT(lp + header + rekord + tag + Code) END",
                           {"tag", "code"});
  ASSERT_NE(c.program, nullptr);
  TInterpreter in;
  for (int n = 1; n <= 5; ++n) in.SetVariable(n, std::to_string(n));
  EXPECT_EQ(in.INTERPRETE(*c.program), Lines{"12345"});
  EXPECT_EQ(in.Variable(6), "new");
}

// The bound covers every kind of name together, at most 200.
TEST(ScriptCompiler, MoreThanTwoHundredNamesIsAnError) {
  auto source = [](int names) {
    std::string s = "BEGIN\n";
    for (int i = 0; i < names; ++i) s += "v" + std::to_string(i) + " = ''\n";
    return s + "END";
  };
  // LP, HEADER, REKORD and one caller name leave 196 slots.
  EXPECT_NE(compileText(source(196), {"cap"}).program, nullptr);
  Compiled c = compileText(source(198), {"cap"});
  EXPECT_EQ(c.program, nullptr);
  EXPECT_EQ(c.messages, (Lines{"t.scr: Za dużo nazw zmiennych (najwyżej 200) [jest: V196]"_cp,
                               "Linia 198: \"v196 = ''\""}));

  std::vector<std::string> extra;
  for (int i = 0; i < 198; ++i) extra.push_back("c" + std::to_string(i));
  // 3 fixed names plus 198 caller names make C197 the 201st. It fails before any source is read,
  // so the line is 0 and its quote is empty.
  c = compileText("BEGIN END", extra);
  EXPECT_EQ(c.program, nullptr);
  EXPECT_EQ(c.messages,
            (Lines{"t.scr: Za dużo nazw zmiennych (najwyżej 200) [jest: C197]"_cp, "Linia 0: \"\""}));
}

// 5000 nested parentheses, IFs or '!' characters each end in a single fault pair at a nesting
// bound instead of exhausting the stack.
TEST(ScriptCompiler, DeepNestingIsOneErrorNotACrash) {
  const std::string deep = "BEGIN x = " + std::string(5000, '(') + "'a'" + std::string(5000, ')') +
                           " END";
  Compiled c = compileText(deep);
  EXPECT_EQ(c.program, nullptr);
  ASSERT_EQ(c.messages.size(), 2u);
  EXPECT_EQ(c.messages[0], "t.scr: Zbyt głębokie zagnieżdżenie [jest: (]"_cp);

  std::string ifs = "BEGIN ";
  for (int i = 0; i < 5000; ++i) ifs += "IF x ";
  c = compileText(ifs + "END");
  EXPECT_EQ(c.program, nullptr);
  ASSERT_EQ(c.messages.size(), 2u);
  EXPECT_EQ(c.messages[0], "t.scr: Zbyt głębokie zagnieżdżenie [jest: X]"_cp);

  c = compileText("BEGIN x = " + std::string(5000, '!') + "'a' END");
  EXPECT_EQ(c.program, nullptr);
  EXPECT_EQ(c.messages.size(), 2u);

  // Nesting within the bound compiles.
  c = compileText("BEGIN PRINT(" + std::string(150, '(') + "'a'" + std::string(150, ')') + ") END");
  ASSERT_NE(c.program, nullptr);
  EXPECT_EQ(runProgram(*c.program), Lines{"a"});
}

// 100000 statements compile into one program. free_script takes the pointer by reference and
// leaves it null.
TEST(ScriptCompiler, LongProgramsCompileAndFree) {
  std::string s = "BEGIN\n";
  for (int i = 0; i < 100000; ++i) s += "x = 'a' + 'b'\n";
  s += "PRINT(x)\nEND\n";
  Compiled c = compileText(s);
  ASSERT_NE(c.program, nullptr);
  EXPECT_EQ(runProgram(*c.program), Lines{"ab"});
  free_script(c.program);
  EXPECT_EQ(c.program, nullptr);
}

// One reader serves successive compiles. After END the rest of its line is dropped, comment lines
// between programs are skipped, and CR LF line ends are stripped.
TEST(ScriptCompiler, ProgramsFollowEachOtherInOneFileWithTrueLineNumbers) {
  std::istringstream in(
      "BEGIN PRINT('one') END rest of the line is dropped\r\n"
      "{ second }\r\n"
      "BEGIN PRINT('two') END\n"
      "BEGIN\r\n"
      "  PRINT('three'\r\n"
      "END\r\n"
      "after\r\n");
  script_reader reader(in);
  Lines messages;
  auto hook = [&](const std::string& m) { messages.push_back(m); };
  auto first = compile_script(reader, {}, "a.act", hook);
  auto second = compile_script(reader, {}, "a.act", hook);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(runProgram(*first), Lines{"one"});
  EXPECT_EQ(runProgram(*second), Lines{"two"});
  EXPECT_EQ(compile_script(reader, {}, "a.act", hook), nullptr);
  EXPECT_EQ(messages, (Lines{"a.act: Spodziewany ) [jest: END]", "Linia 6: \"END\""}));
  std::string line;
  ASSERT_TRUE(reader.read_line(line));
  EXPECT_EQ(line, "after");
  EXPECT_EQ(reader.line_number(), 7);
  EXPECT_FALSE(reader.read_line(line));
}

TEST(ScriptCompiler, LineEndsCrLfLfAndCrAreAlike) {
  for (const std::string eol : {"\r\n", "\n", "\r"}) {
    Compiled c = compileText("BEGIN" + eol + "PRINT('a'" + eol + "+ 'b')" + eol + "x" + eol + "END" + eol);
    EXPECT_EQ(c.program, nullptr);
    EXPECT_EQ(c.messages, (Lines{"t.scr: Spodziewany znak przypisania [jest: END]", "Linia 5: \"END\""}))
        << int(eol.back());
  }
}

// An include line may have spaces around it and backslashes as separators. A nested include is
// found relative to the including file's own folder, so inner.inc is read from lib. Procedures
// defined before an include, such as outer, are callable from inside it.
TEST(ScriptCompiler, IncludeFilesAreReadFromTheIncludingFilesFolder) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const std::string root = dir.path().toStdString();
  std::filesystem::create_directories(root + "/lib");
  writeFile(root + "/main.scr",
            "PROCEDURE outer BEGIN PRINT('outer') END\r\n"
            "  [PLIK lib\\procs.inc]  \r\n"
            "BEGIN shared inner END\r\n");
  writeFile(root + "/lib/procs.inc",
            "PROCEDURE shared BEGIN PRINT('shared') END\n[PLIK inner.inc]\n");
  writeFile(root + "/lib/inner.inc", "PROCEDURE inner BEGIN outer END\n");
  Lines messages;
  auto p = compile_script_file(root + "/main.scr", {}, [&](const std::string& m) { messages.push_back(m); });
  ASSERT_NE(p, nullptr) << messages.front();
  EXPECT_TRUE(messages.empty());
  EXPECT_EQ(runProgram(*p), (Lines{"shared", "outer"}));
}

// A missing include gives one COMPILE message and compiling goes on. Faults inside an include are
// named by its own path and line number, and main.scr keeps counting its own lines after the
// include.
TEST(ScriptCompiler, IncludeErrorsNameTheFileAndLine) {
  QTemporaryDir dir;
  const std::string root = dir.path().toStdString();
  writeFile(root + "/bad.inc", "PROCEDURE p BEGIN\n  x = )\nEND\n");
  writeFile(root + "/main.scr", "[PLIK missing.inc]\n[PLIK bad.inc]\nBEGIN\n  y =\nEND\n");
  Lines messages;
  auto p = compile_script_file(root + "/main.scr", {}, [&](const std::string& m) { messages.push_back(m); });
  EXPECT_EQ(p, nullptr);
  EXPECT_EQ(messages,
            (Lines{"COMPILE: brak pliku \"" + root + "/missing.inc\"",
                   root + "/bad.inc: Błędne wyrażenie ) [jest: )]"_cp, "Linia 2: \"  x = )\"",
                   root + "/main.scr: Błędne wyrażenie END [jest: END]"_cp, "Linia 5: \"END\"",
                   root + "/main.scr: Spodziewany END [jest: ]", "Linia 5: \"END\""}));
}

// A file including itself stops at a bound on file nesting, with one fault pair naming that file.
TEST(ScriptCompiler, IncludeLoopsAndDevicesStop) {
  QTemporaryDir dir;
  const std::string root = dir.path().toStdString();
  writeFile(root + "/loop.inc", "[PLIK loop.inc]\n");
  writeFile(root + "/main.scr", "[PLIK loop.inc]\nBEGIN END\n");
  Lines messages;
  auto p = compile_script_file(root + "/main.scr", {}, [&](const std::string& m) { messages.push_back(m); });
  EXPECT_EQ(p, nullptr);
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0], root + "/loop.inc: Zbyt głębokie zagnieżdżenie plików [jest: "_cp + root +
                             "/loop.inc]");

  // A device never ends: it is not read.
  const std::string up = "../../../../../../../../../../../../../../..";
  // The chain of ".." climbs to the root, so the include names a device. It is reported as a
  // missing file and the program after it still compiles.
  writeFile(root + "/dev.scr", "[PLIK " + up + "/dev/zero]\nBEGIN PRINT('ok') END\n");
  messages.clear();
  p = compile_script_file(root + "/dev.scr", {}, [&](const std::string& m) { messages.push_back(m); });
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(messages, Lines{"COMPILE: brak pliku \"" + root + "/" + up + "/dev/zero\""});
}

// An empty name and a missing file each give one message and a null program.
TEST(ScriptCompiler, ScriptFileNames) {
  Lines messages;
  auto hook = [&](const std::string& m) { messages.push_back(m); };
  EXPECT_EQ(compile_script_file("", {}, hook), nullptr);
  EXPECT_EQ(compile_script_file("/no/such/dir/x.scr", {}, hook), nullptr);
  EXPECT_EQ(messages, (Lines{"Pusta nazwa pliku skryptu", "Brak pliku \"/no/such/dir/x.scr\""}));

  QTemporaryDir dir;
  const std::string name = dir.path().toStdString() + "/ąę.scr";
  writeFile(name, "BEGIN PRINT('ok') END");
  // A CP1250 name with Polish letters opens the file that was written under its UTF-8 name.
  auto p = compile_script_file(platform::utf8ToCp1250(name), {}, hook);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(runProgram(*p), Lines{"ok"});
}

}  // namespace
