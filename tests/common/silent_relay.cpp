/*
 * Sits between test clients and a loopback server, with one acceptor thread and one relay thread
 * per connection. Each connection's Link holds atomic requests that the public calls set under
 * mutex_, and that the connection's relay thread reads and consumes as bytes pass. The destructor
 * sets stop_, and every thread notices it within one poll slice, so the joins end. Replies are
 * spoiled per recv, so "a reply" means whatever one read from the server returned.
 */
#include "common/silent_relay.h"

#include "common/raw_peer.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <utility>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <linux/sockios.h>
#include <unistd.h>

namespace zuva_test {

// Shared by shared_ptr between links_ and the relay thread, so it outlives either; its fields are
// atomics because both sides touch them without the mutex.
struct SilentRelay::Link {
  std::atomic<bool> silent{false};
  std::atomic<int> spoil{0};  // what becomes of the next reply (kCut, kGarble)
  std::atomic<int> skip{0};   // replies passed on before it
  std::atomic<int> trail{0};  // the garbage behind a trailed reply
  std::atomic<int> late{0};   // garbage to send now
  std::atomic<int> lateSent{0};
  std::atomic<bool> ended{false};
};

namespace {

// How often the relay's threads look whether they are to stop.
constexpr int kSliceMs = 50;
constexpr int kCut = 1;
constexpr int kGarble = 2;
constexpr int kTrail = 3;

}  // namespace

SilentRelay::SilentRelay(int targetPort) : targetPort_(targetPort) {
  listen_ = listenLoopback(8, port_);
  acceptor_ = std::thread([this] { acceptLoop(); });
}

SilentRelay::~SilentRelay() {
  stop_ = true;
  acceptor_.join();
  for (std::thread& t : threads_) t.join();
  ::close(listen_);
}

// The relay-wide flag is set first so that connections accepted from now on copy it; the loop then
// quiets the ones already open.
void SilentRelay::Silence() {
  silent_ = true;
  std::lock_guard<std::mutex> l(mutex_);
  for (const auto& link : links_) link->silent = true;
}

// Clears only the relay-wide flag; a Link already silent is never unset.
void SilentRelay::Resume() { silent_ = false; }

// skip is reset so that the very next reply is cut, whatever count an earlier Garble left.
void SilentRelay::Cut() {
  std::lock_guard<std::mutex> l(mutex_);
  for (const auto& link : links_) {
    link->skip = 0;
    link->spoil = kCut;
  }
}

void SilentRelay::Garble(int skip) {
  std::lock_guard<std::mutex> l(mutex_);
  for (const auto& link : links_) {
    link->skip = skip;
    link->spoil = kGarble;
  }
}

// Each live link's lateSent count is noted before late is set; the wait below returns once each
// count moves, its link ends, or 10 s pass.
void SilentRelay::LateGarbage(int bytes) {
  std::vector<std::pair<std::shared_ptr<Link>, int>> sent;
  {
    std::lock_guard<std::mutex> l(mutex_);
    for (const auto& link : links_) {
      if (link->ended) continue;
      sent.emplace_back(link, link->lateSent.load());
      link->late = bytes;
    }
  }
  // The relay's thread of each connection sends them within a slice.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  for (const auto& [link, before] : sent)
    while (link->lateSent == before && !link->ended && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

void SilentRelay::Trail(int bytes) {
  std::lock_guard<std::mutex> l(mutex_);
  for (const auto& link : links_) {
    link->skip = 0;
    link->trail = bytes;
    link->spoil = kTrail;
  }
}

void SilentRelay::acceptLoop() {
  while (!stop_) {
    pollfd p{listen_, POLLIN, 0};
    // The time-out lets the loop see stop_ at least once a slice even when no client comes.
    if (::poll(&p, 1, kSliceMs) <= 0) continue;
    const int client = ::accept(listen_, nullptr, nullptr);
    if (client < 0) continue;
    const int server = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(targetPort_));
    // Each accepted client gets its own new connection to the target; if that fails the client is
    // closed at once.
    if (::connect(server, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
      ::close(server);
      ::close(client);
      continue;
    }
    ++accepted_;
    auto link = std::make_shared<Link>();
    link->silent = silent_.load();
    std::lock_guard<std::mutex> l(mutex_);
    links_.push_back(link);
    threads_.emplace_back([client, server, link, this] { relay(client, server, link, stop_); });
  }
}

void SilentRelay::relay(int client, int server, const std::shared_ptr<Link>& link, const std::atomic<bool>& stop) {
  char buf[65536];
  bool serverOpen = true;
  while (!stop) {
    // exchange(0) consumes the request, so one LateGarbage call sends its bytes only once.
    if (const int late = link->late.exchange(0); late > 0) {
      const std::vector<char> garbage(static_cast<std::size_t>(late), static_cast<char>(0xFF));
      const bool ok = sendAll(client, garbage.data(), garbage.size());
      // Sent is not yet there: wait until the client's side has taken them (nothing left
      // unacknowledged), so that whoever asked for them finds them waiting at the client.
      const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
      // SIOCOUTQ gives the bytes not yet acknowledged by the peer; queued starts at 1 only so that
      // the loop runs, and it stops at 0 or after 2 s.
      for (int queued = 1; ok && std::chrono::steady_clock::now() < until;) {
        if (::ioctl(client, SIOCOUTQ, &queued) != 0 || queued == 0) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      // Counted even when sending failed, so that LateGarbage's wait ends.
      ++link->lateSent;
      if (!ok) break;
    }
    // A negative descriptor makes poll ignore the server's slot once a silent link's server has
    // closed.
    pollfd p[2] = {{client, POLLIN, 0}, {serverOpen ? server : -1, POLLIN, 0}};
    if (::poll(p, 2, kSliceMs) <= 0) continue;
    if (p[0].revents & (POLLIN | POLLHUP | POLLERR)) {
      const ssize_t n = ::recv(client, buf, sizeof buf, 0);
      if (n <= 0) break;  // the client went away
      if (!link->silent && !sendAll(server, buf, static_cast<std::size_t>(n))) break;
    }
    if (p[1].revents & (POLLIN | POLLHUP | POLLERR)) {
      const ssize_t n = ::recv(server, buf, sizeof buf, 0);
      if (n <= 0) {
        if (!link->silent) break;  // passed on as the client's end
        serverOpen = false;  // a quiet source stays quiet
        continue;
      }
      if (link->silent) continue;
      int spoil = 0;
      // skip is counted down only while a spoil is pending. With Garble(2), the first two replies
      // leave skip at 1, then 0, and the third reply takes the spoil.
      if (link->spoil != 0 && link->skip-- <= 0) spoil = link->spoil.exchange(0);
      if (spoil == kCut) {
        // Half of this read, rounded down: 9 bytes read gives 4 passed, and the break then closes
        // both sockets.
        sendAll(client, buf, static_cast<std::size_t>(n) / 2);
        break;
      }
      if (spoil == kGarble) std::fill(buf, buf + n, static_cast<char>(0xFF));
      std::size_t length = static_cast<std::size_t>(n);
      if (spoil == kTrail) {
        // In the same write as the reply, so that it arrives with it.
        const std::size_t extra = std::min(static_cast<std::size_t>(link->trail.load()), sizeof buf - length);
        std::fill(buf + length, buf + length + extra, static_cast<char>(0xFF));
        length += extra;
      }
      if (!sendAll(client, buf, length)) break;
    }
  }
  // Tells LateGarbage to neither target nor wait for this connection any more.
  link->ended = true;
  ::close(server);
  ::close(client);
}

}  // namespace zuva_test
