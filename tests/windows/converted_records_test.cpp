// Records taken over as a chain before the server holds them: the import caption never repeats
// one in use, and the tab refresh points a child at its parent's real identifier only when the
// parent was saved from its import caption.
#include "windows/application.h"
#include "windows/editor/converted_records.h"

#include <QComboBox>
#include <QTabWidget>
#include <gtest/gtest.h>

#include "editing_session.h"
#include "windows/editor/record_editor.h"
#include "windows/tabs/tab_layer.h"

using namespace windows;
using platform::literals::operator""_cp;
using session::my_record;

namespace {

TEST(ImportCaption, StepsPastCaptionsInUse) {
  struct Row {
    int tabs;
    std::vector<std::string> inUse;
    std::string caption;
  };
  const std::vector<Row> rows = {
      {0, {}, "ZUVA #1"},
      {2, {"ZUVA #1", "", "ZUVA #2", "ZUVA #1"}, "ZUVA #3"},
      // Parent and child came in as #1 and #2; the parent was saved, so one tab is left: the
      // child, its caption #2 and its DOK_IDO the parent's new identifier.
      {1, {"ZUVA #2", "A123"}, "ZUVA #3"},
      // A child whose parent tab was closed unsaved still names #2; #3 and #4 are open tabs.
      {2, {"ZUVA #3", "ZUVA #2", "ZUVA #4", ""}, "ZUVA #5"},
      {1, {"A7", "ZUVA #1", "zuva #2", "ZUVA #02"}, "ZUVA #2"},
  };
  for (const Row& r : rows) EXPECT_EQ(import_caption(r.tabs, r.inUse), r.caption) << r.tabs;
}

class ChainedImports : public zuva_test::EditingSession {
 protected:
  explicit ChainedImports(std::vector<std::string> serverArgs = {}) : EditingSession(std::move(serverArgs)) {}
  void SetUp() override {
    EditingSession::SetUp();
    parts.pages = &pages;
    parts.identifierBox = &box;
    tabs = std::make_unique<Zakladki>(parts, app);
    // The main window's record-change callback: the tab refresh.
    App()->OknoEdycji().load_forms(*app.CurrentCatalogue(), workFolder, [this](const std::string& o, const std::string& n) {
      changes.emplace_back(o, n);
      tabs->OdswiezZakladki(o, n);
    });
  }
  void TearDown() override {
    EditingSession::TearDown();
    tabs.reset();
  }
  TOknoEdycji& window() { return App()->OknoEdycji(); }
  // Each open tab's caption and DOK_IDO.
  std::vector<std::string> parents() {
    std::vector<std::string> out;
    for (int i = 0; i < window().count(); ++i)
      out.push_back(window().sheet(i)->openingKey() + "=" + window().sheet(i)->record().GetValue("DOK_IDO"));
    return out;
  }
  void activate(const std::string& openingKey) {
    for (int i = 0; i < window().count(); ++i)
      if (window().sheet(i)->openingKey() == openingKey) window().pages()->setCurrentIndex(i);
  }
  static std::unique_ptr<my_record> book(const std::string& title, const std::string& parent) {
    auto r = std::make_unique<my_record>();
    r->AddField("TYTUL", title);
    r->AddField("ROK", "2021");
    if (!parent.empty()) r->AddField("DOK_IDO", parent);
    return r;
  }

  // A chain of a series and its book taken into the editor on a connection that breaks (or is
  // broken) meanwhile: nothing opens, one error box says the connection's text, and the session's
  // error routine does not say it a second time.
  void takeSeriesAndBook() {
    retrieval::RecordList chain;
    chain.push_back(book("Seria", ""));
    chain.push_back(book("Tom", ""));
    boxes.clear();
    connectionErrors.clear();
    PrzeniesDoEdytora(App()->OknoEdycji(), chain, "");
    EXPECT_TRUE(chain.empty());
    EXPECT_EQ(window().count(), 0);
    ASSERT_EQ(boxes.size(), 1u) << ::testing::PrintToString(boxes);
    EXPECT_EQ(boxes[0].kind, session::MessageKind::Error);
    EXPECT_EQ(boxes[0].text.rfind("Katalog lokalny, sprawdzanie rekordu:\n", 0), 0u) << boxes[0].text;
    EXPECT_NE(boxes[0].text.find("zerwane po"), std::string::npos) << boxes[0].text;
    EXPECT_EQ(connectionErrors, std::vector<std::string>{});
  }

  QTabWidget pages;
  QComboBox box;
  MainWindowParts parts;
  std::unique_ptr<Zakladki> tabs;
};

TEST_F(ChainedImports, OnlyASavedImportCaptionIsReplaced) {
  App()->OknoEdycji().import_record("ZUVA #1", "A", *book("Rodzic z importu", ""));
  App()->OknoEdycji().import_record("ZUVA #2", "A", *book("Dziecko z importu", "ZUVA #1"));
  App()->OknoEdycji().import_record("ZUVA #3", "A", *book("Bez rodzica", ""));
  App()->OknoEdycji().import_record("ZUVA #4", "A", *book("Dziecko usuwanego", "B1"));
  ASSERT_EQ(window().count(), 4);
  const std::vector<std::string> before = {"ZUVA #1=", "ZUVA #2=ZUVA #1", "ZUVA #3=", "ZUVA #4=B1"};
  ASSERT_EQ(parents(), before);
  EXPECT_EQ(App()->OknoEdycji().import_caption(), "ZUVA #5");

  // Saving a new record: the refresh comes with the empty opening key.
  const auto fresh = book("Zupełnie nowa książka"_cp, "");
  App()->OknoEdycji().new_record_of_form("A", fresh.get());
  ASSERT_EQ(window().count(), 5);
  window().save_record();
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(changes.back().first, "");
  EXPECT_EQ(parents(), before);

  // Deleting a record: the refresh comes with the empty new identifier.
  App()->OknoEdycji().open_record_of_form("B", "B1");
  ASSERT_EQ(window().count(), 5);
  window().delete_record();
  ASSERT_EQ(changes.size(), 2u);
  EXPECT_EQ(changes.back(), (std::pair<std::string, std::string>{"B1", ""}));
  EXPECT_EQ(parents(), before);

  // Saving the parent from its import caption: its child alone gets the new identifier.
  activate("ZUVA #1");
  window().save_record();
  ASSERT_EQ(changes.size(), 3u);
  EXPECT_EQ(changes.back().first, "ZUVA #1");
  const std::string id = changes.back().second;
  EXPECT_EQ(id.substr(0, 1), "A");
  EXPECT_EQ(parents(), (std::vector<std::string>{"ZUVA #2=" + id, "ZUVA #3=", "ZUVA #4=B1"}));
  // Three tabs are open, but #4 is one of them.
  EXPECT_EQ(App()->OknoEdycji().import_caption(), "ZUVA #5");
}

TEST_F(ChainedImports, ADuplicateCheckThatCannotBeMadeStopsTheChain) {
  // Answered, the check finds nothing for a new book.
  std::string error;
  EXPECT_EQ(ZnajdzPrzeniesiony(App()->OknoEdycji(), *book("Nowa", ""), error), "");
  EXPECT_EQ(error, "");

  server.stop();
  // Unchecked, a record might be one the catalogue holds: none opens, and the one box says why.
  ASSERT_NO_FATAL_FAILURE(takeSeriesAndBook());
  EXPECT_EQ(ZnajdzPrzeniesiony(App()->OknoEdycji(), *book("Nowa", ""), error), "");
  EXPECT_EQ("Katalog lokalny, sprawdzanie rekordu:\n" + error, boxes[0].text);
  EXPECT_EQ(connectionErrors, std::vector<std::string>{});
}

// A classic catalogue whose connection breaks in the reply to the sixth editing request of the
// session (after F, A, F, A at login): the second duplicate check of a chain.
class ChainedImportsCut : public ChainedImports {
 protected:
  ChainedImportsCut() : ChainedImports({"--kind", "ZUVA1", "--close-mid-reply", "200#6"}) {}
};

TEST_F(ChainedImportsCut, ALaterLinkThatCannotBeCheckedOpensNotEvenTheLinksBeforeIt) {
  // The first record was checked and found new, yet it does not open alone: no half chain.
  ASSERT_NO_FATAL_FAILURE(takeSeriesAndBook());
}

}  // namespace
