#include "common/yaz_ztest.h"

#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>

#include "common/free_port.h"
#include "platform/tcp_socket.h"

namespace zuva_test {

bool YazZtest::available() { return !QStandardPaths::findExecutable("yaz-ztest").isEmpty(); }

YazZtest::YazZtest(const std::vector<std::string>& words) {
  if (!available() || !dir_.isValid()) return;
  QFile f(dir_.filePath("dummy-words"));
  if (!f.open(QIODevice::WriteOnly)) return;
  int hits = 1;
  for (const std::string& w : words) {
    const QByteArray line = QByteArray::fromStdString(w).toUpper() + ':' +
                            QByteArray::number(hits++) + '\n';
    f.write(line);
  }
  f.close();
  // Another program may take the probed port before the target binds it: try a few.
  for (int attempt = 0; attempt < 10 && port_ == 0; ++attempt) {
    const int port = freeLoopbackPort();
    if (port > 0 && startOn(port)) port_ = port;
  }
}

bool YazZtest::startOn(int port) {
  stop();
  log_.clear();
  process_.setWorkingDirectory(dir_.path());
  process_.setProcessChannelMode(QProcess::MergedChannels);
  // -T: sessions in threads of this one process, so stopping it ends them all. The log goes to
  // standard error, read here through the merged channel.
  process_.start(QStandardPaths::findExecutable("yaz-ztest"),
                 {"-T", QString("tcp:127.0.0.1:%1").arg(port)});
  if (!process_.waitForStarted(10000)) return false;
  // Ready once a connection is accepted; a port already taken ends the process.
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < 10000) {
    platform::TcpSocket probe;
    if (probe.connectTo("127.0.0.1", port, 1000, nullptr)) return true;
    if (process_.state() != QProcess::Running || process_.waitForFinished(20)) {
      log();
      return false;
    }
  }
  stop();
  return false;
}

YazZtest::~YazZtest() { stop(); }

void YazZtest::stop() {
  if (process_.state() == QProcess::NotRunning) return;
  process_.terminate();
  if (!process_.waitForFinished(5000)) {
    process_.kill();
    process_.waitForFinished(5000);
  }
}

std::string YazZtest::log() {
  log_ += process_.readAllStandardOutput().toStdString();
  return log_;
}

bool YazZtest::waitForLog(const std::string& text, int ms) {
  QElapsedTimer t;
  t.start();
  while (log().find(text) == std::string::npos) {
    const qint64 left = ms - t.elapsed();
    if (left <= 0 || process_.state() != QProcess::Running) return false;
    process_.waitForReadyRead(int(left));
  }
  return true;
}

std::vector<std::string> YazZtest::logLines(const std::string& text) {
  std::vector<std::string> out;
  const std::string all = log();
  std::size_t start = 0;
  while (start < all.size()) {
    std::size_t end = all.find('\n', start);
    if (end == std::string::npos) end = all.size();
    const std::string line = all.substr(start, end - start);
    if (line.find(text) != std::string::npos) out.push_back(line);
    start = end + 1;
  }
  return out;
}

}  // namespace zuva_test
