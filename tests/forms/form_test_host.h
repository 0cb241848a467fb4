#pragma once
// A host for form tests: an active window holding a record and a live form, and a callback that
// records every event it receives (and hands back lines for TEXT).
#include <QApplication>
#include <QElapsedTimer>
#include <QWidget>

#include <functional>
#include <ostream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/test_support.h"
#include "forms/form_engine.h"
#include "session/my_record.h"

namespace form_test {

struct Event {
  unsigned char action;
  std::string name;
  std::string value = {};  // the record's value of name when the event arrived
  bool operator==(const Event& o) const { return action == o.action && name == o.name; }
};

inline void PrintTo(const Event& e, std::ostream* os) {
  *os << int(e.action) << ":" << e.name;
}

using zuva_test::waitFor;

struct Host {
  QWidget window;
  session::my_record record;
  std::vector<Event> events;
  std::map<std::string, forms::StringList> lines;  // what action 0 answers, by name
  std::function<void(unsigned char, const std::string&)> onEvent;  // runs inside the callback
  std::unique_ptr<forms::my_editor> root;

  static std::optional<forms::StringList> callback(void* data, unsigned char action,
                                                   session::my_record* record,
                                                   const std::string& name) {
    auto* h = static_cast<Host*>(data);
    h->events.push_back({action, name, record->GetValue(name)});
    if (h->onEvent) h->onEvent(action, name);
    auto it = h->lines.find(name);
    if (action == forms::form_action::created && it != h->lines.end()) return it->second;
    return std::nullopt;
  }

  Host() {
    window.setObjectName("host");
    window.resize(600, 400);
  }
  ~Host() { root.reset(); }

  // Builds the description into a new live form in the window, then shows and activates it (which
  // may focus a control: events from the build are in built).
  std::vector<Event> built;
  void build(forms::my_formular& form) {
    root = std::make_unique<forms::my_editor>(&window, &record, &Host::callback, this);
    form.build(root.get(), 0, 0, "");
    built = events;
    window.show();
    window.activateWindow();
    waitFor([&] { return QApplication::activeWindow() == &window; });
  }

  template <typename T>
  T* find(const char* name) const { return window.findChild<T*>(name); }

  // Events from now on.
  void clearEvents() { events.clear(); }
};

}  // namespace form_test
