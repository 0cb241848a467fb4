#pragma once
// Waiting for a condition while the events go on, for the headless and the window test programs.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <functional>

namespace zuva_test {

// Runs the event loop until the condition holds; false when it still does not after 5 s.
inline bool waitFor(const std::function<bool()>& condition) {
  QElapsedTimer clock;
  clock.start();
  while (!condition()) {
    if (clock.elapsed() > 5000) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}

}  // namespace zuva_test
