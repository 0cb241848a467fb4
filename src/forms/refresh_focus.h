#pragma once
// Which fields a refresh may give the keyboard focus. While a host applies the output of one
// script run it narrows that to the fields the run filed an error for: the focus goes back to a
// field a script rejects and otherwise stays where the user sent it. Outside such a run a refresh
// gives its field the focus. Window thread only.
#include <functional>
#include <string>
#include <utility>

namespace forms {

// True when a refresh of that variable may take the focus.
using RefreshFocusRule = std::function<bool(const std::string& name)>;

inline RefreshFocusRule& currentRefreshFocusRule() {
  static RefreshFocusRule rule;
  return rule;
}

inline bool RefreshTakesFocus(const std::string& name) {
  const RefreshFocusRule& rule = currentRefreshFocusRule();
  return !rule || rule(name);
}

// Puts a rule in force for its lifetime; the rule before it comes back afterwards, so runs nested
// in the output of another (commands, change events of a refresh) each have their own.
class RefreshFocusScope {
 public:
  explicit RefreshFocusScope(RefreshFocusRule rule)
      : saved_(std::exchange(currentRefreshFocusRule(), std::move(rule))) {}
  ~RefreshFocusScope() { currentRefreshFocusRule() = std::move(saved_); }
  RefreshFocusScope(const RefreshFocusScope&) = delete;
  RefreshFocusScope& operator=(const RefreshFocusScope&) = delete;

 private:
  RefreshFocusRule saved_;
};

}  // namespace forms
