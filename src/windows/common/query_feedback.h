#pragma once
// What the user sees of a query, on the screen: the hourglass cursor, the session library's wait
// window, its message boxes "Błąd!" and "Komunikat", and the result set in the "Kolekcja zdalna"
// tab of the tabs given. A window that runs queries makes one and hands it to the query routines
// (catalogue/queries.h).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "catalogue/queries.h"

namespace platform {
class Hourglass;
}

namespace windows {

class TabsHost;

class WindowQueryFeedback final : public QueryFeedback {
 public:
  // For the callers that only run queries: a result set is shown nowhere.
  WindowQueryFeedback();
  // A result set is shown in the "Kolekcja zdalna" tab of these tabs.
  explicit WindowQueryFeedback(TabsHost& tabs);
  // A result set goes to this routine.
  explicit WindowQueryFeedback(std::function<void(std::int32_t)> showResult);
  ~WindowQueryFeedback();
  WindowQueryFeedback(const WindowQueryFeedback&) = delete;
  WindowQueryFeedback& operator=(const WindowQueryFeedback&) = delete;

  void Busy(bool on) override;
  void RunWaiting(const std::string& message, session::TZuvaClient& client, std::function<void()> work) override;
  void ShowError(const std::string& text) override;
  void ShowInfo(const std::string& text) override;
  void ShowResult(std::int32_t resultNumber) override;

 private:
  std::function<void(std::int32_t)> showResult_;
  std::vector<std::unique_ptr<platform::Hourglass>> busy_;  // one per Busy(true) not yet ended
};

}  // namespace windows
