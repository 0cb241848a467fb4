#pragma once
// One user action, one box for a broken connection: while an ErrorsOnce lives, the connection's
// error routine shows each distinct text once, so a connection that breaks during an action is
// reported once, not again by every request that follows on it (a browser's refresh included).
#include <string>
#include <vector>

#include "session/message_boxes.h"
#include "session/tcp_client.h"

namespace windows {

class ErrorsOnce {
 public:
  explicit ErrorsOnce(session::TZuvaClient& client) : client_(client), original_(client.GetErrorCallback()) {
    if (!original_) return;
    client_.SetErrorCallback([this](const std::string& text) {
      if (seen(text)) return;
      original_(text);
    });
  }
  ~ErrorsOnce() {
    if (original_) client_.SetErrorCallback(original_);
  }
  ErrorsOnce(const ErrorsOnce&) = delete;
  ErrorsOnce& operator=(const ErrorsOnce&) = delete;

  // Shows the text unless it has been shown while this lived (through the error routine, or the
  // error box when the connection has none).
  void report(const std::string& text) {
    if (seen(text)) return;
    if (original_) original_(text);
    else session::ShowError(text);
  }

 private:
  // Whether the text was shown already; remembered as shown from now on.
  bool seen(const std::string& text) {
    for (const std::string& t : shown_)
      if (t == text) return true;
    shown_.push_back(text);
    return false;
  }

  session::TZuvaClient& client_;
  session::ErrorCallback original_;
  std::vector<std::string> shown_;
};

}  // namespace windows
