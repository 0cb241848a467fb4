#include "platform/user_actions.h"

#include <vector>

namespace platform {

namespace {

// The open actions of this thread, innermost last, each with the texts said in it.
thread_local std::vector<std::vector<std::string>> t_actions;

}  // namespace

UserAction::UserAction() { t_actions.emplace_back(); }

UserAction::~UserAction() { t_actions.pop_back(); }

void noteSaidInUserAction(const std::string& text) {
  if (!t_actions.empty() && !saidInUserAction(text)) t_actions.back().push_back(text);
}

bool saidInUserAction(const std::string& text) {
  if (t_actions.empty()) return false;
  for (const std::string& t : t_actions.back())
    if (t == text) return true;
  return false;
}

bool inUserAction() { return !t_actions.empty(); }

int userActionDepth() { return static_cast<int>(t_actions.size()); }

}  // namespace platform
