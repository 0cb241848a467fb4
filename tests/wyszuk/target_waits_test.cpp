// wyszuk_tcp's main window against a Z39.50 target that stays silent, through the real window and
// its menu: the window thread keeps running (a timer on it keeps ticking), the wait window offers
// "Przerwij" and takes Escape, breaking off ends the wait at once, each failure is said in one
// message, and the next search against a target that answers brings the hits.
#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QTimer>

#include "common/dialog_answer.h"
#include "common/wait_watch.h"
#include "common/z3950_target.h"
#include "forms/lm_browser.h"
#include "forms/param_dialog.h"
#include "session/wait_window.h"
#include "window_fixture.h"

namespace {

using Behaviour = zuva_test::Z3950Target::Behaviour;
using zuva_test::BreakOff;
using zuva_test::TickWatch;

// Short waits: a silent target is given up within 1.5 s. Long ones: only a break-off ends a wait.
constexpr retrieval::SocketWaits kShort{2000, 1500, 1500, 1500, 1500};
constexpr retrieval::SocketWaits kLong{20000, 20000, 20000, 20000, 20000};

// Sends Escape to the wait window once it has been up with a worker for ms, as the user does.
class EscapeOff {
 public:
  explicit EscapeOff(int ms) : ms_(ms) {
    timer_.setInterval(10);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      session::TOknoProgresji& w = session::TOknoProgresji::instance();
      if (!w.isVisible() || !w.Running()) return;
      if (!seen_.isValid()) seen_.start();
      if (seen_.elapsed() < ms_) return;
      timer_.stop();
      clock.start();
      QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
      QCoreApplication::sendEvent(&w, &press);
    });
    timer_.start();
  }
  QElapsedTimer clock;

 private:
  int ms_;
  QTimer timer_;
  QElapsedTimer seen_;
};

class WyszukTargetWaitTest : public wyszuk_test::WyszukWindowFixture {
 protected:
  void SetUp() override {
    ASSERT_TRUE(target.started());
    startOver("[Z3950]\nlog=-\n[ŹRÓDŁO1]\nnazwa=Skrypt\nip=127.0.0.1\nport=" + std::to_string(target.port()) +
              "\nbaza=Default\nv=0\nq=0\n");
  }
  // "Uproszczone" through the menu with the text answered, as the user searches.
  void search(const std::string& text) {
    zuva_test::whenModalShown([text](QWidget* w) {
      auto* a1 = w->findChild<QLineEdit*>("A.1");
      ASSERT_NE(a1, nullptr);
      a1->setText(QString::fromStdString(text));
      forms::TOknoParametrow::instance().executeButton()->click();
    });
    window->ZapytanieMenu->findChild<QAction*>("Uproszczone1")->trigger();
  }

  zuva_test::Z3950Target target;
};

TEST_F(WyszukTargetWaitTest, ASilentTargetIsBrokenOffOrGivenUpWithOneMessageAndTheNextSearchWorks) {
  enum class End { TimeOut, Przerwij, Escape };
  struct Row {
    const char* name;
    Behaviour init, search, present;
    End end;
    std::string message;
    bool hits;  // the search itself went through
  };
  const std::vector<Row> rows = {
      {"silent Init, Przerwij", Behaviour::Silent, Behaviour::Answer, Behaviour::Answer, End::Przerwij,
       "Błąd połączenia z serwisem Z39.50\nOczekiwanie przerwane przez użytkownika", false},
      {"silent search, Przerwij", Behaviour::Answer, Behaviour::Silent, Behaviour::Answer, End::Przerwij,
       "Przerwane połączenie\nOczekiwanie przerwane przez użytkownika", false},
      {"silent search, Escape", Behaviour::Answer, Behaviour::Silent, Behaviour::Answer, End::Escape,
       "Przerwane połączenie\nOczekiwanie przerwane przez użytkownika", false},
      {"silent search given up", Behaviour::Answer, Behaviour::Silent, Behaviour::Answer, End::TimeOut,
       "Przerwane połączenie\nBrak odpowiedzi w zadanym czasie", false},
      {"silent records, Przerwij", Behaviour::Answer, Behaviour::Answer, Behaviour::Silent, End::Przerwij,
       "Rekordy nie zostały pobrane: Oczekiwanie przerwane przez użytkownika", true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    plain.clear();
    boxes.clear();
    window->z3950Waits = row.end == End::TimeOut ? kShort : kLong;
    target.setScript({row.init, row.search, row.present, Behaviour::Answer, 1000});
    const int presents = target.requests(24);
    TickWatch watchdog;
    QElapsedTimer took;
    took.start();
    std::unique_ptr<BreakOff> przerwij = row.end == End::Przerwij ? std::make_unique<BreakOff>(300) : nullptr;
    std::unique_ptr<EscapeOff> escape = row.end == End::Escape ? std::make_unique<EscapeOff>(300) : nullptr;
    search("!kot");
    if (przerwij) {
      EXPECT_TRUE(przerwij->shown) << "the wait offered Przerwij";
      EXPECT_GE(przerwij->sinceClick(), 0);
      EXPECT_LT(przerwij->sinceClick(), 2000);
    }
    if (escape) {
      ASSERT_TRUE(escape->clock.isValid()) << "the wait window was up";
      EXPECT_LT(escape->clock.elapsed(), 2000);
    }
    EXPECT_LT(took.elapsed(), 5000);
    EXPECT_LT(watchdog.maxGap(), 1000);
    if (took.elapsed() > 1000) {
      EXPECT_GT(watchdog.ticks(), 20);
    }
    EXPECT_EQ(plain, std::vector<std::string>{row.message});
    EXPECT_EQ(boxes, std::vector<std::string>{});
    EXPECT_FALSE(session::TOknoProgresji::instance().isVisible());
    if (row.hits) {
      // The hits are there without their records, and the list asks the broken connection nothing.
      ASSERT_NE(window->resultsBrowser(), nullptr);
      EXPECT_EQ(window->Edit3->text(), "30");
      EXPECT_EQ(target.requests(24), presents + 1);
      window->resultsBrowser()->Redraw();
      EXPECT_EQ(target.requests(24), presents + 1);
      EXPECT_EQ(plain.size(), 1u);
    } else {
      EXPECT_EQ(window->resultsBrowser(), nullptr);
      EXPECT_EQ(window->Edit3->text(), "");
    }

    // The next search on a target that answers brings the hits.
    plain.clear();
    target.setScript({});
    search("!kot");
    EXPECT_EQ(plain, std::vector<std::string>{});
    ASSERT_NE(window->resultsBrowser(), nullptr);
    EXPECT_EQ(window->Edit3->text(), "30");
  }
}

}  // namespace
