#pragma once
// The hourglass cursor over work the user waits for: on while the object lives, or until
// release() (before a message box is shown, for instance).
#include <QApplication>

namespace platform {

class Hourglass {
 public:
  Hourglass() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~Hourglass() { release(); }
  Hourglass(const Hourglass&) = delete;
  Hourglass& operator=(const Hourglass&) = delete;
  void release() {
    if (!on_) return;
    on_ = false;
    QApplication::restoreOverrideCursor();
  }

 private:
  bool on_ = true;
};

}  // namespace platform
