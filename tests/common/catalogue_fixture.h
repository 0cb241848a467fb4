#pragma once
// A catalogue over a test catalogue server of its own, as the program holds one after connecting,
// and a query feedback that records what a query would show the user. Headless (Qt Core only), for
// the catalogue library's tests.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "catalogue/catalogue.h"
#include "catalogue/queries.h"
#include "common/server_trace.h"
#include "common/server_waits.h"
#include "common/test_server.h"
#include "session/zuva_files.h"

namespace zuva_test {

// Records each call as the user would see it: "wait text" for the wait window (the work runs at
// once, on the caller's thread), "busy" and "idle" for the hourglass, "E text" and "I text" for
// the error and information boxes, "show N" for a result set shown (kept in shown too).
class RecordingFeedback : public windows::QueryFeedback {
 public:
  void Busy(bool on) override { calls.push_back(on ? "busy" : "idle"); }
  void RunWaiting(const std::string& message, session::TZuvaClient&, std::function<void()> work) override {
    calls.push_back("wait " + message);
    work();
  }
  void ShowError(const std::string& text) override { calls.push_back("E " + text); }
  void ShowInfo(const std::string& text) override { calls.push_back("I " + text); }
  void ShowResult(std::int32_t n) override {
    calls.push_back("show " + std::to_string(n));
    shown.push_back(n);
  }

  // The boxes alone, in their order.
  std::vector<std::string> boxes() const {
    std::vector<std::string> out;
    for (const std::string& c : calls)
      if (c.rfind("E ", 0) == 0 || c.rfind("I ", 0) == 0) out.push_back(c);
    return out;
  }

  std::vector<std::string> calls;
  std::vector<std::int32_t> shown;
};

// The server (extraArgs as TestServer takes them) and a catalogue whose session opened on it with
// the descriptors loaded; the session's error routine records into errors. The catalogue closes
// (releasing its history) before the server stops.
struct ServedCatalogue {
  explicit ServedCatalogue(const std::vector<std::string>& extraArgs = {"--kind", "ZUVA3"},
                           const session::ConnectionWaits& waits = serverWaits(2000, 5))
      : server(extraArgs),
        catalogue(std::make_unique<session::zuva_files>(
            "127.0.0.1", server.port(), [this](const std::string& t) { errors.push_back(t); }, true, waits)) {}

  session::zuva_files& files() { return *catalogue.Files(); }
  windows::QueryHistory& history() { return catalogue.History(); }
  // The queries (request 15) and the releases (request 6) the server has read so far.
  std::vector<std::string> queries() const { return requestLines(server.trace(), "15"); }
  std::vector<std::string> releases() const { return requestLines(server.trace(), "6"); }

  TestServer server;
  std::vector<std::string> errors;
  windows::Catalogue catalogue;
};

}  // namespace zuva_test
