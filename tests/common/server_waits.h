#pragma once
// Connection waits for tests against the local test server: short enough that a fault shows in
// seconds, no keep-alive unless a test asks for one.
#include "session/lm_socket.h"

namespace zuva_test {

inline session::ConnectionWaits serverWaits(int ioMs = 5000, int waitFactor = 30) {
  session::ConnectionWaits w;
  w.connectMs = 5000;
  w.ioMs = ioMs;
  w.stepMs = 100;
  w.waitFactor = waitFactor;
  w.keepAliveMs = 0;
  return w;
}

}  // namespace zuva_test
