#pragma once
// The window thread busy with long work of its own (a print, a wait for a file another program
// holds, a window being shown): the windows stay painted and timers and queued calls run, but what
// the user clicks or types meanwhile, and the window system's requests to close a window, are
// dropped, never run once the work is done. A modal window opened meanwhile (a message box from a
// timer) still gets its own input. Every such loop of the program goes through here.
#include <QElapsedTimer>

class QEvent;
class QEventLoop;
class QObject;

namespace platform {

// True for an event of the user's input (mouse, wheel, keys, shortcuts, touch, tablet, context
// menu, drop) or a close request from the window system; what the loops here drop.
bool isDroppedInput(const QObject* receiver, const QEvent* event);

// Handles what is pending now (painting, timers, queued calls), the user's input dropped.
void processDroppingInput();

// For work that calls step() at each of its steps: processDroppingInput at most every interval;
// finish() once at the end, so that input given since the last step is dropped too.
class PaintedSteps {
 public:
  explicit PaintedSteps(int intervalMs = 200) : intervalMs_(intervalMs) {}
  void step();
  void finish();

 private:
  int intervalMs_;
  QElapsedTimer since_;
};

// Waits ms milliseconds with the windows painted, the user's input dropped.
void waitDroppingInput(int ms);

// Runs loop until it quits, the user's input to it dropped. The loop's result.
int execDroppingInput(QEventLoop& loop);

}  // namespace platform
