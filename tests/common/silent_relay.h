#pragma once
// A catalogue source that stops answering when the test says so: a loopback relay in front of a
// real server (the test catalogue server), passing every connection's bytes both ways until
// Silence(); from then on the connections open at that moment pass nothing more either way (their
// requests are read and dropped, no reply comes), as a source gone quiet in the middle of a
// session. Connections made later are passed through again unless the relay is still silenced.
// It can also spoil one reply of the connections open at that moment: Cut() passes the first half
// of the next reply and closes the connection; Garble() replaces the next reply by as many bytes
// of 0xFF and keeps the connection open (a reply that arrives in pieces has its first piece
// replaced). LateGarbage() sends garbage of its own behind the replies passed so far, as bytes that
// arrive after a whole reply; Trail() sends the next reply whole with garbage right behind it.
#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace zuva_test {

class SilentRelay {
 public:
  // Relays to the server listening on targetPort of the loopback address.
  explicit SilentRelay(int targetPort);
  ~SilentRelay();
  SilentRelay(const SilentRelay&) = delete;
  SilentRelay& operator=(const SilentRelay&) = delete;

  int port() const { return port_; }
  // Every open connection goes quiet for good, and so do new ones until Resume().
  void Silence();
  // New connections are passed through again (the quiet ones stay quiet).
  void Resume();
  // The next reply on every open connection is cut off halfway, the connection closed.
  void Cut();
  // The next reply on every open connection (or the one after skip more) is replaced by garbage
  // of its length.
  void Garble(int skip = 0);
  // Sends bytes of garbage to the client of every open connection now, behind the replies passed
  // so far; returns once they are sent. Four bytes are the count -1, which an index request
  // would read as "no entry".
  void LateGarbage(int bytes = 4);
  // The next reply on every open connection goes whole, bytes of garbage right behind it.
  void Trail(int bytes = 8);
  // The connections accepted so far.
  int connections() const { return accepted_; }

 private:
  struct Link;
  void acceptLoop();
  static void relay(int client, int server, const std::shared_ptr<Link>& link, const std::atomic<bool>& stop);

  int listen_ = -1;
  int port_ = 0;
  int targetPort_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<bool> silent_{false};
  std::atomic<int> accepted_{0};
  std::mutex mutex_;
  std::vector<std::shared_ptr<Link>> links_;
  std::vector<std::thread> threads_;
  std::thread acceptor_;
};

}  // namespace zuva_test
