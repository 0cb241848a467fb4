#include "retrieval/z3950_search.h"

#include "platform/codepage.h"

namespace retrieval {

namespace {

using platform::literals::operator""_cp;

// A failure's text with the connection's reason below it, when the connection is gone and gives
// one that the text does not already say.
std::string withReason(const std::string& text, const Z3950Client& client) {
  if (client.usable() || client.error().empty() || client.error() == text) return text;
  return text + "\n" + client.error();
}

}  // namespace

bool SearchZ3950(Z3950Client& client, const Z3950SearchTarget& target, const std::string& encodedQuery,
                 std::string& error) {
  error = "Błąd połączenia z serwisem Z39.50"_cp;
  if (!client.Connect(target.host, target.port, target.user, target.password)) {
    error = withReason(error, client);
    return false;
  }
  error = client.Search(target.database, encodedQuery, 7, 7);
  if (!error.empty()) error = withReason(error, client);
  return true;
}

}  // namespace retrieval
