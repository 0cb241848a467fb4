// The chain walker over a fake catalogue and editor: every link is checked, each naming its
// parent, before anything opens; a check that cannot be made or a missing form opens nothing and
// is said once.
#include "catalogue/chain_walker.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "session/my_record.h"

using namespace windows;
using session::my_record;

namespace {

// Names a record the catalogue lacks by "#" + a running number; logs every call in order.
class FakeSteps : public ChainSteps {
 public:
  std::map<std::string, std::string> held;  // title -> identifier on the catalogue
  std::map<std::string, std::string> open;  // title -> the tab an earlier chain opened for it
  std::string brokenAt;                     // the title whose check cannot be made
  bool form = true;
  std::vector<std::string> log;
  int named = 0;  // the records named so far by what they open as

  // Logs each check with the parent the record carries at that moment, which lets the rows show
  // what ParentForNext handed on from the link before.
  std::string Held(my_record& record, std::string& error) override {
    const std::string title = record.GetValue("TYTUL");
    log.push_back("check " + title + " parent=" + record.GetValue(kParentField));
    // Setting brokenAt to a title makes that title's check fail with an error text and an empty
    // identifier.
    if (title == brokenAt) {
      error = "GETINTEGER: zerwane połączenie";
      return {};
    }
    const auto it = held.find(title);
    // A title missing from held means the catalogue lacks the record.
    return it == held.end() ? std::string() : it->second;
  }
  std::string OpenTab(const my_record& record) override {
    const auto it = open.find(record.GetValue("TYTUL"));
    return it == open.end() ? std::string() : it->second;
  }
  std::string ParentForNext(const my_record&, const std::string& h, const std::string& tab, bool opens) override {
    // This is the parent handed to the next link. A record that opens gets a fresh "#n", so the
    // first one opened gets "#1". Otherwise the catalogue identifier is used, or the tab when
    // there is no identifier.
    return opens ? "#" + std::to_string(++named) : h.empty() ? tab : h;
  }
  // Logged so that the rows show whether the walker asked about a form, and that it did so only
  // after every check.
  bool CanImport() override {
    log.push_back(form ? "form" : "no form");
    return form;
  }
  void Take(std::size_t, my_record& record, const std::string& h, const std::string& tab, bool opens) override {
    // Logs "open", "held" or "tab <id>" before the title, depending on whether the record opens
    // and whether a tab was found for it.
    log.push_back((opens ? "open " : tab.empty() ? "held " : "tab " + tab + " ") + record.GetValue("TYTUL") +
                  " parent=" + record.GetValue(kParentField));
  }
  // Logged separately, so the reused-tab row shows the tab taking its parent before the tab's
  // record is taken.
  void SetTabParent(const std::string& tab, const std::string& parent) override {
    log.push_back("tab " + tab + " takes parent=" + parent);
  }
  // Errors go into the same log, so a row can prove that exactly one message was given and that
  // nothing followed it.
  void Error(const std::string& text) override { log.push_back("E:" + text); }
};

// Every record after the first gets an empty parent field, which the walker fills from
// ParentForNext before that record's check.
retrieval::RecordList chainOf(const std::vector<std::string>& titles) {
  retrieval::RecordList list;
  for (const std::string& t : titles) {
    auto r = std::make_unique<my_record>();
    r->AddField("TYTUL", t);
    // The converter's own parent of the first record is kept.
    r->AddField(kParentField, list.empty() ? "Z1" : "");
    list.push_back(std::move(r));
  }
  return list;
}

TEST(ChainWalker, ChecksEveryLinkBeforeAnythingOpensAndOpensNothingWhenOneFails) {
  struct Row {
    const char* name;
    std::vector<std::string> titles;
    std::map<std::string, std::string> held;
    std::map<std::string, std::string> open;
    std::string brokenAt;
    bool form;
    std::vector<std::string> log;
    bool taken;
    int opens;
  };
  // Each row names its case and gives the expected log, whether the chain was taken, and the open
  // count. In the no-form row the count is still 2 although nothing is taken, while the rows
  // broken by a failed check end at 0.
  const std::vector<Row> rows = {
      {"the whole chain good, none held",
       {"Seria", "Tom", "Rozdział"}, {}, {}, "", true,
       {"check Seria parent=Z1", "check Tom parent=#1", "check Rozdział parent=#2", "form",
        "open Seria parent=Z1", "open Tom parent=#1", "open Rozdział parent=#2"},
       true, 3},
      {"a held record is the next one's parent and opens not",
       {"Seria", "Tom"}, {{"Seria", "     12"}}, {}, "", true,
       {"check Seria parent=Z1", "check Tom parent=     12", "form", "held Seria parent=Z1", "open Tom parent=     12"},
       true, 1},
      {"a middle link that cannot be checked: nothing opens, one message",
       {"Seria", "Tom", "Rozdział"}, {}, {}, "Tom", true,
       {"check Seria parent=Z1", "check Tom parent=#1", "E:GETINTEGER: zerwane połączenie"}, false, 0},
      {"the last link that cannot be checked: the ones before it open neither",
       {"Seria", "Tom"}, {{"Seria", "     12"}}, {}, "Tom", true,
       {"check Seria parent=Z1", "check Tom parent=     12", "E:GETINTEGER: zerwane połączenie"}, false, 0},
      {"no form to open with: nothing opens, the form check said why",
       {"Seria", "Tom"}, {}, {}, "", false,
       {"check Seria parent=Z1", "check Tom parent=#1", "no form"}, false, 2},
      {"every record held: no form is needed",
       {"Seria", "Tom"}, {{"Seria", "     12"}, {"Tom", "     13"}}, {}, "", false,
       {"check Seria parent=Z1", "check Tom parent=     12", "held Seria parent=Z1", "held Tom parent=     12"}, true, 0},
      {"an earlier chain's open tab stands for its record and is the next one's parent",
       {"Seria", "Tom"}, {}, {{"Seria", "#S"}}, "", true,
       {"check Seria parent=Z1", "check Tom parent=#S", "form", "tab #S Seria parent=Z1",
        "open Tom parent=#S"},
       true, 1},
      {"a reused tab takes the parent the walk found on the catalogue",
       {"Seria", "Tom"}, {{"Seria", "     12"}}, {{"Tom", "#T"}}, "", true,
       {"check Seria parent=Z1", "check Tom parent=     12", "held Seria parent=Z1", "tab #T takes parent=     12",
        "tab #T Tom parent=     12"},
       true, 0},
      {"no records: nothing asked", {}, {}, {}, "", true, {}, false, 0},
  };
  // Each row runs on a fresh FakeSteps and a fresh record list, so the "#n" counter starts again
  // at 1 in every row.
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    FakeSteps steps;
    steps.held = r.held;
    steps.open = r.open;
    steps.brokenAt = r.brokenAt;
    steps.form = r.form;
    retrieval::RecordList records = chainOf(r.titles);
    const ChainWalk walk = WalkChain(steps, records);
    // The walk empties the list whatever the outcome, including the failed rows and the row with
    // no records.
    EXPECT_TRUE(records.empty());
    EXPECT_EQ(steps.log, r.log);
    EXPECT_EQ(walk.taken, r.taken);
    EXPECT_EQ(walk.opens, r.opens);
    // Only a taken walk is checked for one held entry and one tab entry per title.
    if (r.taken) {
      EXPECT_EQ(walk.held.size(), r.titles.size());
      EXPECT_EQ(walk.tabs.size(), r.titles.size());
    }
  }
}

}  // namespace
