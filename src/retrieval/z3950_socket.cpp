#include "retrieval/z3950_socket.h"

#include <algorithm>

#include "platform/codepage.h"

using namespace platform::literals;

namespace retrieval {

std::string TextWriteTimedOut() { return "Serwer nie przyjmuje danych w zadanym czasie"_cp; }

SocketByteStream::SocketByteStream(std::unique_ptr<platform::TcpSocket> socket, SocketWaits waits)
    : socket_(std::move(socket)), waits_(waits),
      deadline_(std::chrono::steady_clock::now() + std::chrono::milliseconds(waits.reply)),
      chunk_(new char[kZ3950BufferSize]) {}

int SocketByteStream::left(int cap) const {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - std::chrono::steady_clock::now()).count();
  return static_cast<int>(std::max<long long>(0, std::min<long long>(ms, cap)));
}

SocketByteStream::~SocketByteStream() = default;

bool SocketByteStream::fail(const std::string& text) {
  if (error_.empty()) error_ = text;
  // Nothing more is read from or written to a peer once its stream failed.
  if (socket_) socket_->close();
  return false;
}

bool SocketByteStream::ReadExactly(std::size_t n, std::string& out) {
  while (buffer_.size() - pos_ < n) {
    if (!error_.empty() || !socket_) return false;
    if (pos_ > 0) {
      buffer_.erase(0, pos_);
      pos_ = 0;
    }
    // Each wait for more data is bounded, and so is the whole response: a target that trickles
    // its bytes cannot hold the caller longer than the reply wait.
    const int answer = left(waits_.answer);
    if (answer <= 0) return fail(TextNoAnswer());
    switch (socket_->waitReadable(answer)) {
      case platform::TcpSocket::Wait::TimedOut: return fail(TextNoAnswer());
      case platform::TcpSocket::Wait::Closed:
        return fail(socket_->brokenOff() ? platform::TextWaitBrokenOff() : TextConnectionClosed());
      case platform::TcpSocket::Wait::Ready: break;
    }
    std::string reason;
    const long got = socket_->readSome(chunk_.get(), kZ3950BufferSize, std::max(1, left(waits_.read)), &reason);
    if (got == -1) return fail(socket_->brokenOff() ? platform::TextWaitBrokenOff() : "READBYTE: " + reason);
    // The peer closed, or the data announced did not come within the read wait.
    if (got <= 0) return fail(TextConnectionClosed());
    buffer_.append(chunk_.get(), std::size_t(got));
  }
  out.append(buffer_, pos_, n);
  pos_ += n;
  return true;
}

void SocketByteStream::DiscardPending() {
  buffer_.clear();
  pos_ = 0;
  deadline_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(waits_.reply);
  if (!error_.empty() || !socket_) return;
  // A peer that closed or failed is noticed by the read that waits for the next response; one
  // that keeps sending is not followed further than a buffer's worth.
  std::string reason;
  for (long dropped = 0, got = 0; dropped < kZ3950BufferSize; dropped += got) {
    if (socket_->waitReadable(0) != platform::TcpSocket::Wait::Ready) break;
    got = socket_->readSome(chunk_.get(), kZ3950BufferSize, 0, &reason);
    if (got <= 0) break;
  }
}

bool SocketByteStream::WriteAll(std::string_view bytes) {
  if (!error_.empty() || !socket_) return false;
  while (!bytes.empty()) {
    std::string reason;
    const long put = socket_->writeSome(bytes.data(), bytes.size(), waits_.write, &reason);
    if (put > 0) {
      bytes.remove_prefix(std::size_t(put));
      continue;
    }
    // A write that makes no progress ends the exchange instead of being repeated without end.
    if (put == 0) return fail(TextWriteTimedOut());
    if (socket_->brokenOff()) return fail(platform::TextWaitBrokenOff());
    if (put == -1) return fail(TextConnectionClosed());
    return fail(reason);
  }
  return true;
}

std::unique_ptr<Z3950Transport> OpenZ3950Connection(const std::string& host, int port,
                                                    std::string& error, SocketWaits waits,
                                                    const std::string& logFile) {
  auto socket = std::make_unique<platform::TcpSocket>();
  if (port <= 0) port = kZ3950DefaultPort;
  std::string reason;
  if (!socket->connectTo(host, port, waits.connect, &reason)) {
    error = reason;
    return nullptr;
  }
  return std::make_unique<BerTransport>(
      std::make_unique<SocketByteStream>(std::move(socket), waits), BerLimits{}, logFile);
}

Z3950TransportFactory SocketTransportFactory(SocketWaits waits, const std::string& logFile) {
  return [waits, logFile](const std::string& host, int port, std::string& error) {
    return OpenZ3950Connection(host, port, error, waits, logFile);
  };
}

}  // namespace retrieval
