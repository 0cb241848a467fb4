#pragma once
// A scripted Z39.50 target on a loopback port: it accepts any number of connections and answers
// Init, Search, Present and Scan with small valid responses, or misbehaves as the test says per
// kind of request: stays silent, trickles its response a byte at a time, or cuts it halfway and
// closes. For the tests of a client and its windows against peers a real target does not imitate.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace zuva_test {

class Z3950Target {
 public:
  enum class Behaviour {
    Answer,   // the whole response at once
    Silent,   // reads the request and never answers (the connection stays open)
    Trickle,  // the response one byte every trickleMs
    Cut,      // half of the response, then the connection closes
  };
  struct Script {
    Behaviour init = Behaviour::Answer;
    Behaviour search = Behaviour::Answer;
    Behaviour present = Behaviour::Answer;
    Behaviour scan = Behaviour::Answer;
    int trickleMs = 1000;
    // Present sends each record as SUTRS text, whatever syntax was asked for.
    bool sutrs = false;
  };

  // hits: the result count of every search; the records are small MARC records numbered by their
  // position. Scan answers the terms "kot", "kotek", "koty".
  explicit Z3950Target(int32_t hits = 30);
  ~Z3950Target();
  Z3950Target(const Z3950Target&) = delete;
  Z3950Target& operator=(const Z3950Target&) = delete;

  int port() const { return port_; }
  bool started() const { return port_ > 0; }
  // Applies to the requests read from now on, on every connection.
  void setScript(const Script& script);
  // Requests read so far, by the tag of their PDU (20 Init, 22 Search, 24 Present, 35 Scan).
  int requests(int tag) const;
  int connections() const { return connections_; }

  // The record at a position, as the target sends it.
  static std::string record(int32_t position);

 private:
  void acceptLoop();
  void serve(int fd);
  std::string respond(const std::string& request, Behaviour& how);

  int listen_ = -1;
  int port_ = 0;
  int32_t hits_;
  std::atomic<bool> stop_{false};
  std::atomic<int> connections_{0};
  mutable std::mutex m_;
  Script script_;
  std::vector<int> counts_ = std::vector<int>(64, 0);
  std::thread acceptor_;
  std::vector<std::thread> servers_;
};

}  // namespace zuva_test
