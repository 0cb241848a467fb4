// Action files: headers, captures, the actions each event runs, and the messages of faulty files.
#include "forms/actions.h"

#include <gtest/gtest.h>

#include <sstream>

#include "common/test_support.h"
#include "platform/codepage.h"

using namespace platform::literals;
using namespace forms;

namespace {

using Lines = std::vector<std::string>;

struct Loaded {
  action_list actions;
  Lines messages;
};

Loaded loadText(const std::string& text, const std::string& name = "akcje.act") {
  Loaded l;
  std::istringstream in(text);
  l.actions = load_actions(in, name, [&](const std::string& m) { l.messages.push_back(m); });
  return l;
}

}  // namespace

TEST(MatchPattern, ShortestRunsAndCaptures) {
  struct Row {
    const char* name;
    const char* pattern;
    std::optional<Lines> captures;
  };
  const Row rows[] = {
      {"AxyB", "A&B", Lines{"xy"}},
      {"AB", "A&B", Lines{""}},
      {"AxyBz", "A&B", std::nullopt},
      {"245.1", "245*", Lines{}},
      {"2450", "245?", Lines{}},
      {"245", "245?", std::nullopt},
      {"100.2.1", "&.&", Lines{"100", "2.1"}},  // the first capture takes the shortest run
      {"a.b", "A.B", std::nullopt},             // case counts
      {"", "&", Lines{""}},
      {"", "", Lines{}},
      {"x", "", std::nullopt},
      {"AB.1.2", "A&.*.&", Lines{"B", "2"}},
      {"aXbXc", "&X&", Lines{"a", "bXc"}},
      {"abab", "&ab", Lines{"ab"}},            // the tail holds the end
      {"ab", "ab*b", std::nullopt},            // start and end may not overlap
      {"a1b22c", "a&b&c", Lines{"1", "22"}},
      {"xaybzc", "x&?b&c", Lines{"a", "z"}},
      {"x.y", "**&", Lines{"x.y"}},            // the first stars take nothing
  };
  for (const Row& r : rows) EXPECT_EQ(match_pattern(r.name, r.pattern), r.captures) << r.name << " ~ " << r.pattern;

  // Many stars against a long name that does not match end quickly.
  EXPECT_EQ(match_pattern(std::string(300, 'a'), std::string(60, '*') + "b"), std::nullopt);
  // A header pattern of 20 million characters against a long name builds no pattern x name table.
  const std::string name = std::string(99, '9') + "x";
  std::string huge(20'000'000, '*');
  EXPECT_EQ(match_pattern(name, huge + "x"), Lines{});
  huge.back() = '&';
  EXPECT_EQ(match_pattern(name, huge + "x"), Lines{std::string(99, '9')});
  EXPECT_EQ(match_pattern(name, huge + "y"), std::nullopt);
}

TEST(ActionFile, HeadersGiveEventPatternAndCaptures) {
  Loaded l = loadText(
      "[CHANGE 245*]\nBEGIN END\n"
      "[EXIT <tag>]\nBEGIN PRINT(tag) END\n"
      "[ENTER|<pole>.<nr>x]\nBEGIN END\n"
      "[SHOW]\nBEGIN END\n"
      "[INNE 100]\nBEGIN END\n");
  EXPECT_TRUE(l.messages.empty());
  ASSERT_EQ(l.actions.size(), 5u);
  struct Want {
    int event;
    const char* pattern;
    Lines names;
  };
  const Want want[] = {{EV_CHANGE, "245*", {}},
                       {EV_EXIT, "&", {"tag"}},
                       {EV_ENTER, "&.&x", {"pole", "nr"}},
                       {EV_SHOW, "", {}},
                       {EV_NONE, "[INNE 100", {}}};
  for (std::size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(l.actions[i]->event, want[i].event) << i;
    EXPECT_EQ(l.actions[i]->pattern, want[i].pattern) << i;
    EXPECT_EQ(l.actions[i]->names, want[i].names) << i;
    EXPECT_NE(l.actions[i]->program, nullptr) << i;
  }
  // The capture is the script's variable TAG, whatever the case it is written in.
  session::my_record record;
  EXPECT_EQ(run_actions(l.actions, "", &record, {}, {}, EV_EXIT, "856", nullptr), Lines{"856"});
  free_actions(l.actions);
  EXPECT_TRUE(l.actions.empty());
}

TEST(ActionFile, SeveralEventWordsInOneHeaderTheFirstFoundGivesTheEvent) {
  // Words are tried in the order ENTER, CHANGE, EXIT, HELP, SHOW; each found one cuts the line.
  Loaded l = loadText("[CHANGE [EXIT 245]\nBEGIN END\n[ENTER [SHOW 100]\nBEGIN END\n");
  ASSERT_EQ(l.actions.size(), 2u);
  EXPECT_EQ(l.actions[0]->event, EV_CHANGE);
  EXPECT_EQ(l.actions[0]->pattern, "245");
  EXPECT_EQ(l.actions[1]->event, EV_ENTER);
  EXPECT_EQ(l.actions[1]->pattern, "100");
  free_actions(l.actions);
}

TEST(ActionFile, EachEventRunsItsActionsInFileOrder) {
  Lines messages;
  action_list actions = load_action_file(zuva_test::fixture("scripts/actions.act"),
                                         [&](const std::string& m) { messages.push_back(m); });
  EXPECT_TRUE(messages.empty()) << messages[0];  // trailing blank and comment lines are no action
  ASSERT_EQ(actions.size(), 6u);

  session::my_record record;
  auto run = [&](int event, const std::string& field) {
    return run_actions(actions, "A17", &record, {}, {}, event, field, nullptr);
  };
  EXPECT_EQ(run(EV_SHOW, ""), Lines{"pokaz"});
  EXPECT_EQ(run(EV_CHANGE, "245.1"), (Lines{"zmiana 245", "proc 45.1"}));
  EXPECT_EQ(run(EV_CHANGE, "300.1"), Lines{});
  EXPECT_EQ(run(EV_EXIT, "100.1"), (Lines{"100/1", "drugie 1"}));
  EXPECT_EQ(run(EV_EXIT, "245"), Lines{});  // "&.&" needs a point
  EXPECT_EQ(run(EV_ENTER, "245.1"), Lines{});
  EXPECT_EQ(run(EV_HELP, "przycisk"), Lines{"|komenda A17"});
  EXPECT_EQ(record.GetValue("pole"), "ustawione");
  free_actions(actions);
}

TEST(ActionFile, MissingOrUnnamedFileGivesNoActionsAndNoMessage) {
  Lines messages;
  auto hook = [&](const std::string& m) { messages.push_back(m); };
  EXPECT_TRUE(load_action_file("", hook).empty());
  EXPECT_TRUE(load_action_file(zuva_test::fixture("scripts/brak.act"), hook).empty());
  EXPECT_TRUE(load_action_file(zuva_test::fixture("scripts"), hook).empty());  // a folder
  EXPECT_TRUE(messages.empty());
  // Only blank and comment lines: nothing, and no complaint about a missing BEGIN.
  Loaded l = loadText("\n{ nic }\n   \n");
  EXPECT_TRUE(l.actions.empty());
  EXPECT_TRUE(l.messages.empty());
}

TEST(ActionFile, FaultyFileNamesTheFileAndLineOfEachError) {
  const std::string name = zuva_test::fixture("scripts/faulty.act");
  Lines messages;
  action_list actions =
      load_action_file(name, [&](const std::string& m) { messages.push_back(m); });
  EXPECT_EQ(messages, (Lines{
                          "Błąd we wzorcu \"<tag\""_cp,
                          name + ": Spodziewany  ( [jest: x]",
                          "Linia 5: \"  PRINT 'x'\"",
                          name + ": Błędna instrukcja x [jest: x]"_cp,
                          "Linia 5: \"  PRINT 'x'\"",
                          name + ": Spodziewany END [jest: ]",
                          "Linia 8: \"BEGIN PRINT('b')\"",
                      }));
  ASSERT_EQ(actions.size(), 3u);
  EXPECT_NE(actions[0]->program, nullptr);
  EXPECT_EQ(actions[1]->pattern, "<tag");  // kept as parsed; it never matches a field name
  EXPECT_EQ(actions[1]->program, nullptr);
  EXPECT_EQ(actions[2]->program, nullptr);
  session::my_record record;
  EXPECT_EQ(run_actions(actions, "", &record, {}, {}, EV_ENTER, "A", nullptr), Lines{"a"});
  EXPECT_EQ(run_actions(actions, "", &record, {}, {}, EV_HELP, "B", nullptr), Lines{});
}

// A header whose pattern is a megabyte long with a "<" left open: the message quotes about 200
// characters around the "<", and the action is read on.
TEST(ActionFile, APatternLeftOpenIsQuotedInPart) {
  const std::string head(600000, 'a'), tail(400000, 'b');
  Loaded l = loadText("[ENTER " + head + "<" + tail + "]\nBEGIN PRINT('x') END\n");
  const std::string pattern = head + "<" + tail;
  EXPECT_EQ(l.messages, (Lines{"Błąd we wzorcu \""_cp + '\x85' + pattern.substr(head.size() - 100, 200) + '\x85' +
                               "\""}));
  ASSERT_EQ(l.actions.size(), 1u);
  EXPECT_NE(l.actions[0]->program, nullptr);
}

TEST(ActionFile, RunsPassHooksAndReportErrorsOfEachAction) {
  Loaded l = loadText(
      "[CHANGE <x>]\nBEGIN PRINT(EXTERNAL(X)) END\n"
      "[CHANGE <x>]\nBEGIN GRUPA('A') TRACE('slad ' + X) END\n");
  ASSERT_EQ(l.actions.size(), 2u);
  session::my_record record;
  Lines messages;
  Lines printed = run_actions(l.actions, "", &record,
                              [](const std::string& c) { return "[" + c + "]"; },
                              [&](const std::string& m) { messages.push_back(m); }, EV_CHANGE,
                              "245", nullptr);
  EXPECT_EQ(printed, Lines{"[245]"});
  EXPECT_EQ(messages, (Lines{"slad 245", "ACT_TCP: za mało BACK"_cp}));
}
