#pragma once
// One user action, one box for a broken connection. Each of the user's input events is one action
// (platform/user_actions.h) in which the connection's error routine says a text once and the
// message boxes do not repeat it, so a connection that breaks during an action is reported once,
// not again by every request that follows on it (a browser's refresh included). An ErrorsOnce gives the action's code the same rule where it runs outside an
// input event, and the check below; it nests with the action and with other ErrorsOnce harmlessly.
//
// The rule for every action that needs the server: after a request, before it opens a dialog or a
// window or gives up, it asks broken(). A connection that broke in this action has been shown by
// its routine and is not shown again; one that was broken before is shown here. So an action on a
// broken connection says the connection's text once and opens nothing, never ending in silence.
// A request refused on a sound connection shows its refusal itself:
//   if (!once.broken()) session::ShowError(refusal);
#include <mutex>
#include <string>
#include <vector>

#include "platform/user_actions.h"
#include "platform/window_thread.h"
#include "session/message_boxes.h"
#include "session/tcp_client.h"

namespace windows {

// While it lives, the connection's error routine is replaced by another; the original comes back
// at the end. A connection without a routine is left without one.
class ScopedErrorRoutine {
 public:
  ScopedErrorRoutine(session::TZuvaClient& client, session::ErrorCallback routine)
      : client_(client), original_(client.GetErrorCallback()) {
    if (original_) client_.SetErrorCallback(std::move(routine));
  }
  ~ScopedErrorRoutine() {
    if (original_) client_.SetErrorCallback(original_);
  }
  ScopedErrorRoutine(const ScopedErrorRoutine&) = delete;
  ScopedErrorRoutine& operator=(const ScopedErrorRoutine&) = delete;

  session::TZuvaClient& client() const { return client_; }
  const session::ErrorCallback& original() const { return original_; }

 private:
  session::TZuvaClient& client_;
  session::ErrorCallback original_;
};

class ErrorsOnce {
 public:
  // The routine may be called on a wait window's worker (an operation of the action); the
  // original routine takes the text to the window thread.
  // An action of the user's own that starts while it lives (a click in a modal window the action
  // opened) says its texts itself: the routine passes them on.
  explicit ErrorsOnce(session::TZuvaClient& client)
      : depth_(platform::userActionDepth()), routine_(client, [this](const std::string& text) {
          if (platform::onWindowThread() && platform::userActionDepth() > depth_) routine_.original()(text);
          else if (!seen(text)) routine_.original()(text);
        }) {}

  // Shows the text unless it has been shown while this lived (through the error routine, or the
  // error box when the connection has none).
  void report(const std::string& text) {
    if (seen(text)) return;
    if (routine_.original()) routine_.original()(text);
    else session::ShowError(text);
  }

  // True when the connection is broken; its text has then been shown, once in this action. The
  // caller goes no further.
  bool broken() {
    session::TZuvaClient& client = routine_.client();
    if (!client.Broken()) return false;
    report(client.ErrorText());
    return true;
  }

 private:
  // Whether the text was shown already; remembered as shown from now on.
  bool seen(const std::string& text) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const std::string& t : shown_)
      if (t == text) return true;
    shown_.push_back(text);
    return false;
  }

  std::mutex mutex_;
  std::vector<std::string> shown_;
  int depth_;  // the user's actions open where it was made
  ScopedErrorRoutine routine_;  // last: set back before shown_ goes
};

}  // namespace windows
