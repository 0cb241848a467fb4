#pragma once
// A scripted loopback peer: a listening socket on a free loopback port whose one accepted
// connection is handed to a script on its own thread, byte by byte, with a few helpers for the
// script. For the connection tests that need exact bytes and faults a real server does not make.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>

namespace zuva_test {

// A socket listening on a free port of the loopback address, its port in port; receiveBuffer > 0
// sets the receive buffer its accepted connections get.
inline int listenLoopback(int backlog, int& port, int receiveBuffer = 0) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (receiveBuffer > 0) ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  ::listen(fd, backlog);
  socklen_t len = sizeof a;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  port = ntohs(a.sin_port);
  return fd;
}

class RawPeer {
 public:
  // receiveBuffer > 0 sets the accepted connection's receive buffer (a peer that fills up soon).
  explicit RawPeer(std::function<void(int fd)> script, int receiveBuffer = 0) {
    listen_ = listenLoopback(1, port_, receiveBuffer);
    thread_ = std::thread([this, script] {
      const int fd = ::accept(listen_, nullptr, nullptr);
      if (fd < 0) return;
      script(fd);
      ::close(fd);
    });
  }
  ~RawPeer() {
    ::shutdown(listen_, SHUT_RDWR);
    thread_.join();
    ::close(listen_);
  }
  RawPeer(const RawPeer&) = delete;
  RawPeer& operator=(const RawPeer&) = delete;
  int port() const { return port_; }

 private:
  int listen_ = -1;
  int port_ = 0;
  std::thread thread_;
};

// A loopback listener whose queue of connections is full: it takes no more, so a connect to its
// port waits until the connector's time-out (a host that accepts nothing in time).
class FullListener {
 public:
  FullListener() {
    listen_ = listenLoopback(0, port_);
    filler_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<std::uint16_t>(port_));
    ::connect(filler_, reinterpret_cast<sockaddr*>(&a), sizeof a);
  }
  ~FullListener() {
    ::close(filler_);
    ::close(listen_);
  }
  FullListener(const FullListener&) = delete;
  FullListener& operator=(const FullListener&) = delete;
  int port() const { return port_; }

 private:
  int listen_ = -1, filler_ = -1, port_ = 0;
};

// Sends every byte; false when the connection failed first.
inline bool sendAll(int fd, const char* data, std::size_t n) {
  while (n > 0) {
    const ssize_t r = ::send(fd, data, n, MSG_NOSIGNAL);
    if (r <= 0) return false;
    data += r;
    n -= static_cast<std::size_t>(r);
  }
  return true;
}
inline bool sendAll(int fd, const std::string& data) { return sendAll(fd, data.data(), data.size()); }

// Reads exactly n bytes (less when the client closes).
inline std::string recvN(int fd, std::size_t n) {
  std::string s;
  char buf[65536];
  while (s.size() < n) {
    const ssize_t r = ::recv(fd, buf, std::min(sizeof buf, n - s.size()), 0);
    if (r <= 0) break;
    s.append(buf, static_cast<std::size_t>(r));
  }
  return s;
}

// Waits for the client to close (bounded by the client's own end of the test).
inline void drain(int fd) {
  char buf[4096];
  while (::recv(fd, buf, sizeof buf, 0) > 0) {
  }
}

}  // namespace zuva_test
