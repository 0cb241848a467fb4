#include "common/zebra_server.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <utility>

#include "common/free_port.h"
#include "platform/tcp_socket.h"

namespace zuva_test {
namespace {

// The register with a shadow area: an update becomes visible to the server only after a commit.
const char* const kConfig =
    "profilePath: .:/usr/share/idzebra-2.0/tab\n"
    "modulePath: /usr/lib/x86_64-linux-gnu/idzebra-2.0/modules\n"
    "attset: bib1.att\n"
    "attset: explain.att\n"
    "recordType: grs.marc.usmarc\n"
    "register: reg:20M\n"
    "shadow: shadow:20M\n"
    "lockDir: lock\n"
    "keyTmpDir: tmp\n"
    // Query and scan terms travel in UTF-8, as the records hold them (the default is Latin-1).
    "encoding: utf-8\n";

}  // namespace

bool ZebraServer::available() {
  return !QStandardPaths::findExecutable("zebrasrv").isEmpty() &&
         !QStandardPaths::findExecutable("zebraidx").isEmpty();
}

ZebraServer::ZebraServer(const std::vector<std::string>& records) {
  if (!available() || !dir_.isValid()) return;
  QDir d(dir_.path());
  for (const char* sub : {"records", "reg", "shadow", "lock", "tmp"}) d.mkpath(sub);
  QFile cfg(d.filePath("zebra.cfg"));
  if (!cfg.open(QIODevice::WriteOnly)) return;
  cfg.write(kConfig);
  cfg.close();
  // The MARC profile of the package, reading the records' data as UTF-8 (it assumes Latin-1).
  QFile profile("/usr/share/idzebra-2.0/tab/usmarc.abs");
  QFile own(d.filePath("usmarc.abs"));
  if (!profile.open(QIODevice::ReadOnly) || !own.open(QIODevice::WriteOnly)) return;
  own.write(profile.readAll() + "\nencoding utf-8\n");
  own.close();
  for (const std::string& r : records) {
    const QString name = QString::fromStdString(r);
    if (!QFile::copy(name, d.filePath("records/" + QFileInfo(name).fileName()))) return;
  }
  if (!run({"-c", "zebra.cfg", "-d", "Default", "update", "records"})) return;
  // The books with Polish letters, one database per character set, always there.
  for (const auto& [database, file] : {std::pair<QString, QString>{"ala", "books_ala.mrc"}, {"utf8", "books_utf8.mrc"}}) {
    d.mkpath(database);
    const QString copy = d.filePath(database + "/" + file);
    if (!QFile::copy(QString::fromStdString(std::string(ZUVA_FIXTURES) + "/marc/") + file, copy)) return;
    if (!run({"-c", "zebra.cfg", "-d", database, "update", copy})) return;
  }
  // A database whose one record is plain text: asked for USMARC, the server sends it as SUTRS.
  d.mkpath("sutrs");
  QFile text(d.filePath("sutrs/kot.txt"));
  if (!text.open(QIODevice::WriteOnly)) return;
  text.write("Kot w butach\nbajka o kocie\n");
  text.close();
  if (!run({"-c", "zebra.cfg", "-t", "text", "-d", "sutrs", "update", "sutrs"})) return;
  if (!run({"-c", "zebra.cfg", "commit"})) return;
  for (int attempt = 0; attempt < 10 && port_ == 0; ++attempt) {
    const int port = freeLoopbackPort();
    if (port > 0 && startOn(port)) port_ = port;
  }
}

ZebraServer::~ZebraServer() { stop(); }

bool ZebraServer::run(const QStringList& args) {
  QProcess p;
  p.setWorkingDirectory(dir_.path());
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start(QStandardPaths::findExecutable("zebraidx"), args);
  const bool ok = p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
  log_ += p.readAll().toStdString();
  return ok;
}

bool ZebraServer::startOn(int port) {
  stop();
  server_.setWorkingDirectory(dir_.path());
  server_.setProcessChannelMode(QProcess::MergedChannels);
  // -T: sessions in threads of this one process, so stopping it ends them all.
  server_.start(QStandardPaths::findExecutable("zebrasrv"),
                {"-T", "-c", "zebra.cfg", QString("tcp:127.0.0.1:%1").arg(port)});
  if (!server_.waitForStarted(10000)) return false;
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < 10000) {
    platform::TcpSocket probe;
    if (probe.connectTo("127.0.0.1", port, 1000, nullptr)) return true;
    if (server_.state() != QProcess::Running || server_.waitForFinished(20)) {
      log_ += server_.readAll().toStdString();
      return false;
    }
  }
  stop();
  return false;
}

void ZebraServer::stop() {
  if (server_.state() == QProcess::NotRunning) return;
  server_.terminate();
  if (!server_.waitForFinished(5000)) {
    server_.kill();
    server_.waitForFinished(5000);
  }
  log_ += server_.readAll().toStdString();
}

}  // namespace zuva_test
