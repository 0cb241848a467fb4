#pragma once
// A piece of the program run where files cannot grow (common/file_size_limit.h), with the boxes
// and plain messages it showed.
#include <string>
#include <vector>

#include "common/file_size_limit.h"
#include "common/message_capture.h"

namespace zuva_test {

struct LimitedRun {
  bool finished = false;           // the child ran the piece and ended normally
  std::vector<std::string> shown;  // the boxes, then the plain messages, in UTF-8
  std::string returned;            // what the piece returned, in UTF-8
};

// The piece returns a CP1250 text of its own (a returned error text), or "".
inline LimitedRun showingWithFileSizeLimit(rlim_t bytes, const std::function<std::string()>& piece) {
  const std::optional<std::string> report = inChildWithFileSizeLimit(bytes, [&piece] {
    MessageCapture<> capture(Texts::Utf8);
    const std::string returned = piece();
    std::string out;
    for (const std::string& t : capture.boxes) out += t + '\0';
    for (const std::string& t : capture.plain) out += t + '\0';
    return out + platform::cp1250ToUtf8(returned);
  });
  LimitedRun run;
  if (!report) return run;
  run.finished = true;
  std::size_t at = 0;
  for (std::size_t end; (end = report->find('\0', at)) != std::string::npos; at = end + 1)
    run.shown.push_back(report->substr(at, end - at));
  run.returned = report->substr(at);
  return run;
}

}  // namespace zuva_test
