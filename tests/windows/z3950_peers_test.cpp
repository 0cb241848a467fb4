// The Z39.50 window against targets that stay silent, trickle or cut their responses, through the
// real window: the window thread keeps running (a timer on it keeps ticking), the wait window is
// shown and can be broken off, each failure says what happened in one message, and the next
// search works.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QLineEdit>
#include <QToolButton>

#include "common/message_capture.h"
#include "common/test_support.h"
#include "common/wait_watch.h"
#include "common/z3950_target.h"
#include "forms/lm_browser.h"
#include "forms/param_dialog.h"
#include "platform/codepage.h"
#include "session/my_record.h"
#include "session/wait_window.h"
#include "common/startup_test_util.h"
#include "windows/application.h"
#include "catalogue/settings_loader.h"
#include "windows/queries/z3950_window.h"

using namespace windows;
using Behaviour = zuva_test::Z3950Target::Behaviour;
using startup_test::Folder;
using startup_test::writeSettings;

namespace {

// Short waits: a silent target is given up within 1.5 s. Long ones: only a break-off ends a wait.
constexpr retrieval::SocketWaits kShort{2000, 1500, 1500, 1500, 1500};
// Each of these waits is 20 s, far past the 5 s bound the first test puts on a search, so a search
// using them can only finish in time if the wait is broken off.
constexpr retrieval::SocketWaits kLong{20000, 20000, 20000, 20000, 20000};

using zuva_test::BreakOff;
using zuva_test::TickWatch;

// The capture is built with UTF-8 texts, so `boxes` and `plain` hold UTF-8 strings that compare
// directly with the UTF-8 literals below. The constructor points the only catalogue at the
// scripted target's port and presets the question to Q.1 "@" with T.1 "kot".
class Z3950PeerTest : public ::testing::Test, protected zuva_test::MessageCapture<> {
 protected:
  Z3950PeerTest() : MessageCapture(zuva_test::Texts::Utf8) {
    writeSettings(folder.file("ZUVA_TCP.INI"),
                  "[Z3950]\nquestion=Q.1|@|T.1|kot|\n[Z3950_KATALOG1]\nnazwa=Skrypt\nip=127.0.0.1\nport=" +
                      std::to_string(target.port()) + "\nbaza=Default\nv=0\nq=0\n");
    App()->State().LoadSettings(folder.file("ZUVA_TCP.INI"), folder.path);
    forms::SetPictureFolder(std::string(ZUVA_SOURCE_DIR) + "/src/forms/bitmaps/");
  }
  // Hidden after each test so the next test's Pokaz starts from a hidden window.
  void TearDown() override { App()->OknoZ3950().hide(); }
  TOknoZ3950& w() { return App()->OknoZ3950(); }
  // Runs the query with the question as it stands.
  void search() {
    // The handler is registered before ZapytanieClick because the parameter dialog is modal and
    // blocks the call. It presses execute, so the query runs with the preset question.
    zuva_test::whenModalShown([](QWidget*) { forms::TOknoParametrow::instance().executeButton()->click(); });
    w().ZapytanieClick();
  }

  zuva_test::Z3950Target target;
  Folder folder;
  Application app;
};

TEST_F(Z3950PeerTest, SilentOrCutSearchesSayWhatHappenedAndTheNextSearchWorks) {
  ASSERT_TRUE(target.started());
  struct Row {
    const char* name;
    Behaviour init, search;
    retrieval::SocketWaits waits;
    // Milliseconds before the break-off acts on the wait window.
    int breakOffMs;  // 0: no break-off
    std::string box;
  };
  const std::vector<Row> rows = {
      {"silent at Init", Behaviour::Silent, Behaviour::Answer, kShort, 0,
       "Błąd połączenia z serwisem Z39.50\nBrak odpowiedzi w zadanym czasie"},
      {"silent search", Behaviour::Answer, Behaviour::Silent, kShort, 0,
       "Przerwane połączenie\nBrak odpowiedzi w zadanym czasie"},
      {"search trickled a byte a second", Behaviour::Answer, Behaviour::Trickle, kShort, 0,
       "Przerwane połączenie\nBrak odpowiedzi w zadanym czasie"},
      {"search cut", Behaviour::Answer, Behaviour::Cut, kShort, 0,
       "Przerwane połączenie\nPołączenie zostało przerwane"},
      {"silent search broken off", Behaviour::Answer, Behaviour::Silent, kLong, 300,
       "Przerwane połączenie\nOczekiwanie przerwane przez użytkownika"},
      {"silent Init broken off", Behaviour::Silent, Behaviour::Answer, kLong, 300,
       "Błąd połączenia z serwisem Z39.50\nOczekiwanie przerwane przez użytkownika"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    boxes.clear();
    plain.clear();
    App()->OknoZ3950().Pokaz();
    w().SetSocketWaits(row.waits);
    // From the rows and the later tests, the first four script entries govern Init, search,
    // Present and Scan, in that order.
    target.setScript({row.init, row.search, Behaviour::Answer, Behaviour::Answer, 1000});
    TickWatch watchdog;
    QElapsedTimer took;
    took.start();
    // Created before search() because search() does not return until the wait ends. The break-off
    // has to be armed already to act from inside that wait.
    std::unique_ptr<BreakOff> breakOff = row.breakOffMs ? std::make_unique<BreakOff>(row.breakOffMs) : nullptr;
    search();
    if (breakOff) {
      EXPECT_TRUE(breakOff->shown);
      // sinceClick measures the time from the break-off click to now. Under 2 s shows that the
      // click ended the 20 s wait promptly.
      EXPECT_GE(breakOff->sinceClick(), 0);
      EXPECT_LT(breakOff->sinceClick(), 2000);
    }
    // kShort rows give up after about 1.5 to 2 s, and kLong rows reach this only through the
    // break-off. Either way the search stays well under 5 s.
    EXPECT_LT(took.elapsed(), 5000);
    // A gap under a second means the window thread's event loop kept dispatching timer events
    // throughout the socket waits.
    EXPECT_LT(watchdog.maxGap(), 1000);
    // A wait that lasted had the timer ticking all along.
    if (took.elapsed() > 1000) {
      // A small gap alone would also hold if the timer never fired. Requiring many ticks in a wait
      // longer than a second rules that out.
      EXPECT_GT(watchdog.ticks(), 20);
    }
    EXPECT_EQ(boxes, std::vector<std::string>{row.box});
    EXPECT_TRUE(plain.empty());
    // A failed search leaves no hit browser and an empty count, and the window stays visible for
    // another try.
    EXPECT_EQ(w().browser(), nullptr);
    EXPECT_EQ(w().hitCount()->text(), "");
    EXPECT_FALSE(w().isHidden());

    // The next search on a target that answers brings the hits.
    boxes.clear();
    // An empty script makes the target answer everything, which yields its 30 hits.
    target.setScript({});
    search();
    EXPECT_TRUE(boxes.empty()) << boxes.front();
    ASSERT_NE(w().browser(), nullptr);
    EXPECT_EQ(w().hitCount()->text(), "30");
  }
}

TEST_F(Z3950PeerTest, RecordsThatDoNotComeSayItOnceAndPobierzSaysItToo) {
  ASSERT_TRUE(target.started());
  struct Row {
    const char* name;
    Behaviour present;
    int breakOffMs;
    std::string reason;
  };
  const std::vector<Row> rows = {
      {"Present trickled a byte a second", Behaviour::Trickle, 0, "Brak odpowiedzi w zadanym czasie"},
      {"Present cut mid-record", Behaviour::Cut, 0, "Połączenie zostało przerwane"},
      {"silent Present broken off", Behaviour::Silent, 300, "Oczekiwanie przerwane przez użytkownika"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    boxes.clear();
    plain.clear();
    App()->OknoZ3950().Pokaz();
    // Only the break-off row needs waits long enough that the break-off, not a timeout, ends them.
    w().SetSocketWaits(row.breakOffMs ? kLong : kShort);
    target.setScript({Behaviour::Answer, Behaviour::Answer, row.present, Behaviour::Answer, 1000});
    TickWatch watchdog;
    std::unique_ptr<BreakOff> breakOff = row.breakOffMs ? std::make_unique<BreakOff>(row.breakOffMs) : nullptr;
    search();
    if (breakOff) {
      EXPECT_TRUE(breakOff->shown);
      EXPECT_LT(breakOff->sinceClick(), 2000);
    }
    EXPECT_LT(watchdog.maxGap(), 1000);
    // The hits are there, their records are not: one message says why.
    EXPECT_TRUE(boxes.empty()) << boxes.front();
    // The search itself succeeded, so the failure comes as one plain message rather than an error
    // box.
    EXPECT_EQ(plain, std::vector<std::string>{"Rekordy nie zostały pobrane: " + row.reason});
    ASSERT_NE(w().browser(), nullptr);
    EXPECT_EQ(w().hitCount()->text(), "30");
    // The list asked nothing more of the broken connection.
    EXPECT_EQ(target.requests(24), 1 + (&row - rows.data()));
    // Pobierz on such a row: one box.
    plain.clear();
    // The current row's record never arrived, so fetching it reports that in a single box.
    w().PobierzClick();
    EXPECT_EQ(boxes, std::vector<std::string>{"Rekord nie został przesłany przez serwis Z39.50"});
    EXPECT_TRUE(plain.empty());
  }
  // Afterwards a target that answers fills the list.
  boxes.clear();
  plain.clear();
  // After every broken Present, a fully answering target still fills the list with its 30 hits.
  target.setScript({});
  search();
  EXPECT_TRUE(boxes.empty());
  EXPECT_TRUE(plain.empty());
  EXPECT_EQ(w().hitCount()->text(), "30");
}

TEST_F(Z3950PeerTest, ASilentScanIsBrokenOffWithOneBox) {
  ASSERT_TRUE(target.started());
  App()->OknoZ3950().Pokaz();
  w().SetSocketWaits(kLong);
  target.setScript({Behaviour::Answer, Behaviour::Answer, Behaviour::Answer, Behaviour::Silent, 1000});
  // The record stands in for the query form's answer. T.1 is the field being scanned from.
  session::my_record record;
  record.AddField("Q.1", "@");
  record.AddField("T.1", "kot");
  TickWatch watchdog;
  BreakOff breakOff(300);
  // A broken-off scan returns false and must leave T.1 as it was.
  EXPECT_FALSE(SkanujHasla(static_cast<Z3950ScanHost*>(&w()), forms::form_action::command, &record, "T.1"));
  EXPECT_TRUE(breakOff.shown);
  EXPECT_LT(breakOff.sinceClick(), 2000);
  EXPECT_LT(watchdog.maxGap(), 1000);
  EXPECT_EQ(boxes, std::vector<std::string>{"Przerwane połączenie\nOczekiwanie przerwane przez użytkownika"});
  EXPECT_EQ(record.GetValue("T.1"), "kot");
  // Exactly one request of this kind: the scan was not repeated after the break-off.
  EXPECT_EQ(target.requests(35), 1);
}

TEST_F(Z3950PeerTest, ShowingTheWindowAgainDropsTheHitsWithTheirCountAndButtons) {
  ASSERT_TRUE(target.started());
  App()->OknoZ3950().Pokaz();
  w().SetSocketWaits(kShort);
  search();
  ASSERT_NE(w().browser(), nullptr);
  EXPECT_EQ(w().hitCount()->text(), "30");
  // Showing the window again discards the earlier search, so the fetch and convert buttons have no
  // hit to act on.
  App()->OknoZ3950().Pokaz();
  EXPECT_EQ(w().browser(), nullptr);
  EXPECT_EQ(w().hitCount()->text(), "");
  EXPECT_FALSE(w().fetchButton()->isEnabled());
  EXPECT_FALSE(w().convertButton()->isEnabled());
  EXPECT_TRUE(boxes.empty());
}

}  // namespace
