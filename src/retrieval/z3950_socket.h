#pragma once
// The Z39.50 connection over TCP: a byte stream on the toolkit layer's socket, and the transport
// factory the client opens its connections with.
#include <chrono>
#include <memory>
#include <string>
#include <string_view>

#include "platform/tcp_socket.h"
#include "retrieval/z3950_client.h"
#include "retrieval/z3950_transport.h"

namespace retrieval {

// The port of a target whose settings name none.
constexpr int kZ3950DefaultPort = 230;

// How long the connection waits, in milliseconds. Tests make them short.
struct SocketWaits {
  int connect = 15000;  // for the target to accept the connection
  int answer = 15000;   // for the first byte of more response data
  int read = 5000;      // for one read once data is announced
  int write = 5000;     // for the peer to take some of a request
  int reply = 30000;    // for the whole response, from the request on, however it trickles
};

// A connected socket read through a buffer of the response size: whatever the socket holds is
// taken in one read, so the decoder's small reads cost no system calls.
class SocketByteStream : public ByteStream {
 public:
  SocketByteStream(std::unique_ptr<platform::TcpSocket> socket, SocketWaits waits = {});
  ~SocketByteStream() override;

  // False with error() "Brak odpowiedzi w zadanym czasie" when no data came within the answer
  // wait or the response is not whole within the reply wait, "Połączenie zostało przerwane" when
  // the peer closed or a read gave nothing, platform::TextWaitBrokenOff() when the user broke the
  // wait off, or "READBYTE: " and the socket's reason on a socket error. The stream then stays
  // failed and its socket is closed.
  bool ReadExactly(std::size_t n, std::string& out) override;
  // False when the peer is gone or takes no byte within the write wait.
  bool WriteAll(std::string_view bytes) override;
  // Empties the buffer and takes whatever the socket already holds, without waiting; the reply
  // wait of the next response starts here.
  void DiscardPending() override;
  const std::string& error() const override { return error_; }

 private:
  bool fail(const std::string& text);
  // Milliseconds left of the reply wait (0 when it is over), at most cap.
  int left(int cap) const;

  std::unique_ptr<platform::TcpSocket> socket_;
  SocketWaits waits_;
  std::chrono::steady_clock::time_point deadline_;
  std::string buffer_;    // received and not yet handed out, from pos_
  std::size_t pos_ = 0;
  std::unique_ptr<char[]> chunk_;
  std::string error_;
};

// Text of a request the peer stopped taking.
std::string TextWriteTimedOut();

// Opens a TCP connection to host:port (port 0 or below: the default port) and wraps it in the
// BER transport with the exchange log in logFile (empty: none). A failure to resolve or to
// connect gives nullptr and the socket's reason in error.
std::unique_ptr<Z3950Transport> OpenZ3950Connection(const std::string& host, int port,
                                                    std::string& error, SocketWaits waits = {},
                                                    const std::string& logFile = {});

// The factory of the real client: OpenZ3950Connection with the given waits and log file.
Z3950TransportFactory SocketTransportFactory(SocketWaits waits = {}, const std::string& logFile = {});

}  // namespace retrieval
