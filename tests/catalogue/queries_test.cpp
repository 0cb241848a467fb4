// Queries by text against the test catalogue server, without windows: run_query and its replies,
// what a query tells its feedback, the history of result sets with its release and the rerun of
// the last query, and the sort prefix every query window puts in front.
#include "catalogue/queries.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/catalogue_fixture.h"
#include "platform/codepage.h"
#include "session/tcp_client.h"

using namespace windows;
using platform::literals::operator""_cp;
using zuva_test::RecordingFeedback;
using zuva_test::ServedCatalogue;

namespace {

const std::string kLem = "\"Autor\" POCZĄTEK \"lem\""_cp;

std::string info(const std::string& count) { return "I Kolekcja zdalna zawiera "_cp + count + " rekordów"_cp; }

class QueryRunTest : public ::testing::Test {
 protected:
  void start(const std::vector<std::string>& args = {"--kind", "ZUVA3"}) {
    served = std::make_unique<ServedCatalogue>(args);
    ASSERT_TRUE(served->server.started());
    ASSERT_TRUE(served->files().Opened());
  }
  Catalogue& current() { return served->catalogue; }
  QueryHistory& History() { return served->history(); }

  RecordingFeedback feedback;
  std::unique_ptr<ServedCatalogue> served;
};

}  // namespace

TEST(QueryPieces, SortPrefixAndChoice) {
  const std::vector<std::string> keys = {"Tytuł"_cp, "Au\"tor"};
  EXPECT_EQ(SortPrefix({}, 2), "");
  EXPECT_EQ(SortPrefix(keys, 0), "SORTUJ \"\" ");
  EXPECT_EQ(SortPrefix(keys, 1), "SORTUJ \"Tytuł\" "_cp);
  EXPECT_EQ(SortPrefix(keys, 2), "SORTUJ \"Au\\\"tor\" ");
  EXPECT_EQ(SortPrefix(keys, 3), "SORTUJ \"\" ");  // outside the list: "bez sortowania"
  EXPECT_EQ(SortPrefix(keys, -1), "SORTUJ \"\" ");
  EXPECT_EQ(SortChoice(keys, 2), 2);
  EXPECT_EQ(SortChoice(keys, 3), 0);
}

TEST_F(QueryRunTest, RunQueryAnswersTheResultSetAndShowsTheServersWord) {
  start();
  const std::int32_t n = run_query(feedback, current(), kLem);
  EXPECT_GT(n, 0);
  EXPECT_EQ(History().lastQuery, kLem);
  ASSERT_EQ(feedback.boxes().size(), 1u);
  EXPECT_EQ(feedback.boxes()[0].rfind("I Kolekcja zdalna zawiera "_cp, 0), 0u);
  EXPECT_NE(feedback.boxes()[0].find(" rekordów"_cp), std::string::npos);

  feedback.calls.clear();
  EXPECT_EQ(run_query(feedback, current(), "\"Autor\" POCZĄTEK"_cp), 0);
  EXPECT_EQ(feedback.boxes(), std::vector<std::string>{"E Błąd składni zapytania"_cp});
  EXPECT_EQ(History().lastQuery, "\"Autor\" POCZĄTEK"_cp);  // the last text even when it failed
  EXPECT_TRUE(History().lines.empty());  // run_query alone adds nothing
  EXPECT_EQ(served->queries(), (std::vector<std::string>{kLem, "\"Autor\" POCZĄTEK"_cp}));
}

// What the user sees of a query goes through its feedback, in this order: the wait with its text
// around the request, then the server's word; a rerun keeps the hourglass on over all of it.
TEST_F(QueryRunTest, AQueryTellsItsFeedbackWhatTheUserSees) {
  start();
  EXPECT_EQ(run_query(feedback, current(), "\"Autor\" POCZĄTEK"_cp), 0);
  const std::int32_t n = run_query(feedback, current(), kLem);
  ASSERT_GT(n, 0);
  add_to_history(current(), "lem", n);
  rerun_last_query(feedback, current());
  EXPECT_EQ(feedback.calls, (std::vector<std::string>{"wait Trwa wyszukiwanie", "E Błąd składni zapytania"_cp,
                                                      "wait Trwa wyszukiwanie", info("2"), "busy",
                                                      "wait Trwa wyszukiwanie", info("2"), "idle",
                                                      "show " + History().numbers.back()}));
}

TEST_F(QueryRunTest, RunQueryWithoutAReplyOrWithAnOddOneAnswersNothing) {
  start({"--kind", "ZUVA3", "--answer-count", "15#1:0", "--close-mid-reply", "15#2"});
  EXPECT_EQ(run_query(feedback, current(), kLem), 0);  // no entry
  EXPECT_EQ(run_query(feedback, current(), kLem), 0);  // the connection broke: its own routine reports it
  EXPECT_TRUE(feedback.boxes().empty());
  EXPECT_FALSE(served->errors.empty());
  EXPECT_EQ(run_query(feedback, current(), kLem), 0);  // a broken connection sends nothing more
  EXPECT_TRUE(feedback.boxes().empty());

  // Replies the server never sends: an error text alone, a number that is no number, three strings.
  session::TZuvaRecord reply;
  reply.items = {"12", "3", "x"};
  EXPECT_EQ(QueryReplyResult(feedback, &reply), 0);
  reply.items = {"dwa", "3"};
  EXPECT_EQ(QueryReplyResult(feedback, &reply), 0);
  reply.items = {" 12", "3"};
  EXPECT_EQ(QueryReplyResult(feedback, &reply), 12);
  EXPECT_EQ(feedback.boxes(), std::vector<std::string>{info("3")});
  EXPECT_EQ(QueryReplyResult(feedback, nullptr), 0);
}

TEST_F(QueryRunTest, HistoryIsReleasedInOrderAndTheRerunTakesTheLastPlace) {
  start();
  const std::int32_t a = run_query(feedback, current(), kLem);
  add_to_history(current(), "pierwsze", a);
  const std::int32_t b = run_query(feedback, current(), "\"Autor\" POCZĄTEK \"m\""_cp);
  add_to_history(current(), "drugie zapytanie", b);
  EXPECT_EQ(History().lines, (std::vector<std::string>{std::to_string(a) + ". pierwsze",
                                                       std::to_string(b) + ". drugie zapytanie"}));

  // The filters changed: the last query runs again and replaces the last entry.
  rerun_last_query(feedback, current());
  ASSERT_EQ(History().numbers.size(), 2u);
  const std::string c = History().numbers[1];
  EXPECT_NE(c, std::to_string(b));
  EXPECT_EQ(History().lines[1], c + ". drugie zapytanie");  // the old line after its first blank
  EXPECT_EQ(served->releases(), std::vector<std::string>{std::to_string(b)});
  EXPECT_EQ(feedback.shown, std::vector<std::int32_t>{std::stoi(c)});

  clear_history(current());
  EXPECT_EQ(served->releases(), (std::vector<std::string>{std::to_string(b), std::to_string(a), c}));
  EXPECT_TRUE(History().lines.empty());
  EXPECT_TRUE(History().numbers.empty());
  EXPECT_TRUE(History().lastQuery.empty());

  // Nothing to run again.
  rerun_last_query(feedback, current());
  EXPECT_TRUE(served->queries().size() == 3u);

  // A query that failed before anything was in the history: the rerun adds its set as an entry,
  // so that it is released with the rest.
  set_last_query(current(), kLem);
  rerun_last_query(feedback, current());
  ASSERT_EQ(History().lines.size(), 1u);
  EXPECT_EQ(History().lines[0], History().numbers[0] + ". " + kLem);
}
