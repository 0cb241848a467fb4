#pragma once
// The client side of Z39.50: connect and Init, Search, Present and Scan over an injected
// connection, and the records of the last result set, fetched on demand a window at a time.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "retrieval/z3950_pdu.h"
#include "retrieval/z3950_transport.h"

namespace retrieval {

// Opens a connection to host:port; nullptr with the Polish reason in error when it cannot.
using Z3950TransportFactory = std::function<std::unique_ptr<Z3950Transport>(
    const std::string& host, int port, std::string& error)>;

// Shows a Z39.50 message in the plain message dialog, "Z3950: " before the text.
void ShowZ3950Message(const std::string& text);

class Z3950Client {
 public:
  explicit Z3950Client(Z3950TransportFactory factory);

  // Closes the previous connection, opens a new one and sends Init. True when the connection
  // opened and the Init exchange did not break (a target that refuses the Init still counts);
  // otherwise error() holds the reason.
  bool Connect(const std::string& host, int port, const std::string& user,
               const std::string& password);
  // True when the exchange did not break and the answer was readable.
  bool Init(const std::string& user, const std::string& password);
  // Searches result set "Default"; empty text on success, else the text to show. Sizes the
  // result set from the target's hit count (records are kept sparse) and keeps before and after
  // as the window that FetchRecord asks for around a record.
  std::string Search(const std::string& database, const std::string& encodedQuery, int before,
                     int after);
  // Fetches the records start .. start+count-1 not yet held (clipped to the result set). False
  // when the exchange broke or its answer was unreadable: the positions stay empty, and the first
  // such failure of a connection goes to the message sink ("Rekordy nie zostały pobrane: " and
  // the reason), so that empty rows never come without a word.
  bool Present(int32_t start, int32_t count);
  // The terms around attributesPlusTerm; empty text on success, else the text to show.
  std::string Scan(const std::string& database, const std::string& attributesPlusTerm, int n,
                   std::vector<std::string>& terms);

  // Record k of the result set, presenting the window around it first when it is not held yet;
  // empty outside 1..count and when the target did not deliver it.
  const std::string& FetchRecord(int32_t k);
  // Walking the result set by position, keys in decimal; empty when there is no such record.
  std::string FirstKey() const;
  std::string LastKey() const;
  std::string NextKey(const std::string& key) const;
  std::string PriorKey(const std::string& key) const;

  int32_t count() const { return count_; }
  bool fetched(int32_t k) const { return records_.count(k) != 0; }
  const std::string& record(int32_t k) const;
  const Z3950Options& options() const { return options_; }
  // The last failure of Connect or of an exchange (the connection's own text).
  const std::string& error() const { return error_; }
  bool connected() const { return transport_ != nullptr; }
  // Whether a request can still be sent: connected and the connection not broken. Nothing is
  // waited for on a connection that is not.
  bool usable() const { return transport_ && !transport_->broken(); }

  // Where messages the client shows go (the text as it stands); the plain message dialog unless
  // replaced.
  void setMessageSink(std::function<void(const std::string&)> sink) { message_ = std::move(sink); }

 private:
  // One request and its response; nullopt when the exchange broke.
  std::optional<DataElement> exchange(std::string_view pdu, std::string_view logCopy);
  void resetResultSet(int32_t count);

  Z3950TransportFactory factory_;
  std::unique_ptr<Z3950Transport> transport_;
  std::map<int32_t, std::string> records_;  // only the positions fetched
  int32_t count_ = 0;
  int32_t before_ = 0, after_ = 0;
  bool presentFailureShown_ = false;  // for the current connection
  Z3950Options options_;
  std::string error_;
  std::function<void(const std::string&)> message_;
};

}  // namespace retrieval
