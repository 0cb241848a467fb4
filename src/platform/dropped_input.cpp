#include "platform/dropped_input.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

namespace platform {

namespace {

int loopLevel() { return QThread::currentThread()->loopLevel(); }

// Drops the user's input while it lives, only at the event loop level it was made for: a modal
// window's own loop, one level deeper, gets its input.
class InputDrop : public QObject {
 public:
  explicit InputDrop(int level) : level_(level) {
    if (QCoreApplication* app = QCoreApplication::instance()) app->installEventFilter(this);
  }
  ~InputDrop() override {
    if (QCoreApplication* app = QCoreApplication::instance()) app->removeEventFilter(this);
  }
  InputDrop(const InputDrop&) = delete;
  InputDrop& operator=(const InputDrop&) = delete;

  bool eventFilter(QObject* watched, QEvent* event) override {
    return loopLevel() == level_ && isDroppedInput(watched, event);
  }

 private:
  int level_;
};

}  // namespace

bool isDroppedInput(const QObject* receiver, const QEvent* event) {
  switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonRelease:
    case QEvent::NonClientAreaMouseButtonDblClick:
    case QEvent::NonClientAreaMouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::InputMethod:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::TabletMove:
    case QEvent::NativeGesture:
    case QEvent::Drop:
      return true;
    case QEvent::Close:
      // The window system's request (a click on the frame's close button); the program's own
      // close() of a window is not spontaneous and goes on.
      return event->spontaneous() && receiver && receiver->isWindowType();
    default:
      return false;
  }
}

void processDroppingInput() {
  if (!QCoreApplication::instance()) return;
  InputDrop drop(loopLevel());
  QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void PaintedSteps::step() {
  if (since_.isValid() && !since_.hasExpired(intervalMs_)) return;
  processDroppingInput();
  since_.start();
}

void PaintedSteps::finish() {
  processDroppingInput();
  since_.start();
}

void waitDroppingInput(int ms) {
  if (!QCoreApplication::instance()) {
    QThread::msleep(ms > 0 ? static_cast<unsigned long>(ms) : 0);
    return;
  }
  QEventLoop loop;
  QTimer::singleShot(ms > 0 ? ms : 0, &loop, &QEventLoop::quit);
  execDroppingInput(loop);
}

int execDroppingInput(QEventLoop& loop) {
  InputDrop drop(loopLevel() + 1);
  return loop.exec(QEventLoop::AllEvents);
}

}  // namespace platform
