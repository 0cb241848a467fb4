// A reply the window thread itself waits for: a quick one shows nothing; one that is slow in
// coming puts up the wait window with "Przerwij" while the window thread goes on turning, and ends
// when the reply comes, at the connection's bound, or at once when the user breaks it off.
#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "common/raw_peer.h"
#include "common/test_support.h"
#include "common/wait_watch.h"
#include "platform/codepage.h"
#include "platform/tcp_socket.h"
#include "session/lm_socket.h"
#include "session/wait_window.h"
#include "session/worker_state.h"

using namespace session;
using platform::literals::operator""_cp;

namespace {

ConnectionWaits shortWaits() {
  ConnectionWaits w;
  w.connectMs = 5000;
  w.stepMs = 100;
  w.waitFactor = 3;  // 3 s for a reply
  w.keepAliveMs = 0;
  return w;
}

// Sends one byte and reads the byte of the reply.
unsigned char ask(LMSocket& s) {
  s.ResetRequest();
  s.PutByte(7);
  s.Send();
  const unsigned char b = s.GetByte();
  s.EnableKeepAlive();
  return b;
}

// A peer that answers its first request after answerAfterMs (never when negative).
zuva_test::RawPeer* peerAnsweringAfter(int answerAfterMs) {
  return new zuva_test::RawPeer([answerAfterMs](int fd) {
    zuva_test::recvN(fd, 1);
    if (answerAfterMs >= 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(answerAfterMs));
      zuva_test::sendAll(fd, std::string("\x2a", 1));
    }
    zuva_test::drain(fd);
  });
}

TEST(ReplyWait, ASlowReplyOnTheWindowThreadIsShownAndCanBeBrokenOff) {
  zuva_test::Watchdog watchdog(60, "reply waits of the window thread");
  TOknoProgresji& w = TOknoProgresji::instance();
  enum class End { Reply, BoundReached, Button, Escape, Close };
  struct Row {
    const char* name;
    int answerAfterMs;  // -1: never
    End end;
    bool shown;
    unsigned char got;
    std::string text;  // the connection's error text afterwards
  } rows[] = {
      {"quick reply", 0, End::Reply, false, 0x2a, ""},
      {"slow reply", 1200, End::Reply, true, 0x2a, ""},
      {"no reply", -1, End::BoundReached, true, 0, "Przekroczony czas oczekiwania"_cp},
      {"Przerwij", -1, End::Button, true, 0, platform::TextWaitBrokenOff()},
      {"Escape", -1, End::Escape, true, 0, platform::TextWaitBrokenOff()},
      {"closed", -1, End::Close, true, 0, platform::TextWaitBrokenOff()},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::unique_ptr<zuva_test::RawPeer> peer(peerAnsweringAfter(row.answerAfterMs));
    LMSocket s("127.0.0.1", peer->port(), shortWaits());
    ASSERT_FALSE(s.Broken());

    // What the window showed, and the user's way of ending the wait once it has been up 300 ms.
    using Ending = zuva_test::ReplyWaitWatch::Ending;
    zuva_test::ReplyWaitWatch look(row.end == End::Button   ? Ending::Button
                                   : row.end == End::Escape ? Ending::Escape
                                   : row.end == End::Close  ? Ending::Close
                                                            : Ending::None);
    zuva_test::TickWatch ticks;
    QElapsedTimer took;
    took.start();
    const unsigned char got = ask(s);
    look.stop();

    EXPECT_EQ(got, row.got);
    EXPECT_EQ(s.ErrorText(), row.text);
    EXPECT_EQ(look.up, row.shown);
    if (row.shown) {
      EXPECT_TRUE(look.offered);
      EXPECT_TRUE(look.modal);
      EXPECT_EQ(platform::fromQt(look.message), "Trwa pobieranie danych");
      EXPECT_TRUE(look.workLeftForLater);
      EXPECT_TRUE(look.hourglass);
      // The window thread waited no longer than the short while before the window came up.
      EXPECT_LT(ticks.maxGap(), kReplyWaitGraceMs + 300);
    }
    if (row.end == End::Button || row.end == End::Escape || row.end == End::Close) {
      EXPECT_LT(took.elapsed(), 2500);
    }
    if (row.end == End::BoundReached) {
      EXPECT_GE(took.elapsed(), 2900);
      EXPECT_LT(took.elapsed(), 6000);
    }
    EXPECT_FALSE(w.isVisible());
    EXPECT_FALSE(w.ReplyWaiting());
    EXPECT_FALSE(w.PrzerwijButton->isVisible());
    EXPECT_FALSE(session::WorkerRunning());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    s.SetBroken("koniec");  // lets the peer go
  }
}

// Work the window thread takes up during the wait that asks for the same connection cannot
// interleave its request with the reply being waited for: the connection is given up instead.
TEST(ReplyWait, TheSameConnectionAskedAgainDuringTheWaitIsGivenUp) {
  zuva_test::Watchdog watchdog(30, "a request inside a reply wait");
  std::unique_ptr<zuva_test::RawPeer> peer(peerAnsweringAfter(-1));
  LMSocket s("127.0.0.1", peer->port(), shortWaits());
  ASSERT_FALSE(s.Broken());
  unsigned char inner = 1;
  QTimer::singleShot(kReplyWaitGraceMs + 200, [&] { inner = ask(s); });
  QElapsedTimer took;
  took.start();
  EXPECT_EQ(ask(s), 0);
  EXPECT_EQ(inner, 0);
  EXPECT_EQ(s.ErrorText(), "Zerwane połączenie"_cp);
  EXPECT_LT(took.elapsed(), 2500);
  EXPECT_FALSE(TOknoProgresji::instance().isVisible());
}

}  // namespace
