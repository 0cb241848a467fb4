#pragma once
// The Z39.50 exchange log: the raw bytes of every request and every response, appended to one
// program-wide file, without separators. None is written while no file is named.
#include <string>
#include <string_view>

namespace retrieval {

// The log file (a CP1250 path as settings hold it); empty means no log.
void SetExchangeLogFile(const std::string& cp1250Path);
std::string ExchangeLogFile();

// Names the log file while it lives and puts the file named before it back at its end.
class ScopedExchangeLogFile {
 public:
  explicit ScopedExchangeLogFile(const std::string& cp1250Path) : saved_(ExchangeLogFile()) {
    SetExchangeLogFile(cp1250Path);
  }
  ~ScopedExchangeLogFile() { SetExchangeLogFile(saved_); }
  ScopedExchangeLogFile(const ScopedExchangeLogFile&) = delete;
  ScopedExchangeLogFile& operator=(const ScopedExchangeLogFile&) = delete;

 private:
  std::string saved_;
};

// Appends the bytes to the named log, creating it readable and writable by its owner only (an
// existing log keeps its mode).
// True when written or when no log is named; false with the Polish text in *error otherwise.
bool AppendToLog(std::string_view bytes, std::string* error = nullptr);

}  // namespace retrieval
