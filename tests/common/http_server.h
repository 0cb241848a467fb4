#pragma once
// A real HTTP server for one test: "python3 -m http.server" bound to a free loopback port over a
// folder, stopped again when the object goes (SIGTERM, then a bounded wait).
#include <QProcess>
#include <string>

namespace zuva_test {

class PythonHttpServer {
 public:
  // Whether python3 is installed; tests skip without it.
  static bool Available();

  // Serves the files of folder; waits until the server says on which port.
  explicit PythonHttpServer(const std::string& folder);
  ~PythonHttpServer();
  PythonHttpServer(const PythonHttpServer&) = delete;
  PythonHttpServer& operator=(const PythonHttpServer&) = delete;

  bool started() const { return port_ > 0; }
  int port() const { return port_; }

 private:
  QProcess process_;
  int port_ = 0;
};

}  // namespace zuva_test
