#pragma once
// Starts zebrasrv (Debian's idzebra) on a free loopback port over a register of its own: the MARC
// records given are indexed by zebraidx in a temporary folder with a zebra.cfg written there, and
// the server is stopped again with the object.
#include <QProcess>
#include <QTemporaryDir>
#include <string>
#include <vector>

namespace zuva_test {

class ZebraServer {
 public:
  // Whether zebrasrv and zebraidx are installed.
  static bool available();

  // records: ISO 2709 files, indexed into database "Default". The register also holds the
  // databases "ala" and "utf8": the books of tests/fixtures/marc in ALA and in UTF-8, and "sutrs":
  // one text record (the word "kot" finds it), which the server sends as SUTRS.
  explicit ZebraServer(const std::vector<std::string>& records);
  ~ZebraServer();
  ZebraServer(const ZebraServer&) = delete;
  ZebraServer& operator=(const ZebraServer&) = delete;

  bool started() const { return port_ > 0; }
  int port() const { return port_; }
  // What the indexer and the server wrote (for a failed start's message).
  const std::string& log() const { return log_; }
  void stop();

 private:
  bool run(const QStringList& args);
  bool startOn(int port);

  QTemporaryDir dir_;
  QProcess server_;
  std::string log_;
  int port_ = 0;
};

}  // namespace zuva_test
