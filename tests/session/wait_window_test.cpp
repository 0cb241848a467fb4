// The wait window and its workers without a server: the modal showing, the hand-backs to the
// window thread, exceptions, the gauge and the non-modal transfer gauge.
#include "session/wait_window.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <climits>
#include <gtest/gtest.h>
#include <stdexcept>

#include "platform/codepage.h"
#include "platform/message_dialog.h"
#include "platform/window_thread.h"
#include "common/test_support.h"
#include "common/raw_peer.h"
#include "common/wait_watch.h"
#include "platform/tcp_socket.h"
#include <QElapsedTimer>
#include <QPushButton>
#include <QTest>
#include <atomic>
#include <QTimer>
#include <chrono>
#include <functional>
#include <thread>
#include <QCoreApplication>
#include <condition_variable>
#include <mutex>

using namespace session;
using platform::literals::operator""_cp;

namespace {

// Collects what reaches the plain message dialog, and where.
struct PlainMessages {
  std::vector<std::string> texts;
  std::vector<bool> onWindowThread, windowUp;
  platform::ScopedPlainMessageSink sink{[this](const std::string& text) {
    texts.push_back(text);
    onWindowThread.push_back(platform::onWindowThread());
    windowUp.push_back(TOknoProgresji::instance().isVisible());
  }};
};

struct GaugeState {
  int value, maximum;
  bool operator==(const GaugeState&) const = default;
};

}  // namespace

TEST(TOknoProgresji, OperationRunsOnAWorkerBehindTheModalWindow) {
  auto& w = TOknoProgresji::instance();
  struct Seen {
    bool onWorker = false, visible = false, modal = false, panel = false, gauge = true;
    bool hourglass = false, openAfterCloseAndEscape = false;
    QString title, text;
  } seen;
  int result = 0;  // the operation's object
  const bool ended = w.run_with_wait_window("Tworzenie zestawienia"_cp, [&] {
    seen.onWorker = !platform::onWindowThread();
    platform::runOnWindowThread([&] {
      seen.visible = w.isVisible();
      seen.modal = QApplication::activeModalWidget() == &w;
      seen.panel = w.Panel1->isVisible();
      seen.gauge = w.Gauge1->isVisible();
      seen.title = w.windowTitle();
      seen.text = w.Panel1->text();
      const QCursor* c = QGuiApplication::overrideCursor();
      seen.hourglass = c && c->shape() == Qt::WaitCursor;
      // Neither the user nor anything else closes it while the worker runs.
      w.close();
      w.reject();
      seen.openAfterCloseAndEscape = w.isVisible();
    });
    result = 42;
  });
  EXPECT_TRUE(ended);
  EXPECT_EQ(result, 42);  // read after the window has closed
  EXPECT_TRUE(seen.onWorker);
  EXPECT_TRUE(seen.visible);
  EXPECT_TRUE(seen.modal);
  EXPECT_TRUE(seen.panel);
  EXPECT_FALSE(seen.gauge);
  EXPECT_TRUE(seen.hourglass);
  EXPECT_TRUE(seen.openAfterCloseAndEscape);
  EXPECT_EQ(seen.title, platform::toQt("Proszę czekać..."_cp));
  EXPECT_EQ(seen.text, platform::toQt("Tworzenie zestawienia"_cp));
  EXPECT_FALSE(w.isVisible());
  EXPECT_FALSE(w.Running());
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST(TOknoProgresji, OperationsThatEndAtOnceNeitherLoseTheCloseNorHang) {
  auto& w = TOknoProgresji::instance();
  for (int i = 0; i < 50; ++i) {
    int calls = 0;
    ASSERT_TRUE(w.run_with_wait_window("x", [&] { ++calls; }));
    ASSERT_EQ(calls, 1);
    ASSERT_FALSE(w.isVisible());
    ASSERT_TRUE(w.run_with_progress([&](const ProgressHook&) { ++calls; }));
    ASSERT_EQ(calls, 2);
    ASSERT_FALSE(w.isVisible());
  }
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST(TOknoProgresji, AnExceptionIsShownOnceAndTheWindowStillCloses) {
  struct Row {
    std::function<void()> raise;
    std::string shown;
  } rows[] = {
      {[] { throw std::runtime_error("Brak pamięci na wynik"_cp); }, "Brak pamięci na wynik"_cp},
      {[] { throw 7; }, "Nieznany błąd"_cp},
  };
  auto& w = TOknoProgresji::instance();
  for (const auto& r : rows) {
    PlainMessages messages;
    bool result = false;  // the operation's object keeps what it had
    const bool ended = w.run_with_wait_window("Trwa realizacja operacji"_cp, [&] {
      r.raise();
      result = true;
    });
    EXPECT_FALSE(ended);
    EXPECT_FALSE(result);
    ASSERT_EQ(messages.texts, std::vector<std::string>{r.shown});
    EXPECT_TRUE(messages.onWindowThread[0]);
    EXPECT_TRUE(messages.windowUp[0]);  // shown before the window closes
    EXPECT_EQ(w.LastException(), r.shown);
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
  }
  // A progress operation that raises is handled the same way; the next run starts clean.
  PlainMessages messages;
  EXPECT_FALSE(w.run_with_progress([](const ProgressHook& hook) {
    hook(5, 10);
    throw std::runtime_error("przerwane");
  }));
  EXPECT_EQ(messages.texts, std::vector<std::string>{"przerwane"});
  EXPECT_TRUE(w.run_with_wait_window("x", [] {}));
  EXPECT_EQ(w.LastException(), "");
  EXPECT_EQ(messages.texts.size(), 1u);
}

TEST(TOknoProgresji, ProgressMovesTheGaugeOnTheWindowThread) {
  struct Step {
    std::int64_t position, total;
    GaugeState shown;
  };
  const Step steps[] = {
      {0, 25000, {0, 25000}},
      {10000, 25000, {10000, 25000}},
      {25000, 25000, {25000, 25000}},
      {0, 0, {1, 1}},                        // an empty file: full at once
      {5000000000LL, 10000000000LL, {INT_MAX / 2, INT_MAX}},  // too big for int: scaled
      {30, 20, {20, 20}},                    // never past the end
  };
  auto& w = TOknoProgresji::instance();
  GaugeState first{-5, -5};
  bool panelHidden = false;
  std::vector<GaugeState> shown;
  std::vector<bool> hookResults;
  std::vector<std::pair<std::int64_t, std::int64_t>> stored;
  ASSERT_TRUE(w.run_with_progress([&](const ProgressHook& hook) {
    platform::runOnWindowThread([&] {
      first = {w.Gauge1->value(), w.Gauge1->maximum()};
      panelHidden = !w.Panel1->isVisible() && w.Gauge1->isVisible();
    });
    for (const auto& s : steps) {
      hookResults.push_back(hook(s.position, s.total));
      platform::runOnWindowThread([&] { shown.push_back({w.Gauge1->value(), w.Gauge1->maximum()}); });
    }
  }));
  EXPECT_EQ(first, (GaugeState{0, 1000}));
  EXPECT_TRUE(panelHidden);
  ASSERT_EQ(shown.size(), std::size(steps));
  for (std::size_t i = 0; i < shown.size(); ++i) {
    EXPECT_NEAR(shown[i].value, steps[i].shown.value, 1) << i;
    EXPECT_EQ(shown[i].maximum, steps[i].shown.maximum) << i;
  }
  EXPECT_EQ(hookResults, std::vector<bool>(std::size(steps), true));
  EXPECT_FALSE(w.isVisible());
}

TEST(TOknoProgresji, TransferGaugeShowsWithoutModalityAndHidesAtTheEnd) {
  auto& w = TOknoProgresji::instance();
  // A transfer that ends in one step never shows the window.
  EXPECT_TRUE(transfer_progress(w, 441, 441));
  EXPECT_FALSE(w.isVisible());

  QGuiApplication::setOverrideCursor(Qt::WaitCursor);  // the caller's hourglass
  EXPECT_TRUE(transfer_progress(w, 10000, 25000));
  EXPECT_TRUE(w.isVisible());
  EXPECT_EQ(w.windowModality(), Qt::NonModal);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  EXPECT_FALSE(w.Panel1->isVisible());
  EXPECT_TRUE(w.Gauge1->isVisible());
  EXPECT_EQ((GaugeState{w.Gauge1->value(), w.Gauge1->maximum()}), (GaugeState{10000, 25000}));
  w.transferCallback()(20000, 25000);
  EXPECT_EQ(w.Gauge1->value(), 20000);
  EXPECT_TRUE(transfer_progress(w, 25000, 25000));
  EXPECT_FALSE(w.isVisible());
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);  // the normal cursor is back

  // The modal wait window still works after the gauge.
  EXPECT_TRUE(w.run_with_wait_window("x", [] {}));
  EXPECT_EQ(w.windowModality(), Qt::NonModal);
}

TEST(TOknoProgresji, ErrorTextsFromAWorkerAreShownOnTheWindowThread) {
  auto& w = TOknoProgresji::instance();
  std::vector<std::pair<std::string, bool>> shown;
  const ErrorCallback callback = OnWindowThread([&](const std::string& text) {
    shown.emplace_back(text, platform::onWindowThread() && w.isVisible());
  });
  ASSERT_TRUE(w.run_with_wait_window("x", [&] { callback("Zerwane połączenie"_cp); }));
  callback("na wątku okna"_cp);
  EXPECT_EQ(shown, (std::vector<std::pair<std::string, bool>>{{"Zerwane połączenie"_cp, true},
                                                               {"na wątku okna"_cp, false}}));
}

// The worker never waits for the window thread: its error texts, gauge steps and its end are
// handed back without waiting, even while the window thread is busy with something that waits
// for the worker (as a request for the connection would). The texts are shown after the worker
// has ended, once each, while the window is still up, before the caller reads the results.
TEST(TOknoProgresji, TheWorkerNeverWaitsForTheWindowThread) {
  zuva_test::Watchdog watchdog(20, "worker and window thread");
  auto& w = TOknoProgresji::instance();
  std::mutex m;
  std::condition_variable cv;
  bool workerPassed = false;
  bool windowSawWorkerPass = false;
  std::vector<std::pair<std::string, bool>> shown;  // text, worker already ended
  std::atomic<bool> workerEnded{false};
  const ErrorCallback callback = OnWindowThread([&](const std::string& text) {
    shown.emplace_back(text, workerEnded.load() && w.isVisible());
  });
  int result = 0;
  ASSERT_TRUE(w.run_with_progress([&](const ProgressHook& hook) {
    // The window thread, next time round its loop, waits for this worker (bounded).
    platform::runQueued(&w, [&] {
      std::unique_lock<std::mutex> l(m);
      windowSawWorkerPass = cv.wait_for(l, std::chrono::seconds(5), [&] { return workerPassed; });
    });
    callback("GETINTEGER: zerwane połączenie"_cp);
    hook(5, 10);
    callback("GETINTEGER: zerwane połączenie"_cp);  // the same failure again: shown once
    hook(10, 10);
    {
      std::lock_guard<std::mutex> l(m);
      workerPassed = true;
    }
    cv.notify_all();
    result = 1;
    workerEnded = true;
  }));
  EXPECT_TRUE(windowSawWorkerPass);
  EXPECT_EQ(result, 1);
  EXPECT_EQ(shown, (std::vector<std::pair<std::string, bool>>{{"GETINTEGER: zerwane połączenie"_cp, true}}));
  EXPECT_FALSE(w.isVisible());
}

// Work that would ask for the connection while a worker runs is kept until the operation has
// ended and runs after the caller has had its results; texts the operation showed are not shown
// again by it.
TEST(TOknoProgresji, WorkKeptDuringAnOperationRunsAfterItWithoutRepeatingItsText) {
  auto& w = TOknoProgresji::instance();
  std::vector<std::string> events;
  const ErrorCallback callback = OnWindowThread([&](const std::string& text) { events.push_back("shown " + text); });
  QObject context;
  EXPECT_FALSE(WorkerRunning());
  EXPECT_FALSE(DeferWhileWorker(&context, [] {}));  // nothing runs: go on at once
  ASSERT_TRUE(w.run_with_wait_window("Trwa wyszukiwanie", [&] {
    platform::runQueued(&w, [&] {
      EXPECT_TRUE(WorkerRunning());
      EXPECT_TRUE(DeferWhileWorker(&context, [&] {
        events.push_back("rebuilt");
        callback("Zerwane połączenie"_cp);  // the broken connection, asked again
      }));
      auto gone = std::make_unique<QObject>();
      EXPECT_TRUE(DeferWhileWorker(gone.get(), [&] { events.push_back("dropped"); }));
    });
    callback("Zerwane połączenie"_cp);
  }));
  events.push_back("caller reads");
  EXPECT_FALSE(WorkerRunning());
  QCoreApplication::processEvents();
  EXPECT_EQ(events, (std::vector<std::string>{"shown Zerwane połączenie"_cp, "caller reads", "rebuilt"}));
  // Later, the same text is shown again: it is quiet only right after the operation.
  QCoreApplication::processEvents();
  callback("Zerwane połączenie"_cp);
  EXPECT_EQ(events.back(), "shown Zerwane połączenie"_cp);
}

namespace {

// The breakable wait: "Przerwij", Escape and closing the window each break a socket wait off at
// once; the window still closes only when the worker has ended, and an ordinary wait ignores them.
TEST(TOknoProgresji, ABreakableWaitEndsOnEachWayOfBreakingOff) {
  TOknoProgresji& w = TOknoProgresji::instance();
  // A listener whose backlog takes the connection and that never answers.
  zuva_test::RawPeer silent([](int fd) { zuva_test::drain(fd); });
  using Press = std::function<void()>;
  const std::vector<std::pair<const char*, Press>> ways = {
      {"button", [&w] { w.PrzerwijButton->click(); }},
      {"Escape", [&w] { w.reject(); }},
      {"close", [&w] { w.close(); }},
  };
  for (const auto& [name, press] : ways) {
    SCOPED_TRACE(name);
    platform::TcpSocket socket;
    std::string reason;
    platform::TcpSocket::Wait waited = platform::TcpSocket::Wait::Ready;
    bool brokenOff = false;
    QTimer::singleShot(100, [&] {
      EXPECT_TRUE(w.isVisible());
      EXPECT_TRUE(w.PrzerwijButton->isVisible());
      press();
    });
    QElapsedTimer took;
    took.start();
    bool connected = false;
    EXPECT_TRUE(w.run_breakable("Czekam", [&] {
      // On a loaded machine the break-off may come while the connection is still being made:
      // that wait ends broken off too.
      connected = socket.connectTo("127.0.0.1", silent.port(), 5000, &reason);
      if (connected) waited = socket.waitReadable(60000);
      brokenOff = socket.brokenOff();
    }));
    EXPECT_LT(took.elapsed(), 2000);
    if (connected) EXPECT_EQ(waited, platform::TcpSocket::Wait::Closed);
    EXPECT_TRUE(brokenOff) << reason;
    EXPECT_TRUE(w.BrokenOff());
    EXPECT_FALSE(w.isVisible());
    EXPECT_FALSE(w.PrzerwijButton->isVisible());
  }
  // An ordinary wait shows no button and is not broken off by Escape.
  bool ran = false;
  QTimer::singleShot(50, [&w] {
    EXPECT_FALSE(w.PrzerwijButton->isVisible());
    w.reject();
  });
  EXPECT_TRUE(w.run_with_wait_window("Czekam", [&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ran = !platform::waitBrokenOff();
  }));
  EXPECT_TRUE(ran);
  EXPECT_FALSE(w.BrokenOff());
}

}  // namespace

namespace {

// A wait shown only once it lasts: an operation that ends sooner shows nothing, and the user's
// input meanwhile is dropped, not kept for later; one that lasts shows the window with "Przerwij".
TEST(TOknoProgresji, AWaitShownOnlyWhenItLastsDropsInputUntilThen) {
  TOknoProgresji& w = TOknoProgresji::instance();
  zuva_test::PaintCount shows(&w, QEvent::Show);
  QWidget other;
  auto* button = new QPushButton("Inny", &other);
  int clicks = 0;
  QObject::connect(button, &QPushButton::clicked, [&clicks] { ++clicks; });
  other.show();

  std::atomic<bool> clicked{false};
  QTimer::singleShot(0, [&] {
    QTest::mouseClick(button, Qt::LeftButton);
    QTest::keyClick(button, Qt::Key_Space);
    clicked = true;
  });
  EXPECT_TRUE(w.run_breakable("Czekam", [&] {
    for (int i = 0; i < 500 && !clicked; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }, 60000));
  EXPECT_TRUE(clicked);
  EXPECT_EQ(shows.count, 0);
  EXPECT_EQ(clicks, 0);
  QCoreApplication::processEvents();
  EXPECT_EQ(clicks, 0);
  QTest::mouseClick(button, Qt::LeftButton);
  EXPECT_EQ(clicks, 1);

  // A wait that lasts: shown with "Przerwij", which ends it.
  zuva_test::RawPeer silent([](int fd) { zuva_test::drain(fd); });
  bool offered = false;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (!w.isVisible() || !w.PrzerwijButton->isVisible()) return;
    offered = true;
    poll.stop();
    w.PrzerwijButton->click();
  });
  poll.start(10);
  QElapsedTimer took;
  took.start();
  bool brokenOff = false;
  EXPECT_TRUE(w.run_breakable("Czekam", [&] {
    platform::TcpSocket socket;
    std::string reason;
    if (socket.connectTo("127.0.0.1", silent.port(), 5000, &reason)) socket.waitReadable(60000);
    brokenOff = socket.brokenOff();
  }, 100));
  EXPECT_TRUE(offered);
  EXPECT_TRUE(brokenOff);
  EXPECT_LT(took.elapsed(), 3000);
  EXPECT_EQ(shows.count, 1);
  EXPECT_FALSE(w.isVisible());
}

}  // namespace
