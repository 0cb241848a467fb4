/*
 * Runs a Z39.50 session over a connection built by the injected factory: Connect opens it and
 * sends Init, and every request then goes through exchange, which keeps the connection's failure
 * text in error_. Search sizes the result set and empties the record map. Present and FetchRecord
 * then fill that sparse map on demand, asking only for positions not yet held. The key functions
 * walk decimal positions against count_ without asking the target. A failed Present reaches the
 * message sink once per connection.
 */
#include "retrieval/z3950_client.h"

#include <algorithm>
#include <charconv>
#include <climits>

#include "platform/codepage.h"
#include "platform/message_dialog.h"

using namespace platform::literals;

namespace retrieval {
namespace {

const std::string kEmpty;

std::string brokenText() { return "Przerwane połączenie"_cp; }

// A key is a record position in decimal; anything else (the empty key too) is no position, -1.
int64_t position(const std::string& key) {
  int64_t v = 0;
  auto [end, ec] = std::from_chars(key.data(), key.data() + key.size(), v);
  // from_chars stops at the first non-digit, so the end check turns "12x" into -1, and v < 0 turns
  // "-3" into -1.
  if (key.empty() || ec != std::errc{} || end != key.data() + key.size() || v < 0) return -1;
  return v;
}

}  // namespace

void ShowZ3950Message(const std::string& text) { platform::showPlainMessage("Z3950: " + text); }

Z3950Client::Z3950Client(Z3950TransportFactory factory)
    : factory_(std::move(factory)), message_(platform::showPlainMessage) {}

bool Z3950Client::Connect(const std::string& host, int port, const std::string& user,
                          const std::string& password) {
  transport_.reset();
  error_.clear();
  // Cleared so that the first Present failure on the new connection is shown again.
  presentFailureShown_ = false;
  std::string reason;
  // A missing factory counts as a refused connection and leaves the broken-connection text.
  transport_ = factory_ ? factory_(host, port, reason) : nullptr;
  if (!transport_) {
    error_ = reason.empty() ? brokenText() : reason;
    return false;
  }
  return Init(user, password);
}

std::optional<DataElement> Z3950Client::exchange(std::string_view pdu, std::string_view logCopy) {
  if (!transport_) {
    error_ = brokenText();
    return std::nullopt;
  }
  std::optional<DataElement> root;
  // Nothing is received after a failed send. broken() is still checked after a response arrives,
  // so a response from a connection that broke is dropped.
  if (transport_->SendPdu(pdu, logCopy)) root = transport_->ReceivePdu();
  if (!root || transport_->broken()) {
    error_ = transport_->error().empty() ? brokenText() : transport_->error();
    return std::nullopt;
  }
  return root;
}

bool Z3950Client::Init(const std::string& user, const std::string& password) {
  // Cleared first, so a failed Init keeps none of the previous target's options.
  options_.reset();
  const InitPdu pdu = EncodeInitRequest(user, password);
  std::optional<DataElement> root = exchange(pdu.bytes, pdu.log_copy);
  if (!root) return false;
  std::optional<Z3950Options> options = ReadInitOptions(*root);
  if (!options) {
    error_ = TextBadResponse();
    return false;
  }
  options_ = *options;
  return true;
}

void Z3950Client::resetResultSet(int32_t count) {
  records_.clear();
  // A negative hit count gives an empty result set.
  count_ = std::max<int32_t>(count, 0);
}

std::string Z3950Client::Search(const std::string& database, const std::string& encodedQuery,
                                int before, int after) {
  const std::string pdu = EncodeSearchRequest(database, encodedQuery);
  std::optional<DataElement> root = exchange(pdu, pdu);
  if (!root) return brokenText();
  SearchOutcome outcome = ReadSearchResponse(*root);
  // Nothing is known of a result set whose answer could not be read: it is taken as empty.
  resetResultSet(outcome.well_formed ? outcome.result_count : 0);
  before_ = std::max(before, 0);
  after_ = std::max(after, 0);
  return outcome.error;
}

bool Z3950Client::Present(int32_t start32, int32_t count32) {
  // Widened to 64 bits so that start + count cannot overflow.
  int64_t start = start32, count = count32;
  if (start < 1) {
    // The end stays where it was: start -2 and count 10 (positions -2..7) become start 1 and count
    // 7 (1..7).
    count = start + count - 1;
    start = 1;
  }
  // With count_ 50, start 45 and count 10, count becomes 6 (45..50). When start lies past count_,
  // count becomes zero or less, and the call returns true without sending anything.
  if (count_ < start + count) count = int64_t(count_) - start + 1;
  // Only held positions at either end are trimmed: with 45, 46 and 50 held, 47..49 are requested,
  // and a held position in the middle is asked for again.
  while (count > 0 && fetched(int32_t(start))) {
    ++start;
    --count;
  }
  while (count > 0 && fetched(int32_t(start + count - 1))) --count;
  if (count <= 0) return true;

  const std::string pdu = EncodePresentRequest(int32_t(start), int32_t(count));
  std::optional<DataElement> root = exchange(pdu, pdu);
  if (!root) {
    // The positions stay empty; the user learns why once, not once per empty row.
    if (message_ && !presentFailureShown_) message_("Rekordy nie zostały pobrane: "_cp + error_);
    presentFailureShown_ = true;
    return false;
  }
  std::optional<std::vector<std::string>> records = ReadPresentRecords(*root);
  if (!records) {
    if (message_) message_(TextBadResponse());
    return false;
  }
  // Records fill consecutive positions from start. A shorter answer leaves the later positions
  // unfetched.
  int64_t at = start;
  for (std::string& r : *records) {
    if (at > count_) break;  // never beyond the result set, whatever the target sends
    records_[int32_t(at++)] = std::move(r);
  }
  return true;
}

std::string Z3950Client::Scan(const std::string& database, const std::string& attributesPlusTerm,
                              int n, std::vector<std::string>& terms) {
  terms.clear();
  const std::string pdu = EncodeScanRequest(database, attributesPlusTerm, n);
  std::optional<DataElement> root = exchange(pdu, pdu);
  if (!root) return brokenText();
  ScanOutcome outcome = ReadScanResponse(*root);
  terms = std::move(outcome.terms);
  return outcome.error;
}

const std::string& Z3950Client::record(int32_t k) const {
  auto it = records_.find(k);
  return it == records_.end() ? kEmpty : it->second;
}

const std::string& Z3950Client::FetchRecord(int32_t k) {
  if (k < 1 || k > count_) return kEmpty;
  if (!fetched(k)) {
    // With before 2 and after 5, k 1 gives Present(-1, 8), which Present turns into 1..6.
    const int64_t window = std::min<int64_t>(int64_t(before_) + after_ + 1, INT32_MAX);
    Present(int32_t(int64_t(k) - before_), int32_t(window));
  }
  // Falls back to kEmpty when the target sent nothing for k.
  return record(k);
}

std::string Z3950Client::FirstKey() const { return count_ >= 1 ? "1" : ""; }

std::string Z3950Client::LastKey() const { return count_ >= 1 ? std::to_string(count_) : ""; }

std::string Z3950Client::NextKey(const std::string& key) const {
  const int64_t k = position(key);
  // With count_ 3, "2" gives "3", while "3" and any non-position give "".
  if (k < 0 || k + 1 > count_) return "";
  return std::to_string(k + 1);
}

std::string Z3950Client::PriorKey(const std::string& key) const {
  const int64_t k = position(key);
  // Covers position 1, 0 and the -1 of a non-position alike.
  if (k < 2) return "";
  return std::to_string(k - 1);
}

}  // namespace retrieval
