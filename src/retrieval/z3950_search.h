#pragma once
// One Z39.50 search as both programs run it on the worker of their wait window: a new connection
// to the target, then the search of its database with the encoded query. The window that starts it
// shows the text it leaves.
#include <string>

#include "retrieval/z3950_client.h"

namespace retrieval {

struct Z3950SearchTarget {
  std::string host;
  int port = 0;
  std::string user;
  std::string password;
  std::string database;
};

// Connects and searches (element-set window 7 and 7). error is set before anything is sent, so a
// failure that raises never leaves an earlier search's text; afterwards it is empty when the
// search succeeded, else "Błąd połączenia z serwisem Z39.50" when no connection was made, or the
// search's own text; either followed, on a line of its own, by the connection's reason when the
// connection is gone and says why. True when the connection was made.
bool SearchZ3950(Z3950Client& client, const Z3950SearchTarget& target, const std::string& encodedQuery,
                 std::string& error);

}  // namespace retrieval
