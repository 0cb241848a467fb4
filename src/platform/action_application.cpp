#include "platform/action_application.h"

#include <QEvent>

#include "platform/dropped_input.h"
#include "platform/user_actions.h"

namespace platform {

ActionApplication::ActionApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool ActionApplication::notify(QObject* receiver, QEvent* event) {
  // The window system's input (the program's own sendEvent of a key is part of the action that
  // sends it); a shortcut is the user's key, however it is delivered.
  const bool input = event->type() == QEvent::Shortcut || (event->spontaneous() && isDroppedInput(receiver, event));
  if (!input) return QApplication::notify(receiver, event);
  UserAction action;
  return QApplication::notify(receiver, event);
}

}  // namespace platform
