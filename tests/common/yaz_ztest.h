#pragma once
// Starts yaz-ztest (the test Z39.50 target of Debian's yaz package) on a free loopback port in a
// working folder of its own, with the dummy-words file it answers Scan from, and stops it again.
#include <QProcess>
#include <QTemporaryDir>
#include <string>
#include <vector>

namespace zuva_test {

class YazZtest {
 public:
  // Whether yaz-ztest is installed.
  static bool available();

  // words: the scan terms, in order; each is written as "WORD:hits" (upper case, as the target
  // compares terms), hits counting from 1.
  explicit YazZtest(const std::vector<std::string>& words = {});
  ~YazZtest();
  YazZtest(const YazZtest&) = delete;
  YazZtest& operator=(const YazZtest&) = delete;

  bool started() const { return port_ > 0; }
  int port() const { return port_; }
  // The target's log so far (it logs every request it handles, the query of a search in PQF).
  std::string log();
  // Waits up to ms for the log to hold text; true when it does.
  bool waitForLog(const std::string& text, int ms = 10000);
  // Log lines that contain text, in order.
  std::vector<std::string> logLines(const std::string& text);
  // Stops the target now (also done by the destructor).
  void stop();

 private:
  bool startOn(int port);

  QTemporaryDir dir_;
  QProcess process_;
  std::string log_;
  int port_ = 0;
};

}  // namespace zuva_test
