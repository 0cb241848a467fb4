#pragma once
// A blocking-style TCP client over a POSIX socket. Every call waits at most the time it is given,
// so no network wait can hang a caller. The socket is used by one thread at a time.
#include <cstddef>
#include <functional>
#include <string>

namespace platform {

class TcpSocket {
 public:
  TcpSocket() = default;
  ~TcpSocket();
  TcpSocket(const TcpSocket&) = delete;
  TcpSocket& operator=(const TcpSocket&) = delete;

  // Connects to host (a numeric address or a name to resolve) within timeoutMs.
  // False on failure, with the reason in error. between, when given, is called between the short
  // steps of the wait for the peer; true from it breaks the wait off (brokenOff() then says so).
  bool connectTo(const std::string& host, int port, int timeoutMs, std::string* error,
                 const std::function<bool()>& between = {});
  void close();
  // True from a successful connect until close() or a failure that ended the connection.
  bool connected() const { return fd_ >= 0 && connected_; }

  // True once a wait of this socket ended because the user broke it off (see waitBrokenOff).
  bool brokenOff() const { return brokenOff_; }

  enum class Wait { Ready, TimedOut, Closed };
  // Waits up to ms for data (or the peer's close) to read. Closed: the socket failed or hung up
  // without data left; the socket then counts as no longer connected.
  Wait waitReadable(int ms);

  // True when bytes wait to be read now (the peer's close is none); looks without waiting or
  // taking them.
  bool bytesWaiting();

  // Reads up to n bytes, waiting up to ms for some.
  // >0 bytes read, 0 the peer closed the connection, -1 error (reason in error), -2 time-out.
  long readSome(void* data, std::size_t n, int ms, std::string* error);
  // Writes up to n bytes, waiting up to ms for room.
  // >0 bytes written, 0 time-out, -1 the peer is gone, -2 other error (reason in error).
  long writeSome(const void* data, std::size_t n, int ms, std::string* error);

 private:
  // A wait that ended with poll's result r: notes a break-off.
  int noteWait(int r);

  int fd_ = -1;
  bool connected_ = false;
  bool brokenOff_ = false;
};

// True when the user has asked the calling thread to stop waiting (the wait window's break-off
// of its worker). Every wait of a TcpSocket on such a thread ends within about 50 ms: it fails
// as a closed connection, with the reason TextWaitBrokenOff() where a reason is given.
bool waitBrokenOff();
std::string TextWaitBrokenOff();

// A short Polish description of a socket error number, for the connection's error texts.
std::string socketErrorText(int err);

}  // namespace platform
