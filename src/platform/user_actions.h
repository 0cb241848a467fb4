#pragma once
// The user's actions on the window thread. Each input event of the user (a click, a key, a
// shortcut, a wheel turn, a window's close button) is one action for as long as it is dispatched:
// what it sets off runs inside it, a modal window's loop included, and an input given in that
// modal window is an action of its own, nested in the first. What is to be said once per action
// (a broken connection's text, which every later request on that connection repeats) asks here.
#include <string>

namespace platform {

// Opens an action while it lives, nested in the one open on this thread (if any). The programs'
// application object (action_application.h) opens one around each input event; code that starts
// an action some other way may too.
class UserAction {
 public:
  UserAction();
  ~UserAction();
  UserAction(const UserAction&) = delete;
  UserAction& operator=(const UserAction&) = delete;
};

// A connection's error routine notes each text it has shown in the innermost action open on this
// thread (nothing outside any action); a text noted there is not said again in that action, by the
// routine or by the message boxes.
void noteSaidInUserAction(const std::string& text);
bool saidInUserAction(const std::string& text);

// True while an action is open on this thread; how many are open (nested) on it.
bool inUserAction();
int userActionDepth();

}  // namespace platform
