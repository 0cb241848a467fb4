#include "platform/user_actions.h"

#include <QEvent>
#include <vector>

#include "platform/dropped_input.h"

namespace platform {

namespace {

// The open actions of this thread, innermost last, each with the texts said in it.
thread_local std::vector<std::vector<std::string>> t_actions;

}  // namespace

UserAction::UserAction() { t_actions.emplace_back(); }

UserAction::~UserAction() { t_actions.pop_back(); }

bool firstInUserAction(const std::string& text) {
  if (t_actions.empty()) return true;
  std::vector<std::string>& said = t_actions.back();
  for (const std::string& t : said)
    if (t == text) return false;
  said.push_back(text);
  return true;
}

bool inUserAction() { return !t_actions.empty(); }

int userActionDepth() { return static_cast<int>(t_actions.size()); }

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
