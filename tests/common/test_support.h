#pragma once
// Helpers shared by the test programs.
#include <QTimer>
#include <QWidget>
#include <QApplication>
#include "common/dialog_answer.h"
#include "common/server_trace.h"
#include "common/wait_for.h"
#include <functional>
#include <memory>
#include <string>

namespace zuva_test {

// Path of a file in tests/fixtures.
std::string fixture(const std::string& name);

// The bytes of a file ("<missing>" when it cannot be read), and a file written with given bytes.
std::string readBytes(const std::string& path);
void writeBytes(const std::string& path, const std::string& bytes);

// Ends the whole test program (with the reason on standard error) when it is still alive after
// the given time: a test of something that used to hang fails fast instead of waiting for the
// runner's time-out.
class Watchdog {
 public:
  Watchdog(int seconds, std::string what);
  ~Watchdog();
  Watchdog(const Watchdog&) = delete;
  Watchdog& operator=(const Watchdog&) = delete;

 private:
  struct State;
  std::shared_ptr<State> state_;
};



}  // namespace zuva_test
