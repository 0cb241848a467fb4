/*
 * Carries out a query's feedback on the screen: an hourglass for each open busy period, the wait
 * window for work that waits on a connection, the session's message boxes, and a result set passed
 * to whichever routine the constructor was given.
 */
#include "windows/common/query_feedback.h"

#include <utility>

#include "platform/hourglass.h"
#include "session/message_boxes.h"
#include "session/tcp_client.h"
#include "session/wait_window.h"
#include "windows/common/tabs_host.h"

namespace windows {

WindowQueryFeedback::WindowQueryFeedback() = default;
WindowQueryFeedback::WindowQueryFeedback(TabsHost& tabs)
    : showResult_([&tabs](std::int32_t n) { tabs.PokazKolekcjeZdalna(n); }) {}
WindowQueryFeedback::WindowQueryFeedback(std::function<void(std::int32_t)> showResult)
    : showResult_(std::move(showResult)) {}
WindowQueryFeedback::~WindowQueryFeedback() = default;

void WindowQueryFeedback::Busy(bool on) {
  // Busy calls nest. Each Busy(true) pushes its own hourglass and each Busy(false) drops the
  // latest, so the cursor stays busy until the last period ends. An unmatched Busy(false) does
  // nothing.
  if (on) busy_.push_back(std::make_unique<platform::Hourglass>());
  else if (!busy_.empty()) busy_.pop_back();
}

void WindowQueryFeedback::RunWaiting(const std::string& message, session::TZuvaClient& client,
                                     std::function<void()> work) {
  session::TOknoProgresji::instance().run_with_wait_window(message, client, std::move(work));
}

void WindowQueryFeedback::ShowError(const std::string& text) { session::ShowError(text); }

void WindowQueryFeedback::ShowInfo(const std::string& text) { session::ShowInfo(text); }

void WindowQueryFeedback::ShowResult(std::int32_t resultNumber) {
  // With the default constructor the routine is empty, so the result number is dropped.
  if (showResult_) showResult_(resultNumber);
}

}  // namespace windows
