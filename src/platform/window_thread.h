#pragma once
// Handing work to the window thread (the thread of the QApplication), from any thread.
#include <QObject>
#include <functional>

namespace platform {

// True on the window thread, and when no QApplication exists.
bool onWindowThread();

// Runs fn on the window thread and returns when it has run. On the window thread (or without a
// QApplication) fn runs at once. The window thread must be running an event loop (the main loop or
// a modal one) for a call from another thread to return.
void runOnWindowThread(const std::function<void()>& fn);

// Queues fn to run later on the thread of context and returns at once; fn is dropped when context
// is destroyed before it runs.
void runQueued(QObject* context, std::function<void()> fn);

}  // namespace platform
