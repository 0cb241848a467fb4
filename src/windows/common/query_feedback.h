#pragma once
// What the user sees of a query, on the screen: the hourglass cursor, the session library's wait
// window and its message boxes "Błąd!" and "Komunikat". A window that runs queries makes one and
// hands it to the query routines (catalogue/queries.h).
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "catalogue/queries.h"

namespace platform {
class Hourglass;
}

namespace windows {

class WindowQueryFeedback final : public QueryFeedback {
 public:
  WindowQueryFeedback();
  ~WindowQueryFeedback();
  WindowQueryFeedback(const WindowQueryFeedback&) = delete;
  WindowQueryFeedback& operator=(const WindowQueryFeedback&) = delete;

  void Busy(bool on) override;
  void RunWaiting(const std::string& message, session::TZuvaClient& client, std::function<void()> work) override;
  void ShowError(const std::string& text) override;
  void ShowInfo(const std::string& text) override;

 private:
  std::vector<std::unique_ptr<platform::Hourglass>> busy_;  // one per Busy(true) not yet ended
};

}  // namespace windows
