#pragma once
// Waiting for the window system to show a window: the widget half of the window thread's services.

class QWidget;

namespace platform {

// Runs the event loop, the user's input dropped, until the window system has exposed the window
// that holds widget (so it has the size the window system gave it), for at most maxMilliseconds.
// True when it is exposed; false at once when that window is hidden.
bool waitUntilExposed(QWidget* widget, int maxMilliseconds);

// The program ends with its main window, which has accepted its close: the other windows (links,
// pickers, viewers) are hidden with it rather than keep a process without its session alive, and
// a running message loop is told to end. Only a running one: a flag left for a loop not yet
// started would end the next one (a modal dialog) at once.
void EndProgramWith(const QWidget& mainWindow);

}  // namespace platform
