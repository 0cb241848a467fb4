/*
 * Provides a TCP client over non-blocking POSIX sockets, with Polish (CP1250) error texts.
 * connectTo tries each address the resolver gives, and readSome, writeSome and waitReadable wait
 * for the socket through pollFor. pollFor waits in slices of at most 50 ms, so that an
 * interruption request on the current QThread ends a wait soon with ECANCELED. noteWait records
 * that in brokenOff_, which stops connectTo from trying further addresses.
 */
#include "platform/tcp_socket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QThread>
#include <algorithm>
#include <chrono>

#include "platform/codepage.h"

namespace platform {

namespace {

// How often a waiting socket looks whether the user broke the wait off.
constexpr int kBreakOffSliceMs = 50;

// poll() restarted after signals, with the remaining time recomputed, in slices so that a wait
// the user broke off ends soon: then -1 with errno ECANCELED. between runs after each slice that
// saw nothing; true from it breaks the wait off the same way.
int pollFor(int fd, short events, int ms, short* revents, const std::function<bool()>& between = {}) {
  using Clock = std::chrono::steady_clock;
  // A negative ms counts as 0: one poll with a zero slice, so the call returns at once.
  const Clock::time_point end = Clock::now() + std::chrono::milliseconds(ms < 0 ? 0 : ms);
  pollfd p{fd, events, 0};
  for (;;) {
    if (waitBrokenOff()) {
      errno = ECANCELED;
      return -1;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
    // Each slice is the time left, capped at 50 ms and never below 0. For example, with 120 ms the
    // polls are about 50, 50 and then 20 ms; only after the last empty one does the call return 0.
    const int slice = static_cast<int>(std::max<long long>(0, std::min<long long>(left, kBreakOffSliceMs)));
    p.revents = 0;
    int r = ::poll(&p, 1, slice);
    if (r < 0 && errno == EINTR) continue;
    // between is asked only after a slice that saw nothing, never when the socket is ready.
    if (r == 0 && between && between()) {
      errno = ECANCELED;
      return -1;
    }
    // An empty slice with more than one slice still left keeps waiting, so 0 (timed out) comes
    // only from the final slice.
    if (r == 0 && left > kBreakOffSliceMs) continue;
    if (revents) *revents = p.revents;
    return r;
  }
}

}  // namespace

bool waitBrokenOff() {
  const QThread* thread = QThread::currentThread();
  return thread && thread->isInterruptionRequested();
}

std::string TextWaitBrokenOff() {
  using namespace literals;
  return "Oczekiwanie przerwane przez użytkownika"_cp;
}

// Passes the wait's result through unchanged, marking the socket broken off when the wait ended
// with ECANCELED.
int TcpSocket::noteWait(int r) {
  if (r < 0 && errno == ECANCELED) brokenOff_ = true;
  return r;
}

std::string socketErrorText(int err) {
  using namespace literals;
  switch (err) {
    case ECONNREFUSED: return "połączenie odrzucone"_cp;
    case ECONNRESET: return "połączenie zerwane przez drugą stronę"_cp;
    case EPIPE: return "połączenie zamknięte przez drugą stronę"_cp;
    case ETIMEDOUT: return "przekroczony czas oczekiwania"_cp;
    case EHOSTUNREACH: return "komputer nieosiągalny"_cp;
    case ECANCELED: return TextWaitBrokenOff();
    case ENETUNREACH: return "sieć nieosiągalna"_cp;
    default: break;
  }
  char buf[128];
  // The char* result is the GNU form of strerror_r, whose text may or may not be in buf.
  const char* s = strerror_r(err, buf, sizeof buf);
  return "błąd gniazda "_cp + std::to_string(err) + " (" + s + ")";
}

TcpSocket::~TcpSocket() { close(); }

void TcpSocket::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  connected_ = false;
}

bool TcpSocket::connectTo(const std::string& host, int port, int timeoutMs, std::string* error,
                          const std::function<bool()>& between) {
  using namespace literals;
  close();
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* list = nullptr;
  const std::string service = std::to_string(port);
  if (port <= 0 || port > 65535) {
    if (error) *error = "zły numer portu"_cp;
    return false;
  }
  int gai = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &list);
  if (gai != 0 || !list) {
    if (error) *error = "nieznany adres "_cp + host;
    return false;
  }
  int lastErr = ETIMEDOUT;
  for (addrinfo* a = list; a; a = a->ai_next) {
    // Non-blocking, so connect returns EINPROGRESS and each address gets its own full timeoutMs.
    int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
    if (fd < 0) {
      lastErr = errno;
      continue;
    }
    int r = ::connect(fd, a->ai_addr, a->ai_addrlen);
    if (r < 0 && errno == EINPROGRESS) {
      short rev = 0;
      r = noteWait(pollFor(fd, POLLOUT, timeoutMs, &rev, between));
      if (r == 0) {
        lastErr = ETIMEDOUT;
        r = -1;
      } else if (r > 0) {
        int soErr = 0;
        socklen_t len = sizeof soErr;
        ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &soErr, &len);
        if (soErr != 0) {
          lastErr = soErr;
          r = -1;
        } else {
          r = 0;
        }
      } else {
        lastErr = errno;
      }
    } else if (r < 0) {
      lastErr = errno;
    }
    if (r == 0) {
      int one = 1;
      ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
      fd_ = fd;
      connected_ = true;
      ::freeaddrinfo(list);
      return true;
    }
    ::close(fd);
    // Ends the loop over the address list; lastErr is then ECANCELED, so the error reads as the
    // wait broken off.
    if (brokenOff_) break;  // the user gave up the connection, not just this address
  }
  ::freeaddrinfo(list);
  if (error) *error = socketErrorText(lastErr);
  return false;
}

TcpSocket::Wait TcpSocket::waitReadable(int ms) {
  if (!connected()) return Wait::Closed;
  short rev = 0;
  int r = noteWait(pollFor(fd_, POLLIN, ms, &rev));
  if (r == 0) return Wait::TimedOut;
  if (r < 0) {
    connected_ = false;
    return Wait::Closed;
  }
  if (rev & POLLIN) return Wait::Ready;  // data, or the peer's orderly close, to be read
  connected_ = false;                     // error or hang-up with nothing left to read
  return Wait::Closed;
}

bool TcpSocket::bytesWaiting() {
  if (fd_ < 0 || !connected_) return false;
  unsigned char b = 0;
  ssize_t r;
  // MSG_PEEK leaves the byte to be read. A peer's close (0) also reads as nothing waiting.
  do r = ::recv(fd_, &b, 1, MSG_PEEK | MSG_DONTWAIT);
  while (r < 0 && errno == EINTR);
  return r > 0;
}

// Returns the bytes read, 0 when the socket is closed or the peer closed it, -2 on timeout with
// the connection kept, and -1 on error with error set and the socket marked closed.
long TcpSocket::readSome(void* data, std::size_t n, int ms, std::string* error) {
  if (!connected()) return 0;
  if (n == 0) return 0;
  for (;;) {
    ssize_t r = ::recv(fd_, data, n, 0);
    if (r > 0) return static_cast<long>(r);
    if (r == 0) {
      connected_ = false;
      return 0;
    }
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      short rev = 0;
      int p = noteWait(pollFor(fd_, POLLIN, ms, &rev));
      if (p == 0) return -2;
      if (p < 0) {
        if (error) *error = socketErrorText(errno);
        connected_ = false;
        return -1;
      }
      continue;
    }
    if (error) *error = socketErrorText(errno);
    connected_ = false;
    return -1;
  }
}

// Returns the bytes sent, 0 on timeout, -1 when not connected or the peer is gone (no text set),
// and -2 on other errors with text. A failed wait leaves connected_ as it was.
long TcpSocket::writeSome(const void* data, std::size_t n, int ms, std::string* error) {
  if (!connected()) return -1;
  if (n == 0) return 0;
  for (;;) {
    // MSG_NOSIGNAL turns a write to a closed peer into EPIPE instead of SIGPIPE.
    ssize_t r = ::send(fd_, data, n, MSG_NOSIGNAL);
    if (r >= 0) return static_cast<long>(r);
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      short rev = 0;
      int p = noteWait(pollFor(fd_, POLLOUT, ms, &rev));
      if (p == 0) return 0;
      if (p < 0) {
        if (error) *error = socketErrorText(errno);
        return -2;
      }
      continue;  // room, or POLLERR/POLLHUP whose reason the next send reports
    }
    const int err = errno;
    connected_ = false;
    if (err == EPIPE || err == ECONNRESET) return -1;
    if (error) *error = socketErrorText(err);
    return -2;
  }
}

}  // namespace platform
