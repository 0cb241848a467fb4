#include "forms/focus_events.h"

#include <QApplication>
#include <QHash>

namespace forms {

// Follows the application's focus changes and turns them into enter and leave events of the
// watched controls, window by window.
class FocusDispatcher : public QObject {
 public:
  static FocusDispatcher& instance() {
    if (!current()) current() = new FocusDispatcher(qApp);
    return *current();
  }
  // The dispatcher, or null once the application (its parent) is gone.
  static QPointer<FocusDispatcher>& current() {
    static QPointer<FocusDispatcher> d;
    return d;
  }

  void add(FocusWatch* w) { watches_.insert(w->control(), w); }
  void remove(FocusWatch* w) {
    for (auto it = watches_.begin(); it != watches_.end();) {
      if (it.value() == w)
        it = watches_.erase(it);
      else
        ++it;
    }
  }

 private:
  explicit FocusDispatcher(QObject* parent) : QObject(parent) {
    connect(qApp, &QApplication::focusChanged, this,
            [this](QWidget*, QWidget* now) { focusChanged(now); });
  }

  // The watch of the widget or of the nearest watched widget around it in its window.
  FocusWatch* resolve(QWidget* w) const {
    for (; w; w = w->isWindow() ? nullptr : w->parentWidget()) {
      auto it = watches_.constFind(w);
      if (it != watches_.constEnd()) return it.value();
    }
    return nullptr;
  }

  void focusChanged(QWidget* now) {
    if (!now) return;  // the application lost the focus: nothing moved inside a window
    QWidget* window = now->window();
    if (!entered_.contains(window))
      connect(window, &QObject::destroyed, this, [this, window] { entered_.remove(window); });
    QPointer<FocusWatch> target = resolve(now);
    QPointer<FocusWatch> previous = entered_.value(window);
    if (previous && (!previous->control() || previous->control()->window() != window))
      previous = nullptr;  // a control that moved to another window is not this window's
    if (previous == target) return;
    entered_[window] = nullptr;
    if (previous && previous->onLeave_) {
      auto leave = previous->onLeave_;  // the handler may destroy the watch
      leave();
    }
    // The leave handling may have moved the focus again (a refresh focuses its field); then that
    // move has already sent its own events.
    if (!target || entered_.value(window)) return;
    QWidget* focused = QApplication::focusWidget();
    if (!focused || focused->window() != window || resolve(focused) != target) return;
    entered_[window] = target;
    if (target->onEnter_) {
      auto enter = target->onEnter_;
      enter();
    }
  }

  QHash<QWidget*, FocusWatch*> watches_;
  QHash<QWidget*, QPointer<FocusWatch>> entered_;
};

FocusWatch::FocusWatch(QWidget* control, QObject* context, std::function<void()> onEnter,
                       std::function<void()> onLeave)
    : QObject(context), control_(control), onEnter_(std::move(onEnter)),
      onLeave_(std::move(onLeave)) {}

FocusWatch* FocusWatch::watch(QWidget* control, QObject* context, std::function<void()> onEnter,
                              std::function<void()> onLeave) {
  auto* w = new FocusWatch(control, context, std::move(onEnter), std::move(onLeave));
  FocusDispatcher::instance().add(w);
  // A watch whose control goes first ends with it.
  connect(control, &QObject::destroyed, w, [w] {
    if (auto& d = FocusDispatcher::current()) d->remove(w);
  });
  return w;
}

FocusWatch::~FocusWatch() {
  if (auto& d = FocusDispatcher::current()) d->remove(this);
}

}  // namespace forms
