#pragma once
// Starts the test catalogue server (tests/server/server.py) on a free loopback port for one test
// and stops it again (SIGTERM, then a bounded wait).
#include <QProcess>
#include <QTemporaryDir>
#include <string>
#include <vector>

namespace zuva_test {

// A started peer process's first line on its standard output, without surrounding blanks (empty
// when it wrote none within 15 s or stopped first), and stopping such a process: SIGTERM, then a
// bounded wait, then SIGKILL.
QByteArray FirstOutputLine(QProcess& process);
void StopPeer(QProcess& process);

class TestServer {
 public:
  // The users a test logs in as, in the users file's form ("name:password:rights[:profile]").
  static std::string defaultUsers();

  // extraArgs are passed on (switches such as --kind, --wersja, faults); users is the text of the
  // users file (UTF-8). Waits until the server says where it listens.
  explicit TestServer(const std::vector<std::string>& extraArgs = {},
                      const std::string& users = defaultUsers());
  ~TestServer();
  TestServer(const TestServer&) = delete;
  TestServer& operator=(const TestServer&) = delete;

  bool started() const { return port_ > 0; }
  int port() const { return port_; }
  // The server's trace of requests (one line each), read now.
  std::string trace() const;
  std::string tracePath() const;
  // Everything the server wrote to its standard error so far.
  std::string errors();
  // Stops the server now (also done by the destructor).
  void stop();

 private:
  QTemporaryDir dir_;
  QProcess process_;
  int port_ = 0;
};

}  // namespace zuva_test
