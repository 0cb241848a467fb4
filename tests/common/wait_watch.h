#pragma once
// Watching the window thread through a network wait: a timer that keeps ticking on it while the
// wait lasts (the longest gap between ticks shows whether the thread was held), the paint events
// a window gets meanwhile, and a press of the wait window's "Przerwij" once it has been up a while.
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <algorithm>

#include "session/wait_window.h"
#include "session/worker_state.h"

namespace zuva_test {

// Ticks on the window thread every 20 ms while it lives.
class TickWatch {
 public:
  TickWatch() {
    clock_.start();
    timer_.setInterval(20);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      maxGap_ = std::max(maxGap_, clock_.elapsed() - last_);
      last_ = clock_.elapsed();
      ++ticks_;
    });
    timer_.start();
  }
  // The longest time the window thread did not tick (so far).
  qint64 maxGap() const { return std::max(maxGap_, clock_.elapsed() - last_); }
  int ticks() const { return ticks_; }

 private:
  QTimer timer_;
  QElapsedTimer clock_;
  qint64 last_ = 0, maxGap_ = 0;
  int ticks_ = 0;
};

// Counts the events of one type (paint events unless told) a widget gets while it lives.
class PaintCount : public QObject {
 public:
  explicit PaintCount(QWidget* widget, QEvent::Type type = QEvent::Paint) : widget_(widget), type_(type) {
    widget_->installEventFilter(this);
  }
  ~PaintCount() override { widget_->removeEventFilter(this); }
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == type_) ++count;
    return false;
  }
  int count = 0;

 private:
  QWidget* widget_;
  QEvent::Type type_;
};

// Presses "Przerwij" of the wait window once it has been up with its button for ms (however long
// the steps before the wait take), once, behind a worker or over a reply the window thread waits
// for; notes whether it was up with its button then.
class BreakOff {
 public:
  explicit BreakOff(int ms) : ms_(ms) {
    timer_.setInterval(10);
    QObject::connect(&timer_, &QTimer::timeout, [this] { look(); });
    timer_.start();
  }
  // Milliseconds from the press to now; -1 when it was never pressed.
  qint64 sinceClick() const { return clock.isValid() ? clock.elapsed() : -1; }
  bool shown = false;
  QElapsedTimer clock;

 private:
  void look() {
    session::TOknoProgresji& w = session::TOknoProgresji::instance();
    const bool up = w.isVisible() && (w.Running() || w.ReplyWaiting()) && w.PrzerwijButton->isVisible();
    if (!up) return;
    if (!seen_.isValid()) seen_.start();
    if (seen_.elapsed() < ms_) return;
    timer_.stop();
    shown = true;
    clock.start();
    w.PrzerwijButton->click();
  }

  int ms_;
  QTimer timer_;
  QElapsedTimer seen_;
};

// Watches the wait window over a wait of the window thread (a reply, a connect): notes what it
// showed when it came up and, once it has been up 300 ms, ends it the user's way asked for (None:
// leaves it to end by itself). stop() when the wait is over.
class ReplyWaitWatch {
 public:
  enum class Ending { None, Button, Escape, Close };
  explicit ReplyWaitWatch(Ending ending) : ending_(ending) {
    QObject::connect(&timer_, &QTimer::timeout, [this] { look(); });
    timer_.start(10);
  }
  void stop() { timer_.stop(); }

  bool up = false;                // it came up
  bool offered = false;           // with "Przerwij" to press
  bool modal = false;
  bool workLeftForLater = false;  // the worker state held other work back meanwhile
  bool hourglass = false;
  QString message;

 private:
  void look() {
    session::TOknoProgresji& w = session::TOknoProgresji::instance();
    if (!w.isVisible() || !w.ReplyWaiting()) return;
    if (!up) {
      up = true;
      upFor_.start();
      offered = w.PrzerwijButton->isVisible() && w.PrzerwijButton->isEnabled();
      modal = w.isModal() || w.windowModality() == Qt::ApplicationModal;
      message = w.Panel1->isVisible() ? w.Panel1->text() : QString();
      workLeftForLater = session::WorkerRunning();
      hourglass = QGuiApplication::overrideCursor() && QGuiApplication::overrideCursor()->shape() == Qt::WaitCursor;
    }
    if (upFor_.elapsed() < 300) return;
    switch (ending_) {
      case Ending::Button: w.PrzerwijButton->click(); break;
      case Ending::Escape: w.reject(); break;
      case Ending::Close: w.close(); break;
      case Ending::None: return;
    }
    timer_.stop();
  }

  Ending ending_;
  QTimer timer_;
  QElapsedTimer upFor_;
};

}  // namespace zuva_test
