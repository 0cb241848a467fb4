#pragma once
// The user's actions on the window thread. Each input event of the user (a click, a key, a
// shortcut, a wheel turn, a window's close button) is one action for as long as it is dispatched:
// what it sets off runs inside it, a modal window's loop included, and an input given in that
// modal window is an action of its own, nested in the first. What is to be said once per action
// (a broken connection's text, which every later request on that connection repeats) asks here.
#include <QApplication>
#include <string>

namespace platform {

// Opens an action while it lives, nested in the one open on this thread (if any). The application
// below opens one around each input event; code that starts an action some other way may too.
class UserAction {
 public:
  UserAction();
  ~UserAction();
  UserAction(const UserAction&) = delete;
  UserAction& operator=(const UserAction&) = delete;
};

// True when text has not been said yet in the innermost action open on this thread, and from now
// on it has; always true outside any action.
bool firstInUserAction(const std::string& text);

// True while an action is open on this thread; how many are open (nested) on it.
bool inUserAction();
int userActionDepth();

// The application object of both programs (and of the tests that drive their windows): each input
// event from the window system (isDroppedInput, dropped_input.h) and each shortcut is dispatched
// as one action.
class ActionApplication : public QApplication {
 public:
  ActionApplication(int& argc, char** argv);
  bool notify(QObject* receiver, QEvent* event) override;
};

}  // namespace platform
