/*
 * Acts as a small Z39.50 target on a loopback port that the kernel picks. An acceptor thread gives
 * each connection its own thread. That thread gathers bytes until a whole BER element is in,
 * builds a fixed answer from the request's tag, and sends it the way the Script says: at once, not
 * at all, byte by byte, or half and then closed. A mutex guards the script and the per-tag counts,
 * which both the serving threads and the test touch.
 */
#include "common/z3950_target.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

#include "retrieval/ber.h"

namespace zuva_test {
namespace {

using retrieval::Encode;
using retrieval::kContext;
using retrieval::kUniversal;

std::string ctx(int tag, const std::string& v) { return Encode(kContext, false, tag, v); }
std::string cons(int tag, const std::string& v) { return Encode(kContext, true, tag, v); }

std::string initResponse() {
  // Options: search, present, scan and the rest a client asks for.
  return cons(21, ctx(3, std::string("\x00\xE0", 2)) + ctx(4, std::string("\x00\xE9\xA2", 3)) +
                      ctx(12, std::string("\x01", 1)));
}

std::string searchResponse(int32_t count) {
  return cons(23, ctx(23, retrieval::IntToBer(count)) + ctx(24, std::string("\x00", 1)) +
                      ctx(22, std::string("\x01", 1)));
}

std::string presentResponse(int32_t start, int32_t count, bool sutrs) {
  std::string list;
  // The loop builds records start to start+count-1. Each is an EXTERNAL holding either the SUTRS
  // syntax with a line of text or the other syntax with record(k).
  for (int32_t k = start; k < start + count; ++k) {
    // SUTRS is the single-ASN1-type [0] of the EXTERNAL, holding a GeneralString.
    const std::string rec = cons(
        1, Encode(kUniversal, true, 8,
                  sutrs ? Encode(kUniversal, false, 6, retrieval::EncodeOid("1.2.840.10003.5.101")) +
                              cons(0, Encode(kUniversal, false, 27, "Kot w butach " + std::to_string(k)))
                        : Encode(kUniversal, false, 6, retrieval::EncodeOid("1.2.840.10003.5.10")) +
                              ctx(1, Z3950Target::record(k))));
    list += Encode(kUniversal, true, 16, ctx(0, "Default") + cons(1, rec));
  }
  return cons(25, ctx(24, retrieval::IntToBer(count)) + ctx(27, std::string("\x00", 1)) + cons(28, list));
}

std::string scanResponse() {
  std::string list;
  for (const char* t : {"kot", "kotek", "koty"}) list += cons(1, ctx(45, t));
  return cons(36, ctx(4, std::string("\x00", 1)) + cons(7, cons(1, list)));
}

int32_t intOf(const retrieval::DataElement& e, int tag, int32_t fallback) {
  const retrieval::DataElement* c = e.child(tag);
  return c ? retrieval::BerToInt(c->value) : fallback;
}

// Sends every byte unless the target stops; false when the client has gone.
bool sendAll(int fd, const std::string& data) {
  std::size_t off = 0;
  while (off < data.size()) {
    // MSG_NOSIGNAL makes a send to a client that has closed fail, instead of raising SIGPIPE and
    // ending the test program.
    const ssize_t r = ::send(fd, data.data() + off, data.size() - off, MSG_NOSIGNAL);
    if (r <= 0) return false;
    off += static_cast<std::size_t>(r);
  }
  return true;
}

}  // namespace

std::string Z3950Target::record(int32_t position) {
  // A leader and the record terminator: a record of kind "a" with no fields; the position is in
  // the leader's record status area, so each record differs.
  std::string n = std::to_string(position % 10);
  // Position 12 gives "00026nam2", sixteen blanks and the terminator: 26 bytes, as the leading
  // length says. Positions ten apart give equal records.
  return "00026n" + std::string("am") + n + std::string(16, ' ') + "\x1D";
}

Z3950Target::Z3950Target(int32_t hits) : hits_(hits) {
  listen_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  // sin_port is left 0, so bind takes a free port, which getsockname reads back. port_ is set only
  // when all four calls succeed, and only then does the acceptor start.
  if (listen_ >= 0 && ::bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && ::listen(listen_, 8) == 0 &&
      ::getsockname(listen_, reinterpret_cast<sockaddr*>(&a), &len) == 0)
    port_ = ntohs(a.sin_port);
  if (port_ > 0) acceptor_ = std::thread([this] { acceptLoop(); });
}

Z3950Target::~Z3950Target() {
  stop_ = true;
  // The acceptor is joined before servers_ is walked, because only the acceptor adds to servers_.
  // Each thread sees stop_ within one 50 ms poll.
  if (acceptor_.joinable()) acceptor_.join();
  for (std::thread& t : servers_)
    if (t.joinable()) t.join();
  if (listen_ >= 0) ::close(listen_);
}

void Z3950Target::setScript(const Script& script) {
  std::lock_guard<std::mutex> l(m_);
  script_ = script;
}

int Z3950Target::requests(int tag) const {
  std::lock_guard<std::mutex> l(m_);
  return tag >= 0 && tag < int(counts_.size()) ? counts_[tag] : 0;
}

void Z3950Target::acceptLoop() {
  while (!stop_) {
    pollfd p{listen_, POLLIN, 0};
    if (::poll(&p, 1, 50) != 1) continue;
    const int fd = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    ++connections_;
    // The socket is closed when serve returns, whatever made it return.
    servers_.emplace_back([this, fd] {
      serve(fd);
      ::close(fd);
    });
  }
}

void Z3950Target::serve(int fd) {
  std::string got;
  char buf[4096];
  while (!stop_) {
    pollfd p{fd, POLLIN, 0};
    const int r = ::poll(&p, 1, 50);
    if (r == 0) continue;
    if (r < 0) return;
    const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n <= 0) return;  // the client closed
    got.append(buf, std::size_t(n));
    std::size_t used = 0;
    // got may hold part of a request. used gives the length of the first whole element, which is
    // cut off and answered; the remaining bytes stay in got.
    if (!retrieval::DecodeBuffer(got, &used)) continue;
    const std::string request = got.substr(0, used);
    got.erase(0, used);
    Behaviour how = Behaviour::Answer;
    int trickleMs = 1000;
    const std::string response = respond(request, how);
    {
      std::lock_guard<std::mutex> l(m_);
      trickleMs = script_.trickleMs;
    }
    switch (how) {
      case Behaviour::Answer:
        if (!sendAll(fd, response)) return;
        break;
      case Behaviour::Silent:
        break;  // reads on, answers nothing
      case Behaviour::Trickle:
        // Trickle sends one byte per trickleMs, so a 40-byte answer at 1000 ms takes about 40 s
        // unless stop_ is set.
        for (char c : response) {
          if (stop_ || !sendAll(fd, std::string(1, c))) return;
          // Waits in small steps, so that the target stops soon at the test's end.
          for (int waited = 0; waited < trickleMs && !stop_; waited += 10)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        break;
      case Behaviour::Cut:
        // Cut sends half the answer, rounded down; returning then closes the socket.
        sendAll(fd, response.substr(0, response.size() / 2));
        return;
    }
  }
}

std::string Z3950Target::respond(const std::string& request, Behaviour& how) {
  const std::optional<retrieval::DataElement> e = retrieval::DecodeBuffer(request);
  if (!e) return {};
  std::lock_guard<std::mutex> l(m_);
  if (e->tag >= 0 && e->tag < int(counts_.size())) ++counts_[e->tag];
  switch (e->tag) {
    case 20:
      how = script_.init;
      return initResponse();
    case 22:
      how = script_.search;
      return searchResponse(hits_);
    case 24: {
      how = script_.present;
      // With 25 hits, start 21 and 10 records asked, the count is min(10, 5) = 5, giving records
      // 21 to 25. Start 30 gives a count of -4, which is sent as 0.
      int32_t start = std::max<int32_t>(1, intOf(*e, 30, 1));
      int32_t count = std::min<int32_t>(intOf(*e, 29, 0), hits_ - start + 1);
      return presentResponse(start, std::max<int32_t>(count, 0), script_.sutrs);
    }
    case 35:
      how = script_.scan;
      return scanResponse();
    default:
      // Any other tag is still counted above; it gets no answer, and the connection stays open.
      how = Behaviour::Silent;
      return {};
  }
}

}  // namespace zuva_test
