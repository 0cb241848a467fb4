// The record script host: the cursor over a record's repeated fields and groups, EXECUTE's
// variables and messages, and the index look-ups over a session held in memory.
#include "forms/act_tcp.h"
#include "forms/actions.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <random>
#include <sstream>

#include "platform/codepage.h"

using namespace platform::literals;
using namespace forms;

namespace {

using Lines = std::vector<std::string>;

std::unique_ptr<script_program> compile(const std::string& source,
                                        const std::vector<std::string>& names = {}) {
  std::istringstream in(source);
  Lines errors;
  auto p = compile_script(in, names, "t.scr", [&](const std::string& m) { errors.push_back(m); });
  EXPECT_NE(p, nullptr) << source << "\n" << (errors.empty() ? "" : errors[0] + "\n" + errors[1]);
  return p;
}

struct Outcome {
  Lines printed, messages;
};

Outcome execute(session::my_record& record, const std::string& source,
            const Lines& parameters = {}, const std::string& rekord = "R1",
            const std::string& header = "H") {
  auto program = compile(source);
  Outcome r;
  r.printed = EXECUTE(&record, program.get(), rekord, header, parameters,
                      [&](const std::string& m) { r.messages.push_back(m); }, {}, nullptr);
  return r;
}

// name=value pairs of the record's fields, in their order.
Lines fieldsOf(const session::my_record& record) {
  Lines out;
  for (const auto& f : record.fields) out.push_back(f->name + "=" + f->value);
  return out;
}

}  // namespace

TEST(ACTInterpreter, GroupWalksOccurrencesAndWritesPastTheLastOne) {
  session::my_record record;
  record.AddField("A.3", "trzy");
  record.AddField("A.5", "pięć"_cp);
  record.AddField("B.1", "inne");
  Outcome r = execute(record,
                  "BEGIN GRUPA('A') PRINT(POZYCJA + '=' + POLE) SKIP PRINT(POZYCJA + '=' + POLE)\n"
                  "SKIP PRINT(POZYCJA) IF OK PRINT('ok') ELSE PRINT('N') ENDIF\n"
                  "POLE = 'x  ' PRINT(POZYCJA) BACK PRINT('[' + POZYCJA + ']') END");
  EXPECT_EQ(r.printed, (Lines{".3=trzy", ".5=pięć"_cp, ".9999", "N", ".6", "[]"}));
  EXPECT_TRUE(r.messages.empty());
  EXPECT_EQ(fieldsOf(record), (Lines{"A.3=trzy", "A.5=pięć"_cp, "B.1=inne", "A.6=x"}));
}

TEST(ACTInterpreter, NestedGroupsFollowTheOccurrencesOfTheirParent) {
  session::my_record record;
  record.AddField("A.1", "a1");
  record.AddField("AB.1.2", "b12");
  record.AddField("AB.1.1", "b11");
  record.AddField("AB.2.4", "b24");
  record.AddField("ABC.2.4.1", "c");  // a deeper level keeps AB.2.4 an occurrence of its own
  // Every occurrence of A and, inside it, of B; then a new B in a new A.
  Outcome r = execute(record,
                  "BEGIN GRUPA('A') WHILE OK\n"
                  "  GRUPA('B') WHILE OK PRINT(POZYCJA + '=' + POLE) SKIP ENDDO BACK\n"
                  "  SKIP ENDDO\n"
                  "GRUPA('B') PRINT(POZYCJA) POLE = 'nowy' PRINT(POZYCJA)\n"
                  "BACK BACK\n"
                  "GRUPA('AB') PRINT(POZYCJA) BACK END");
  EXPECT_EQ(r.printed, (Lines{".1.1=b11", ".1.2=b12", ".2.4=b24", ".9999.9999", ".3.1", ".1.1"}));
  EXPECT_TRUE(r.messages.empty());
  EXPECT_EQ(record.GetValue("AB.3.1"), "nowy");
}

TEST(ACTInterpreter, ProtectionMarksAndWorkingVariables) {
  session::my_record record;
  record.AddField("A.1", "zamknięte"_cp, 1);
  record.AddField("A.2", "otwarte");
  Outcome r = execute(record,
                  "BEGIN GRUPA('A') PRINT(EDYTOWALNE) SKIP PRINT(EDYTOWALNE)\n"
                  "EDYTOWALNE = 'T' SKIP EDYTOWALNE = 'T' PRINT(POZYCJA) BACK\n"
                  "POZYCJA = 'X#licznik' POLE = 'roboczy' PRINT(POLE) END");
  EXPECT_EQ(r.printed, (Lines{"N", "", ".3", "roboczy"}));
  EXPECT_EQ(record.GetFlag("A.2"), 1);
  EXPECT_EQ(record.GetFlag("A.3"), 1);  // marking past the last occurrence makes a new one
  EXPECT_EQ(record.GetValue("X#licznik"), "roboczy");
  EXPECT_FALSE(record.Modified());  // a working variable is not a change of the record
}

TEST(ACTInterpreter, BackWithoutGroupIsReportedOnceAndTheSavedStateStays) {
  session::my_record record;
  record.AddField("A.2", "x");
  Outcome r = execute(record,
                  "BEGIN POZYCJA = '.7' GRUPA('A') PRINT(POZYCJA) BACK BACK PRINT(POZYCJA) END");
  EXPECT_EQ(r.printed, (Lines{".7.9999", ".7"}));
  EXPECT_EQ(r.messages, Lines{"ACT: błąd skryptu: za dużo BACK"_cp});

  r = execute(record, "BEGIN GRUPA('A') PRINT(POLE) END");
  EXPECT_EQ(r.printed, Lines{"x"});
  EXPECT_EQ(r.messages, Lines{"ACT_TCP: za mało BACK"_cp});
}

TEST(EXECUTE, SetsHeaderRekordAndParametersAndLeavesTheRest) {
  session::my_record record;
  auto program = compile("BEGIN PRINT(HEADER) PRINT(REKORD) PRINT(TAG) PRINT(IND) PRINT(LP) END",
                         {"tag", "ind"});
  Lines messages;
  Lines printed = EXECUTE(&record, program.get(), "A12", "nagłówek"_cp, {"245", "1"},
                          [&](const std::string& m) { messages.push_back(m); }, {}, nullptr);
  EXPECT_EQ(printed, (Lines{"nagłówek"_cp, "A12", "245", "1", "*** brak wartości ***"_cp}));
  EXPECT_TRUE(messages.empty());

  // Without a record the script reads an empty one; without a program nothing is printed.
  EXPECT_EQ(EXECUTE(nullptr, program.get(), "", "", {}, {}, {}, nullptr).size(), 5u);
  EXPECT_TRUE(EXECUTE(&record, nullptr, "", "", {}, {}, {}, nullptr).empty());

  // More parameters than variables from 4 on.
  messages.clear();
  EXPECT_TRUE(EXECUTE(&record, program.get(), "", "", Lines(198, "x"),
                      [&](const std::string& m) { messages.push_back(m); }, {}, nullptr)
                  .empty());
  EXPECT_EQ(messages, Lines{"ACT_TCP.EXECUTE: zbyt wiele parametrów skryptu"_cp});
}

TEST(EXECUTE, OperationsThisHostDoesNotSupplyEndTheRun) {
  session::my_record record;
  for (const char* call : {"PRINT(FIRST('a', 'b'))", "PRINT(FIND('a', 'b'))",
                           "PRINT(NEXT('a', 'b', 'c'))", "OPEN('A1')"}) {
    Outcome r = execute(record, std::string("BEGIN PRINT('przed') ") + call + " PRINT('po') END");
    EXPECT_EQ(r.printed, Lines{"przed"}) << call;
    ASSERT_EQ(r.messages.size(), 1u) << call;
    EXPECT_EQ(r.messages[0].rfind("INTERPRETE: niedostępna operacja "_cp, 0), 0u) << r.messages[0];
  }
}

TEST(EXECUTE, ExternalHookAnswersAndSubfieldMarkIsCaret) {
  session::my_record record;
  auto program = compile("BEGIN PRINT(EXTERNAL('pytanie')) PRINT(SUBFIELD('^aX^bY', 'b')) END");
  Lines printed = EXECUTE(&record, program.get(), "", "", {}, {},
                          [](const std::string& c) { return "odp:" + c; }, nullptr);
  EXPECT_EQ(printed, (Lines{"odp:pytanie", "Y"}));
}

namespace {

// An index held in memory: (code, sub-type) -> entries ordered by key; a prefix selects the
// entries whose key begins with it.
class MemorySession : public script_session {
 public:
  bool zuva1 = false;
  bool stuck = false;  // Next answers the same entry again, as a broken index would
  std::map<std::pair<int, int>, std::vector<session::TZuvaRecord>> indexes;
  std::map<std::string, std::string> info;
  int requests = 0;

  void add(int code, int sub, std::vector<std::string> items) {
    session::TZuvaRecord r;
    r.code = code;
    r.items = std::move(items);
    indexes[{code, sub}].push_back(std::move(r));
  }

  bool IsZuva1() const override { return zuva1; }
  session::ZuvaRecordPtr First(int code, int sub, const std::string& prefix) override {
    return from(code, sub, prefix, "", true);
  }
  session::ZuvaRecordPtr Next(const session::TZuvaRecord& entry, int sub,
                              const std::string& prefix) override {
    if (stuck) return std::make_unique<session::TZuvaRecord>(entry);
    return from(entry.code, sub, prefix, entry.item(1), false);
  }
  session::ZuvaRecordPtr Last(int code, int sub, const std::string& prefix) override {
    ++requests;
    session::ZuvaRecordPtr last;
    for (const auto& e : indexes[{code, sub}])
      if (e.item(1).rfind(prefix, 0) == 0) last = std::make_unique<session::TZuvaRecord>(e);
    return last;
  }
  std::string RecordNumberToDisplay(const std::string& n) override { return "#" + n; }
  std::string DisplayToRecordNumber(const std::string& d) override { return d + "*"; }
  std::string ServerInfo(const std::string& name) override {
    auto it = info.find(name);
    return it == info.end() ? std::string() : it->second;
  }

 private:
  session::ZuvaRecordPtr from(int code, int sub, const std::string& prefix,
                              const std::string& after, bool first) {
    ++requests;
    for (const auto& e : indexes[{code, sub}])
      if (e.item(1).rfind(prefix, 0) == 0 && (first || e.item(1) > after))
        return std::make_unique<session::TZuvaRecord>(e);
    return nullptr;
  }
};

Lines runWith(script_session* s, const std::string& source, Lines* messages = nullptr) {
  session::my_record record;
  auto program = compile(source);
  return EXECUTE(&record, program.get(), "", "", {},
                 [&](const std::string& m) { if (messages) messages->push_back(m); }, {}, s);
}

}  // namespace

TEST(EXECUTE, SelectWalksFromThePrefixAndStopsPastTheFixedPart) {
  MemorySession s;
  // key, kind, number, -, -, heading
  s.add(21, 5, {"A0", "A", "9", "", "", "Ćma"_cp});  // between C and D in the catalogue's order
  s.add(21, 5, {"Aa", "A", "1", "", "", "Lalka"});
  s.add(21, 5, {"Ab", "B", "2", "", "", "Lem, Stanisław"_cp});
  s.add(21, 5, {"Ac", "A", "3", "", "", "lem, s."});
  s.add(21, 5, {"Ad", "A", "3", "", "", "Lem"});  // the same record again: listed once
  s.add(21, 5, {"Ae", "A", "4", "", "", "Leśmian"_cp});
  s.add(21, 5, {"Af", "A", "5", "", "", "Lem, zbyt daleko"});  // past the stop, never read
  s.add(21, 5, {"Ta", "A", "6", "", "", "Lem"});  // another prefix
  EXPECT_EQ(runWith(&s, "BEGIN PRINT(SELECT('', 'A', 'Lem*')) END"),
            Lines{"#B2|#A3|"});
  EXPECT_EQ(runWith(&s, "BEGIN PRINT(SELECT('', 'A', 'Le*')) END"), Lines{"#B2|#A3|#A4|#A5|"});
  EXPECT_EQ(runWith(&s, "BEGIN PRINT(SELECT('A', 'A', 'Lem*')) END"), Lines{"#A3|"});
  EXPECT_EQ(runWith(&s, "BEGIN PRINT(SELECT('AB', 'A', '*e*')) END"),
            Lines{"#B2|#A3|#A4|#A5|"});  // an empty fixed part walks to the end
  EXPECT_EQ(runWith(&s, "BEGIN PRINT(SELECT('', 'X', 'L*')) END"), Lines{""});
}

TEST(EXECUTE, LastReferencesAndCfgThroughTheSession) {
  MemorySession s;
  s.add(22, 2, {"INW2023/0007", "", "", "0007"});
  s.add(22, 2, {"INW2024/0001", "", "", "0001"});
  s.add(22, 2, {"INW2024/0042", "", "", "0042"});
  s.add(21, 3, {"RA1*\x01" "B1", "B", "1"});
  s.add(21, 3, {"RA1*\x01" "B3", "B", "3"});
  s.add(21, 3, {"RA2*\x01" "B4", "B", "4"});
  s.info["zamawianie"] = "T";
  EXPECT_EQ(runWith(&s, "BEGIN PRINT(LAST('INW', '2024/')) PRINT(LAST('INW', '2025/'))\n"
                        "PRINT(REFERENCES('A1')) PRINT(REFERENCES('A9'))\n"
                        "PRINT(CFG('zamawianie')) PRINT(CFG('brak')) END"),
            (Lines{"0042", "", "#B1|#B3|", "", "T", ""}));

  // A database of the first kind answers no look-up; CFG still reads the server's values.
  s.zuva1 = true;
  s.requests = 0;
  EXPECT_EQ(runWith(&s, "BEGIN PRINT(LAST('INW', '')) PRINT(SELECT('', 'A', '*'))\n"
                        "PRINT(REFERENCES('A1')) PRINT(CFG('zamawianie')) END"),
            (Lines{"", "", "", "T"}));
  EXPECT_EQ(s.requests, 0);

  // Without a session every look-up and CFG give the empty text.
  EXPECT_EQ(runWith(nullptr, "BEGIN PRINT(LAST('a', 'b') + SELECT('', 'A', '*') +\n"
                             "REFERENCES('A1') + CFG('wersja') + '.') END"),
            Lines{"."});
}

TEST(EXECUTE, AnIndexThatDoesNotMoveOnEndsTheWalk) {
  MemorySession s;
  s.stuck = true;
  s.add(21, 5, {"Aa", "A", "1", "", "", "x"});
  s.add(21, 3, {"RA1*", "B", "1"});
  Lines messages;
  EXPECT_EQ(runWith(&s, "BEGIN PRINT(SELECT('', 'A', '*')) PRINT(REFERENCES('A1')) END", &messages),
            (Lines{"#A1|", "#B1|"}));
  EXPECT_TRUE(messages.empty());
}

TEST(EXECUTE, OnlyTheSessionTheHostGivesIsAsked) {
  MemorySession s;
  s.info["wersja"] = "2010.01.01";
  session::my_record record;
  // Every action of a run asks the host's session; a run without one gives the empty text.
  std::istringstream in("[CHANGE *]\nBEGIN PRINT(CFG('wersja')) END\n[CHANGE 2*]\nBEGIN PRINT(CFG('wersja') + '.') END\n");
  const action_list actions = load_actions(in, "a.act", {});
  EXPECT_EQ(run_actions(actions, "", &record, {}, {}, EV_CHANGE, "245", &s),
            (Lines{"2010.01.01", "2010.01.01."}));
  EXPECT_EQ(run_actions(actions, "", &record, {}, {}, EV_CHANGE, "245", nullptr), (Lines{"", "."}));
  auto program = compile("BEGIN PRINT(CFG('wersja')) END");
  EXPECT_EQ(EXECUTE(&record, program.get(), "", "", {}, {}, {}, nullptr), Lines{""});
  ACTInterpreter unhosted;  // made without a session: none
  EXPECT_EQ(unhosted.INTERPRETE(*program, {}), Lines{""});
}

TEST(ACTInterpreter, RunawayGroupsAndLongPositionsEndCleanly) {
  session::my_record record;
  record.AddField("A.1", "x");
  // GRUPA in a loop without BACK: the run ends at the deepest path allowed.
  Outcome r = execute(record, "BEGIN WHILE '' = '' GRUPA('A') ENDDO END");
  ASSERT_EQ(r.messages.size(), 2u);
  EXPECT_EQ(r.messages[0], "INTERPRETE: zbyt głębokie zagnieżdżenie grup"_cp);
  EXPECT_EQ(r.messages[1], "ACT_TCP: za mało BACK"_cp);

  // A position of 32,768 levels all past their last occurrence: one new occurrence, at once.
  // (The position is built by doubling, so building it costs nothing beside the test itself.)
  r = execute(record,
              "BEGIN P = '.9999' I = '1' WHILE GT('16', I) P = P + P I = SUCC(I) ENDDO\n"
              "POZYCJA = P POLE = 'v' PRINT(HEAD(POZYCJA, '.1.1')) END");
  EXPECT_TRUE(r.messages.empty());
  EXPECT_EQ(r.printed, Lines{".2"});  // the top level gets a new occurrence after A.1
}

TEST(EXECUTE, EveryRunStartsWithFreshVariables) {
  // Hosts are kept between runs; what one run leaves in its variables, group stack or position
  // never reaches the next, nor a run started from inside it by an external command.
  session::my_record record;
  record.AddField("A.1", "a");
  auto first = compile("BEGIN X = 'ustawione' LP = 'lp' GRUPA('A') PRINT(X) END");
  auto second = compile("BEGIN PRINT(X) PRINT(LP) PRINT(HEADER) PRINT('[' + POZYCJA + ']') END");
  Lines messages;
  auto hook = [&](const std::string& m) { messages.push_back(m); };
  EXPECT_EQ(EXECUTE(&record, first.get(), "", "", {}, hook, {}, nullptr), Lines{"ustawione"});
  EXPECT_EQ(messages, Lines{"ACT_TCP: za mało BACK"_cp});
  messages.clear();
  const std::string none = "*** brak wartości ***"_cp;
  EXPECT_EQ(EXECUTE(&record, second.get(), "", "H2", {}, hook, {}, nullptr),
            (Lines{none, none, "H2", "[]"}));

  auto outer = compile("BEGIN X = 'zewnętrzny' Y = EXTERNAL('') PRINT(X + ' ' + Y) END"_cp);
  auto inner = compile("BEGIN PRINT(X) X = 'wewnętrzny' END"_cp);
  ScriptExternalHook runInner = [&](const std::string&) {
    return EXECUTE(&record, inner.get(), "", "", {}, hook, {}, nullptr).at(0);
  };
  EXPECT_EQ(EXECUTE(&record, outer.get(), "", "", {}, hook, runInner, nullptr),
            Lines{"zewnętrzny "_cp + none});
  EXPECT_EQ(EXECUTE(&record, second.get(), "", "", {}, hook, {}, nullptr).at(0), none);
  EXPECT_TRUE(messages.empty()) << messages.front();
}

namespace {

// The cursor rule written out plainly, to hold the host's index against: the occurrence numbers
// at the level after lead of every field whose name begins with the path.
std::vector<std::optional<long long>> occurrenceNumbers(const std::string& text) {
  std::vector<std::optional<long long>> out;
  std::size_t dot = text.find('.');
  std::vector<std::string> parts;
  if (dot == std::string::npos) {
    if (!text.empty()) parts.push_back(text);
  } else {
    std::stringstream rest(text.substr(dot + 1) + ".");
    for (std::string p; std::getline(rest, p, '.');) parts.push_back(p);
    if (text.back() == '.') parts.push_back("");
  }
  for (const std::string& p : parts) {
    bool digits = !p.empty() && p.size() <= 18 && p.find_first_not_of("0123456789") == std::string::npos;
    out.push_back(digits ? std::optional<long long>(std::stoll(p)) : std::nullopt);
  }
  return out;
}

std::optional<long long> plainLevel(const session::my_record& r, const std::string& path,
                                    const std::string& lead, long long after) {
  const auto l = occurrenceNumbers(lead);
  std::optional<long long> best;
  for (const auto& f : r.fields) {
    if (f->name.compare(0, path.size(), path) != 0 || f->name.find('.') == std::string::npos) continue;
    const auto n = occurrenceNumbers(f->name);
    if (n.size() <= l.size()) continue;
    bool same = true;
    for (std::size_t i = 0; i < l.size(); ++i) same = same && l[i] && n[i] && *l[i] == *n[i];
    if (same && n[l.size()] && *n[l.size()] > after && (!best || *n[l.size()] < *best)) best = n[l.size()];
  }
  return best;
}

// GRUPA('A'), and inside each of its occurrences GRUPA('B'), walked to the end.
Lines plainWalk(const session::my_record& r) {
  Lines out;
  auto line = [&](const std::string& path, const std::string& pos) {
    const session::my_field* f = r.FindField(path + pos);
    out.push_back(path + pos + "=" + (f ? f->value : ""));
  };
  auto text = [](std::optional<long long> n) { return n ? std::to_string(*n) : std::string("9999"); };
  for (auto a = plainLevel(r, "A", "", 0); a; a = plainLevel(r, "A", "", *a)) {
    const std::string pa = "." + std::to_string(*a);
    line("A", pa);
    for (auto b = plainLevel(r, "AB", pa, 0); b; b = plainLevel(r, "AB", pa, *b)) line("AB", pa + "." + std::to_string(*b));
    line("AB", pa + "." + text(std::nullopt));  // the inner walk ends past its last occurrence
  }
  return out;
}

}  // namespace

TEST(ACTInterpreter, CursorMovesAgreeWithThePlainRuleOnRandomRecords) {
  // Names under A, AB, AC and B with one to three levels, numbers from 0 to 6, some repeated, some
  // written with a leading zero or not numbers at all.
  auto program = compile(
      "BEGIN GRUPA('A') WHILE OK PRINT('A' + POZYCJA + '=' + POLE) GRUPA('B')\n"
      "WHILE OK PRINT('AB' + POZYCJA + '=' + POLE) SKIP ENDDO PRINT('AB' + POZYCJA + '=' + POLE)\n"
      "BACK SKIP ENDDO BACK END");
  std::mt19937 random(30);
  const std::vector<std::string> paths = {"A", "AB", "AC", "B", "AB"};
  for (int round = 0; round < 300; ++round) {
    session::my_record record;
    const int fields = 1 + int(random() % 40);
    for (int i = 0; i < fields; ++i) {
      std::string name = paths[random() % paths.size()];
      const int levels = 1 + int(random() % 3);
      for (int l = 0; l < levels; ++l) {
        const unsigned kind = random() % 20;
        name += kind == 0 ? ".x" : kind == 1 ? ".01" : "." + std::to_string(random() % 7);
      }
      record.AddField(name, "v" + std::to_string(i));
    }
    Lines messages;
    const Lines got = EXECUTE(&record, program.get(), "", "", {},
                              [&](const std::string& m) { messages.push_back(m); }, {}, nullptr);
    ASSERT_EQ(got, plainWalk(record)) << "round " << round << ": " << ::testing::PrintToString(fieldsOf(record));
    ASSERT_TRUE(messages.empty()) << messages.front();
  }
}

TEST(ACTInterpreter, FieldsAddedDuringTheRunAreWalked) {
  // By the script past the last occurrence and by an external command in the middle of a walk.
  session::my_record record;
  record.AddField("A.1", "1");
  record.AddField("A.4", "4");
  ScriptExternalHook add = [&](const std::string& name) {
    record.AddField(name, "z zewnątrz"_cp);
    return std::string();
  };
  auto program = compile(
      "BEGIN GRUPA('A') X = EXTERNAL('A.3') SKIP PRINT(POZYCJA + '=' + POLE) SKIP SKIP POLE = 'nowe'\n"
      "PRINT(POZYCJA) BACK GRUPA('A') WHILE OK PRINT(POZYCJA + '=' + POLE) SKIP ENDDO BACK END");
  EXPECT_EQ(EXECUTE(&record, program.get(), "", "", {}, {}, add, nullptr),
            (Lines{".3=z zewnątrz"_cp, ".5", ".1=1", ".3=z zewnątrz"_cp, ".4=4", ".5=nowe"}));
}

TEST(ACTInterpreter, WalkingManyOccurrencesStaysLinear) {
  // 9,000 occurrences (added in reverse order; 9999 would end the walk) with a sub-field each,
  // walked and then extended by 900 more: a host that went through the whole record at every
  // step would take minutes here.
  session::my_record record;
  const int k = 9000;
  for (int i = k; i >= 1; --i) {
    record.AddField("A." + std::to_string(i), std::to_string(i));
    record.AddField("AB." + std::to_string(i) + ".1", "b");
  }
  auto program = compile(
      "BEGIN N = '0' S = '0' GRUPA('A')\n"
      "WHILE OK N = SUCC(N) S = ADD(S, POLE) GRUPA('B') IF POLE # 'b' PRINT('bez b ' + POZYCJA) ENDIF BACK SKIP ENDDO\n"
      "I = '0' WHILE GT('900', I) POLE = I SKIP I = SUCC(I) ENDDO\n"
      "PRINT(N + ' ' + S + ' ' + POZYCJA) BACK END");
  Lines messages;
  const Lines got = EXECUTE(&record, program.get(), "", "", {},
                            [&](const std::string& m) { messages.push_back(m); }, {}, nullptr);
  EXPECT_TRUE(messages.empty()) << messages.front();
  EXPECT_EQ(got, Lines{"9000 40504500 .9999"});
  EXPECT_EQ(record.fields.size(), std::size_t(2 * k + 900));
  EXPECT_EQ(record.GetValue("A.9900"), "899");
}
