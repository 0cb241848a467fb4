#pragma once
// The history of one connection's result sets: lines "n. text" and, parallel to them, the result
// numbers as decimal texts, in order of addition; with the last query text. Each catalogue object
// keeps its own for the time its connection is open and releases it as it closes; the query
// routines (queries.h) add to it.
#include <string>
#include <vector>

namespace session {
class zuva_files;
}

namespace windows {

struct QueryHistory {
  std::string lastQuery;
  std::vector<std::string> lines;
  std::vector<std::string> numbers;
};

// Empties the history and its last query text and releases every result set of it on that
// session's connection (request 6, in history order); none: nothing is released. A broken
// connection ends the releasing (its failure has been reported).
void release_history(QueryHistory& history, session::zuva_files* files);

}  // namespace windows
