// The bounds of the waits on a peer: the time limit of a request holds for its whole reply, so a
// peer that trickles its bytes cannot hold a request longer than one that sends nothing; and the
// wait for a peer to take the connection is shown on the window thread and can be broken off.
#include <QElapsedTimer>
#include <QLabel>
#include <QTemporaryDir>
#include <QDir>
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
#include "session/http_socket.h"
#include "session/lm_socket.h"
#include "session/wait_window.h"
#include "session/worker_state.h"

using namespace session;
using platform::literals::operator""_cp;

namespace {

constexpr int kBoundMs = 1000;

// The catalogue's waits made short: 10 x 2 steps of 50 ms.
ConnectionWaits stepWaits() {
  ConnectionWaits w;
  w.connectMs = 5000;
  w.ioMs = 200;
  w.stepMs = 50;
  w.waitFactor = 2;
  w.keepAliveMs = 0;
  return w;
}

// The import window's: the steps of the catalogue, a reply wait of its own.
ConnectionWaits replyWaits() {
  ConnectionWaits w;
  w.connectMs = 5000;
  w.replyMs = kBoundMs;
  w.keepAliveMs = 0;
  return w;
}

// Takes the request up to its zero byte.
void readRequest(int fd) {
  char c;
  while (::recv(fd, &c, 1, 0) > 0 && c != '\0') {
  }
}

// A peer that reads one request and answers it in pieces, gapMs apart (nothing when pieces is
// 0), until the test lets it go; then waits for the client to close.
class PacedPeer {
 public:
  PacedPeer(std::string answer, int pieces, int gapMs)
      : peer_([this, answer, pieces, gapMs](int fd) {
          readRequest(fd);
          const std::size_t size = pieces > 0 ? (answer.size() + pieces - 1) / std::size_t(pieces) : 0;
          for (std::size_t at = 0; size > 0 && at < answer.size() && !stop_; at += size) {
            std::this_thread::sleep_for(std::chrono::milliseconds(gapMs));
            if (!zuva_test::sendAll(fd, answer.substr(at, size))) break;
          }
          zuva_test::drain(fd);
        }) {}
  ~PacedPeer() { stop_ = true; }
  int port() const { return peer_.port(); }
  void stop() { stop_ = true; }

 private:
  std::atomic<bool> stop_{false};
  zuva_test::RawPeer peer_;
};

std::string httpReply(const std::string& body) {
  return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

}  // namespace

TEST(WholeReplyWait, ATrickledReplyIsHeldToTheBoundOfTheWholeRequest) {
  zuva_test::Watchdog watchdog(120, "whole reply waits");
  enum class Socket { Catalogue, ImportSource, ListDownload };
  enum class Peer { Silent, Trickle, InTime };
  struct Row {
    Socket socket;
    Peer peer;
  };
  std::vector<Row> rows;
  for (Socket s : {Socket::Catalogue, Socket::ImportSource, Socket::ListDownload})
    for (Peer p : {Peer::Silent, Peer::Trickle, Peer::InTime}) rows.push_back({s, p});
  const char* socketNames[] = {"catalogue", "import source", "list download"};
  const char* peerNames[] = {"silent", "trickle", "in time"};
  const std::string timedOut = "Przekroczony czas oczekiwania"_cp;
  for (const bool onWindowThread : {true, false}) {
    for (const Row& row : rows) {
      SCOPED_TRACE(std::string(socketNames[int(row.socket)]) + ", " + peerNames[int(row.peer)] +
                   (onWindowThread ? ", window thread" : ", worker"));
      const bool http = row.socket == Socket::ListDownload;
      // A byte every 40 ms takes far longer than the bound; five pieces 40 ms apart come well
      // within it.
      const std::string text(100, 'a');
      const std::string answer = http ? httpReply(text) : text + std::string(1, '\0');
      const int pieces = row.peer == Peer::Silent ? 0 : row.peer == Peer::Trickle ? int(answer.size()) : 5;
      PacedPeer peer(answer, pieces, 40);
      const ConnectionWaits waits = row.socket == Socket::ImportSource ? replyWaits() : stepWaits();

      QTemporaryDir dir;
      const std::string file = QDir(dir.path()).filePath("lista.ini").toStdString();
      std::string got, error;
      auto request = [&] {
        if (http) {
          error = PobierzListeKatalogow("127.0.0.1/lista.ini", file, peer.port(),
                                        [](const std::string&) { return true; }, waits);
          got = zuva_test::readBytes(file);
          return;
        }
        LMSocket s("127.0.0.1", peer.port(), waits);
        s.ResetRequest();
        s.PutString("?");
        s.Send();
        got = s.GetString();
        s.EnableKeepAlive();
        error = s.ErrorText();
        peer.stop();
      };
      zuva_test::TickWatch ticks;
      QElapsedTimer took;
      took.start();
      if (onWindowThread) {
        request();
      } else {
        std::thread worker(request);
        worker.join();
      }
      const qint64 ms = took.elapsed();
      if (row.peer == Peer::InTime) {
        EXPECT_EQ(error, "");
        EXPECT_EQ(got, text);
      } else {
        EXPECT_EQ(error, timedOut);
        EXPECT_NE(got, text);
        EXPECT_GE(ms, kBoundMs - 100);
        EXPECT_LT(ms, kBoundMs + 1500);
      }
      if (onWindowThread) {
        // The window thread went on turning through the wait, the window down at its end.
        EXPECT_LT(ticks.maxGap(), kReplyWaitGraceMs + 300);
        EXPECT_FALSE(TOknoProgresji::instance().isVisible());
        EXPECT_FALSE(WorkerRunning());
      }
    }
  }
}

TEST(ConnectWait, AConnectNobodyTakesIsShownOnTheWindowThreadAndCanBeBrokenOff) {
  zuva_test::Watchdog watchdog(60, "connect waits");
  TOknoProgresji& w = TOknoProgresji::instance();
  enum class End { Connected, TimeOut, Button, Escape };
  struct Row {
    const char* name;
    bool onWindowThread;
    End end;
  } rows[] = {
      {"a peer that takes it", true, End::Connected},
      {"no answer", true, End::TimeOut},
      {"Przerwij", true, End::Button},
      {"Escape", true, End::Escape},
      {"no answer on a worker", false, End::TimeOut},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    zuva_test::FullListener full;
    std::unique_ptr<zuva_test::RawPeer> taking;
    int port = full.port();
    if (row.end == End::Connected) {
      taking = std::make_unique<zuva_test::RawPeer>([](int fd) { zuva_test::drain(fd); });
      port = taking->port();
    }
    ConnectionWaits waits = stepWaits();
    waits.connectMs = row.end == End::TimeOut ? 1500 : 5000;

    using Ending = zuva_test::ReplyWaitWatch::Ending;
    zuva_test::ReplyWaitWatch look(row.end == End::Button   ? Ending::Button
                                   : row.end == End::Escape ? Ending::Escape
                                                            : Ending::None);
    zuva_test::TickWatch ticks;
    QElapsedTimer took;
    took.start();
    bool broken = false;
    std::string error;
    auto connect = [&] {
      LMSocket s("127.0.0.1", port, waits);
      broken = s.Broken();
      error = s.ErrorText();
    };
    if (row.onWindowThread) {
      connect();
    } else {
      std::thread worker(connect);
      worker.join();
    }
    const qint64 ms = took.elapsed();
    look.stop();

    switch (row.end) {
      case End::Connected:
        EXPECT_FALSE(broken);
        EXPECT_FALSE(look.up);
        break;
      case End::TimeOut:
        // The connect keeps its time-out and its text.
        EXPECT_EQ(error, "Brak połączenia z serwerem "_cp + "127.0.0.1/" + std::to_string(port));
        EXPECT_GE(ms, 1400);
        EXPECT_LT(ms, 3500);
        EXPECT_EQ(look.up, row.onWindowThread);
        break;
      case End::Button:
      case End::Escape:
        EXPECT_TRUE(broken);
        EXPECT_EQ(error, platform::TextWaitBrokenOff());
        EXPECT_LT(ms, 2500);
        EXPECT_TRUE(look.up);
        break;
    }
    if (look.up) {
      EXPECT_TRUE(look.offered);
      EXPECT_EQ(platform::fromQt(look.message), "Trwa pobieranie danych");
    }
    if (row.onWindowThread) {
      EXPECT_LT(ticks.maxGap(), kReplyWaitGraceMs + 300);
    }
    EXPECT_FALSE(w.isVisible());
    EXPECT_FALSE(w.ReplyWaiting());
    EXPECT_FALSE(WorkerRunning());
  }
}
