#pragma once
// The Z39.50 exchange log: the raw bytes of every request and every response, appended to one
// file, without separators. The settings name the file; the connection that logs is given it.
#include <string>
#include <string_view>

namespace retrieval {

// Appends the bytes to the log file (a CP1250 path as settings hold it; empty means no log),
// creating it readable and writable by its owner only (an existing log keeps its mode). Appends
// of all connections go one at a time.
// True when written or when no log is named; false with the Polish text in *error otherwise.
bool AppendToLog(const std::string& logFile, std::string_view bytes, std::string* error = nullptr);

}  // namespace retrieval
