#pragma once
// The Z39.50 client's view of a connection: one request out, one whole response PDU in. The
// client never touches a socket itself, so the connection can be a socket, or memory in tests.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "retrieval/ber.h"

namespace retrieval {

// The size of the response buffer, and the message and record sizes the client announces.
constexpr int kZ3950BufferSize = 100000;

class Z3950Transport {
 public:
  virtual ~Z3950Transport() = default;
  // Sends one request. log_copy is what the exchange log receives for it (the same bytes, or a
  // copy with the password masked). False once the connection is broken.
  virtual bool SendPdu(std::string_view pdu, std::string_view log_copy) = 0;
  // Reads one whole response PDU; nullopt once the connection is broken.
  virtual std::optional<DataElement> ReceivePdu() = 0;
  // The broken flag is set once and never cleared; error() is the Polish reason.
  virtual bool broken() const = 0;
  virtual const std::string& error() const = 0;
};

// A byte connection: reads of exactly n bytes (each wait with its time-out) and whole writes.
class ByteStream : public ByteSource {
 public:
  // Writes every byte; false when the peer stops taking them (error() says why).
  virtual bool WriteAll(std::string_view bytes) = 0;
  // Drops what is left of the previous response (bytes after its end, which belong to no
  // request), so that a new request is answered from a clean start.
  virtual void DiscardPending() {}
};

// Z39.50 over a byte connection in BER, with the exchange log in logFile (exchange_log.h; empty:
// none): a request is logged before it is
// written, a response after it is read (also the part of one that failed). Each request starts
// with an empty receive buffer. A response that breaks the encoding rules or the size and depth
// limits breaks the connection, and a broken connection's stream is closed at once.
class BerTransport : public Z3950Transport {
 public:
  explicit BerTransport(std::unique_ptr<ByteStream> stream, BerLimits limits = {}, std::string logFile = {});
  bool SendPdu(std::string_view pdu, std::string_view log_copy) override;
  std::optional<DataElement> ReceivePdu() override;
  bool broken() const override { return broken_; }
  const std::string& error() const override { return error_; }

 private:
  void breakWith(const std::string& text);

  std::unique_ptr<ByteStream> stream_;
  BerLimits limits_;
  std::string logFile_;
  bool broken_ = false;
  std::string error_;
};

}  // namespace retrieval
