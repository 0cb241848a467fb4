#pragma once
// The programs' application object: each of the user's input events is dispatched as one action
// (user_actions.h).
#include <QApplication>

namespace platform {

// The application object of both programs (and of the tests that drive their windows): each input
// event from the window system (isDroppedInput, dropped_input.h) and each shortcut is dispatched
// as one action.
class ActionApplication : public QApplication {
 public:
  ActionApplication(int& argc, char** argv);
  bool notify(QObject* receiver, QEvent* event) override;
};

}  // namespace platform
