/*
 * Checks the two ways to reach the application's own thread: runOnWindowThread called from a
 * worker blocks until its call has run there, and runQueued defers a call to the event loop and
 * drops it if its context object is destroyed first.
 */
#include "platform/window_thread.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <atomic>
#include <gtest/gtest.h>
#include <memory>
#include <thread>

TEST(WindowThread, BlockingCallFromAWorkerRunsOnTheWindowThread) {
  EXPECT_TRUE(platform::onWindowThread());
  std::atomic<bool> done{false};
  QThread* ranOn = nullptr;
  bool workerSawWindowThread = true;
  std::thread worker([&] {
    workerSawWindowThread = platform::onWindowThread();
    platform::runOnWindowThread([&] { ranOn = QThread::currentThread(); });
    done = true;  // only after the call has run
  });
  QElapsedTimer t;
  t.start();
  while (!done && t.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  worker.join();
  EXPECT_FALSE(workerSawWindowThread);
  EXPECT_EQ(ranOn, QCoreApplication::instance()->thread());
}

TEST(WindowThread, QueuedCallRunsLaterAndIsDroppedWithItsContext) {
  auto kept = std::make_unique<QObject>();
  auto gone = std::make_unique<QObject>();
  int ran = 0;
  platform::runQueued(kept.get(), [&] { ran += 1; });
  platform::runQueued(gone.get(), [&] { ran += 10; });
  EXPECT_EQ(ran, 0);
  // Destroying the context before events are processed drops the +10 call, so only 1 is counted.
  gone.reset();
  QCoreApplication::processEvents();
  EXPECT_EQ(ran, 1);
}
