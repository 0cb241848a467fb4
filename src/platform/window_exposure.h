#pragma once
// Waiting for the window system to show a window: the widget half of the window thread's services.

class QWidget;

namespace platform {

// Runs the event loop, input left waiting, until the window system has exposed the window that
// holds widget (so it has the size the window system gave it), for at most maxMilliseconds. True
// when it is exposed; false at once when that window is hidden.
bool waitUntilExposed(QWidget* widget, int maxMilliseconds);

}  // namespace platform
