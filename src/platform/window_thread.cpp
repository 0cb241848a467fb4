#include "platform/window_thread.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace platform {

bool onWindowThread() {
  QCoreApplication* app = QCoreApplication::instance();
  return !app || QThread::currentThread() == app->thread();
}

void runOnWindowThread(const std::function<void()>& fn) {
  if (onWindowThread()) {
    fn();
    return;
  }
  QMetaObject::invokeMethod(QCoreApplication::instance(), [&fn] { fn(); },
                            Qt::BlockingQueuedConnection);
}

void runQueued(QObject* context, std::function<void()> fn) {
  QMetaObject::invokeMethod(context, std::move(fn), Qt::QueuedConnection);
}

namespace {

// Ends an event loop when its window is exposed.
class ExposeWatch : public QObject {
 public:
  ExposeWatch(QWindow* window, QEventLoop& loop) : window_(window), loop_(loop) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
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
  if (window->isExposed()) return true;
  QEventLoop loop;
  ExposeWatch watch(window, loop);
  window->installEventFilter(&watch);
  QTimer::singleShot(maxMilliseconds, &loop, &QEventLoop::quit);
  loop.exec(QEventLoop::ExcludeUserInputEvents);
  window->removeEventFilter(&watch);
  return window->isExposed();
}

}  // namespace platform
