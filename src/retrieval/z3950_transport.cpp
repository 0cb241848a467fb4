/*
 * Carries Z39.50 PDUs over a ByteStream. SendPdu logs the request copy, drops leftover input and
 * writes. ReceivePdu decodes one BER element through a recording wrapper, so every byte taken,
 * complete or not, reaches the log. The first failure sets broken_, keeps its text and destroys
 * the stream, and every later call returns at once.
 */
#include "retrieval/z3950_transport.h"

#include "retrieval/exchange_log.h"

namespace retrieval {
namespace {

// Keeps a copy of every byte the decoder takes, for the log.
class RecordingSource : public ByteSource {
 public:
  explicit RecordingSource(ByteSource& inner) : inner_(inner) {}
  bool ReadExactly(std::size_t n, std::string& out) override {
    const std::size_t before = out.size();
    const bool ok = inner_.ReadExactly(n, out);
    // Appends whatever the inner read added, even when the read failed, so a partial response is
    // logged too.
    seen.append(out, before, std::string::npos);
    return ok;
  }
  const std::string& error() const override { return inner_.error(); }
  std::string seen;

 private:
  ByteSource& inner_;
};

}  // namespace

BerTransport::BerTransport(std::unique_ptr<ByteStream> stream, BerLimits limits, std::string logFile)
    : stream_(std::move(stream)), limits_(limits), logFile_(std::move(logFile)) {}

void BerTransport::breakWith(const std::string& text) {
  if (!broken_) error_ = text;
  broken_ = true;
  // A broken connection is closed at once: the peer sees the end and nothing more is read.
  stream_.reset();
}

bool BerTransport::SendPdu(std::string_view pdu, std::string_view log_copy) {
  // Checked first because breakWith has already released stream_.
  if (broken_) return false;
  std::string logError;
  if (!AppendToLog(logFile_, log_copy, &logError)) {
    breakWith(logError);
    return false;
  }
  stream_->DiscardPending();
  if (!stream_->WriteAll(pdu)) {
    // A stream that failed without a text is reported as a closed connection.
    breakWith(stream_->error().empty() ? TextConnectionClosed() : stream_->error());
    return false;
  }
  return true;
}

std::optional<DataElement> BerTransport::ReceivePdu() {
  if (broken_) return std::nullopt;
  RecordingSource source(*stream_);
  BerDecoder decoder(source, limits_);
  std::optional<DataElement> root = decoder.Decode();
  std::string logError;
  const bool logged = AppendToLog(logFile_, source.seen, &logError);
  // When both the decoding and the logging failed, the decoder's error is the one kept.
  if (!root) {
    breakWith(decoder.error());
    return std::nullopt;
  }
  if (!logged) {
    breakWith(logError);
    return std::nullopt;
  }
  return root;
}

}  // namespace retrieval
