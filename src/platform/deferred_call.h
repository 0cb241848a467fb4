#pragma once
// Work handed back to the window thread for later: it runs from the event loop after the current
// handler has returned, and is dropped when its context object is gone by then.
#include <QObject>
#include <functional>

namespace platform {

// Queues fn to run on context's thread (the window thread for widgets and their helpers). Safe to
// call from any thread; fn never runs if context has been destroyed first.
void runLater(QObject* context, std::function<void()> fn);

}  // namespace platform
