/*
 * Tells whether the caller runs on the application's thread and hands functions to that thread,
 * either waiting for them or queued.
 */
#include "platform/window_thread.h"

#include <QCoreApplication>
#include <QThread>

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
  // Capturing fn by reference holds because the blocking connection keeps this frame alive until
  // fn has run.
  QMetaObject::invokeMethod(QCoreApplication::instance(), [&fn] { fn(); },
                            Qt::BlockingQueuedConnection);
}

void runQueued(QObject* context, std::function<void()> fn) {
  QMetaObject::invokeMethod(context, std::move(fn), Qt::QueuedConnection);
}

}  // namespace platform
