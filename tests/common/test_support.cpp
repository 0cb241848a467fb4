/*
 * Provides fixture paths, whole-file reads and writes, and a Watchdog whose detached thread ends
 * the program unless the Watchdog is destroyed first.
 */
#include "common/test_support.h"

#include <QFile>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <gtest/gtest.h>

namespace zuva_test {

std::string fixture(const std::string& name) { return std::string(ZUVA_FIXTURES) + "/" + name; }

std::string readBytes(const std::string& path) {
  QFile f(QString::fromStdString(path));
  if (!f.open(QIODevice::ReadOnly)) return "<missing>";
  const QByteArray b = f.readAll();
  return std::string(b.constData(), std::size_t(b.size()));
}

void writeBytes(const std::string& path, const std::string& bytes) {
  QFile f(QString::fromStdString(path));
  // A fatal assertion here returns only from writeBytes; the calling test goes on with the failure
  // recorded.
  ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path;
  f.write(bytes.data(), qint64(bytes.size()));
}

struct Watchdog::State {
  std::mutex m;
  std::condition_variable cv;
  bool done = false;
};

Watchdog::Watchdog(int seconds, std::string what) : state_(std::make_shared<State>()) {
  // The thread keeps its own shared_ptr to State, so State outlives the Watchdog once the thread
  // is detached.
  std::thread([state = state_, seconds, what = std::move(what)] {
    std::unique_lock<std::mutex> l(state->m);
    if (!state->cv.wait_for(l, std::chrono::seconds(seconds), [&] { return state->done; })) {
      std::fprintf(stderr, "WATCHDOG: %s still running after %d s\n", what.c_str(), seconds);
      std::fflush(stderr);
      // _Exit ends the program at once with code 3 and runs no destructors, so a hung test cannot
      // hold the exit up.
      std::_Exit(3);
    }
  }).detach();
}

Watchdog::~Watchdog() {
  // Setting done under the lock wakes the thread; its predicate then holds, and the thread returns
  // without ending the program.
  std::lock_guard<std::mutex> l(state_->m);
  state_->done = true;
  state_->cv.notify_all();
}

}  // namespace zuva_test
