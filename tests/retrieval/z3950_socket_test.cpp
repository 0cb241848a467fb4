// The Z39.50 connection over a real socket against small in-test peers that misbehave: one that
// never answers, one that closes, one that stops halfway through a response, one that sends a
// length no response may have, and one that never reads.
#include "retrieval/z3950_socket.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <future>
#include <thread>

#include "platform/codepage.h"
#include "retrieval/ber_test_support.h"
#include "retrieval/z3950_query.h"

using namespace platform::literals;
using namespace retrieval;
using zuva_test::hex;

namespace {

// Waits that keep the tests fast; the target's failures show in milliseconds.
constexpr SocketWaits kShort{2000, 300, 300, 300};

// A loopback listener on a port of the kernel's choosing. Connections wait in its backlog until
// the peer routine (run on a thread of its own) accepts one.
class Listener {
 public:
  Listener() {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        ::listen(fd_, 4) == 0 && ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) == 0)
      port_ = ntohs(a.sin_port);
  }
  ~Listener() {
    if (peer_.joinable()) peer_.join();
    if (fd_ >= 0) ::close(fd_);
  }
  int port() const { return port_; }

  // Runs fn with the first accepted connection (or -1 when none came within 10 s).
  void serve(std::function<void(int)> fn) {
    peer_ = std::thread([this, fn] {
      pollfd p{fd_, POLLIN, 0};
      const int conn = ::poll(&p, 1, 10000) == 1 ? ::accept(fd_, nullptr, nullptr) : -1;
      fn(conn);
      if (conn >= 0) ::close(conn);
    });
  }
  void join() {
    if (peer_.joinable()) peer_.join();
  }

 private:
  int fd_ = -1;
  int port_ = 0;
  std::thread peer_;
};

// Reads one whole request PDU of the client (empty when none came within 10 s).
std::string readRequest(int fd) {
  std::string got;
  char buf[4096];
  while (!DecodeBuffer(got)) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 10000) != 1) return {};
    const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n <= 0) return {};
    got.append(buf, std::size_t(n));
  }
  return got;
}

// True when the client closes its end within 10 s.
bool closedByClient(int fd) {
  char buf[256];
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 10000) != 1) return false;
    const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n <= 0) return true;
  }
}

void sendAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n <= 0) return;
    bytes.remove_prefix(std::size_t(n));
  }
}

std::string initResponse() {
  return Encode(kContext, true, 21,
                Encode(kContext, false, 3, hex("00 E0")) + Encode(kContext, false, 4, hex("00 E9 A2")) +
                    Encode(kContext, false, 12, hex("01")));
}

}  // namespace

TEST(Z3950Socket, PeerFailuresGiveTheirTextsAndEndTheConnection) {
  struct Row {
    const char* name;
    // What the peer does with the connection once it has read the Init request; returns
    // whether the client closed its end afterwards (true when the peer does not look).
    std::function<bool(int)> peer;
    std::string text;
  };
  const std::vector<Row> rows = {
      {"silent", [](int fd) { return closedByClient(fd); }, "Brak odpowiedzi w zadanym czasie"_cp},
      {"closes", [](int) { return true; }, "Połączenie zostało przerwane"_cp},
      {"half a response",
       [](int fd) {
         sendAll(fd, initResponse().substr(0, 5));
         return closedByClient(fd);
       },
       "Brak odpowiedzi w zadanym czasie"_cp},
      {"length beyond every response",
       [](int fd) {
         sendAll(fd, hex("B5 84 7F FF FF FF 00"));
         return closedByClient(fd);
       },
       "Błędna struktura odpowiedzi"_cp},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Listener listener;
    ASSERT_GT(listener.port(), 0);
    bool sawRequest = false, clientClosed = false;
    listener.serve([&](int fd) {
      if (fd < 0) return;
      sawRequest = !readRequest(fd).empty();
      clientClosed = row.peer(fd);
    });
    Z3950Client client(SocketTransportFactory(kShort));
    client.setMessageSink([](const std::string&) {});
    EXPECT_FALSE(client.Connect("127.0.0.1", listener.port(), "", ""));
    EXPECT_EQ(client.error(), row.text);
    // The client's own text for a broken exchange; nothing more reaches the peer.
    EXPECT_EQ(client.Search("Default", EncodeTerm("kot", {4}), 7, 7), "Przerwane połączenie"_cp);
    listener.join();
    EXPECT_TRUE(sawRequest);
    EXPECT_TRUE(clientClosed);
  }
}

TEST(Z3950Socket, ARefusedConnectionReportsTheSocketsReason) {
  int port = 0;
  {
    Listener gone;  // a port that was free a moment ago and has nobody listening now
    port = gone.port();
  }
  Z3950Client client(SocketTransportFactory(kShort));
  EXPECT_FALSE(client.Connect("127.0.0.1", port, "jan", "tajne"));
  EXPECT_EQ(client.error(), "połączenie odrzucone"_cp);
  EXPECT_FALSE(client.connected());
}

TEST(Z3950Socket, AWriteThePeerDoesNotTakeEndsTheExchange) {
  Listener listener;
  ASSERT_GT(listener.port(), 0);
  std::promise<void> done;
  std::shared_future<void> finished = done.get_future().share();
  listener.serve([finished](int) { finished.wait_for(std::chrono::seconds(30)); });  // reads nothing
  auto socket = std::make_unique<platform::TcpSocket>();
  ASSERT_TRUE(socket->connectTo("127.0.0.1", listener.port(), 2000, nullptr));
  SocketByteStream stream(std::move(socket), kShort);
  // More than every socket buffer between the two ends can hold.
  const bool written = stream.WriteAll(std::string(64 << 20, 'x'));
  done.set_value();
  EXPECT_FALSE(written);
  EXPECT_EQ(stream.error(), "Serwer nie przyjmuje danych w zadanym czasie"_cp);
  EXPECT_FALSE(stream.WriteAll("x"));
  std::string out;
  EXPECT_FALSE(stream.ReadExactly(1, out));
}

TEST(Z3950Socket, ResponsesArriveInPiecesAndANewRequestDropsWhatFollowedTheLast) {
  Listener listener;
  ASSERT_GT(listener.port(), 0);
  const std::string answer = initResponse();
  // The peer keeps its own copy: it may still be inside its last send when the test ends.
  listener.serve([answer](int fd) {
    if (fd < 0) return;
    readRequest(fd);
    // The first response byte by byte, the second at once with junk behind it.
    for (char c : answer) sendAll(fd, std::string(1, c));
    sendAll(fd, answer + std::string("\x30\x84\xFF", 3));
    readRequest(fd);
    sendAll(fd, answer);
    closedByClient(fd);
  });
  const std::string request = Encode(kContext, true, 20, "");
  std::string error;
  std::unique_ptr<Z3950Transport> t = OpenZ3950Connection("127.0.0.1", listener.port(), error, kShort);
  ASSERT_TRUE(t) << error;
  ASSERT_TRUE(t->SendPdu(request, request));
  for (int i = 0; i < 2; ++i) {
    std::optional<DataElement> root = t->ReceivePdu();
    ASSERT_TRUE(root) << t->error();
    EXPECT_EQ(root->tag, 21);
  }
  ASSERT_TRUE(t->SendPdu(request, request));
  std::optional<DataElement> third = t->ReceivePdu();
  ASSERT_TRUE(third) << t->error();
  EXPECT_EQ(third->length, int32_t(answer.size()));
  t.reset();
}

// The reply wait holds for the whole response: a target that sends a byte well within each answer
// wait, but not the whole response within the reply wait, ends the exchange as a silent one does.
TEST(Z3950Socket, AResponseTrickledPastTheReplyWaitEndsTheExchange) {
  constexpr SocketWaits kWaits{2000, 600, 600, 600, 1000};
  const std::string answer = initResponse();
  struct Row {
    const char* name;
    int pieces;  // 0: nothing comes
    int gapMs;
    bool whole;
  } rows[] = {
      {"silent", 0, 0, false},
      {"a byte every 150 ms", int(answer.size()), 150, false},
      {"in pieces within the reply wait", 3, 100, true},
  };
  ASSERT_GT(answer.size() * 150, 2u * 1000u);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Listener listener;
    ASSERT_GT(listener.port(), 0);
    listener.serve([answer, row](int fd) {
      if (fd < 0) return;
      readRequest(fd);
      const std::size_t size = row.pieces > 0 ? (answer.size() + row.pieces - 1) / std::size_t(row.pieces) : 0;
      for (std::size_t at = 0; size > 0 && at < answer.size(); at += size) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, row.gapMs) != 0) return;  // the client gave up and closed
        sendAll(fd, answer.substr(at, size));
      }
      closedByClient(fd);
    });
    const std::string request = Encode(kContext, true, 20, "");
    std::string error;
    std::unique_ptr<Z3950Transport> t = OpenZ3950Connection("127.0.0.1", listener.port(), error, kWaits);
    ASSERT_TRUE(t) << error;
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(t->SendPdu(request, request));
    std::optional<DataElement> root = t->ReceivePdu();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    if (row.whole) {
      ASSERT_TRUE(root) << t->error();
      EXPECT_EQ(root->tag, 21);
    } else {
      EXPECT_FALSE(root);
      EXPECT_EQ(t->error(), "Brak odpowiedzi w zadanym czasie"_cp);
      EXPECT_LT(ms, 1000 + 700);
    }
    t.reset();
  }
}
