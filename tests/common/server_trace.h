#pragma once
// Reading a test server's trace of requests (one line each, UTF-8): shared by the headless and the
// window test programs, so it needs Qt Core only.
#include <QString>
#include <QStringList>
#include <string>
#include <vector>

#include "platform/codepage.h"

namespace zuva_test {

// How many lines of a text (a server's trace) are exactly line.
inline int countLines(const std::string& text, const std::string& line) {
  int n = 0;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t nl = text.find('\n', at);
    if (nl == std::string::npos) nl = text.size();
    if (text.compare(at, nl - at, line) == 0) ++n;
    at = nl + 1;
  }
  return n;
}

// The trace's lines of one request code ("15" the queries, "6" the releases), without the code and
// its blank, as CP1250 text.
inline std::vector<std::string> requestLines(const std::string& trace, const std::string& code) {
  const QString prefix = QString::fromStdString(code) + " ";
  std::vector<std::string> out;
  for (const QString& line : QString::fromUtf8(trace).split('\n'))
    if (line.startsWith(prefix)) out.push_back(platform::fromQt(line.mid(prefix.size())));
  return out;
}

// The trace's lines from the first one equal to from.
inline std::vector<std::string> linesFrom(const std::string& trace, const std::string& from) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  bool on = false;
  while (at < trace.size()) {
    std::size_t nl = trace.find('\n', at);
    if (nl == std::string::npos) nl = trace.size();
    const std::string line = trace.substr(at, nl - at);
    at = nl + 1;
    on = on || line == from;
    if (on) lines.push_back(line);
  }
  return lines;
}

}  // namespace zuva_test
