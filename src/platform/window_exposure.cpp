/*
 * Makes a shown top-level window wait, inside a local event loop, until the window system exposes
 * it, and ends the program by hiding every other visible top-level window and leaving the running
 * loop. A timer bounds the wait and an event filter ends it early.
 */
#include "platform/window_exposure.h"

#include <QApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include "platform/dropped_input.h"

namespace platform {

namespace {

// Ends an event loop when its window is exposed.
class ExposeWatch : public QObject {
 public:
  ExposeWatch(QWindow* window, QEventLoop& loop) : window_(window), loop_(loop) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    // Returning false lets the expose event go on to the window as usual; the filter only watches.
    if (watched == window_ && event->type() == QEvent::Expose && window_->isExposed()) loop_.quit();
    return false;
  }

 private:
  QWindow* window_;
  QEventLoop& loop_;
};

}  // namespace

bool waitUntilExposed(QWidget* widget, int maxMilliseconds) {
  QWidget* top = widget ? widget->window() : nullptr;
  if (!top || !top->isVisible()) return false;
  QWindow* window = top->windowHandle();
  if (!window) return false;
  // An already exposed window needs no loop, so no event is run at all.
  if (window->isExposed()) return true;
  QEventLoop loop;
  ExposeWatch watch(window, loop);
  window->installEventFilter(&watch);
  // Bound to the loop as context, the timer's quit is dropped once the loop is gone.
  QTimer::singleShot(maxMilliseconds, &loop, &QEventLoop::quit);
  execDroppingInput(loop);
  // Removed before watch goes out of scope, so the window keeps no filter that no longer exists.
  window->removeEventFilter(&watch);
  return window->isExposed();
}

void EndProgramWith(const QWidget& mainWindow) {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w != &mainWindow && w->isVisible()) w->hide();
  if (QThread::currentThread()->loopLevel() > 0) QCoreApplication::exit(0);
}

}  // namespace platform
