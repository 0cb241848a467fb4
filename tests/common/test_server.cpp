/*
 * Runs the catalogue test server as a python3 child process for one test, in a temporary folder
 * that holds its users file and its request trace. The constructor writes the users, starts the
 * script with port 0 and learns the real port from the first line it prints. FirstOutputLine and
 * StopPeer take any QProcess and are the start and stop steps.
 */
#include "common/test_server.h"

#include <QElapsedTimer>
#include <QFile>

namespace zuva_test {

QByteArray FirstOutputLine(QProcess& process) {
  QByteArray out;
  QElapsedTimer t;
  t.start();
  // The loop returns as soon as a whole line is in, and any bytes after that first newline are
  // dropped.
  while (t.elapsed() < 15000 && process.state() == QProcess::Running) {
    // Waiting in 500 ms steps lets the loop notice both the 15 s limit and a process that has
    // exited.
    if (!out.contains('\n') && !process.waitForReadyRead(500)) continue;
    out += process.readAllStandardOutput();
    const int nl = out.indexOf('\n');
    if (nl >= 0) return out.left(nl).trimmed();
  }
  return {};
}

void StopPeer(QProcess& process) {
  if (process.state() == QProcess::NotRunning) return;
  process.terminate();
  if (!process.waitForFinished(5000)) {
    process.kill();
    process.waitForFinished(5000);
  }
}

std::string TestServer::defaultUsers() {
  return "anna:Tajne-hasło1:modyfikowanie administrowanie:Katalogowanie\n"
         "jan:Zażółć gęślą jaźń:przeglądanie\n"
         "ewa:ewa-haslo:modyfikowanie\n";
}

TestServer::TestServer(const std::vector<std::string>& extraArgs, const std::string& users) {
  const QString usersPath = dir_.filePath("users.txt");
  QFile f(usersPath);
  // If the users file cannot be written, port_ stays 0 and started() is false.
  if (!f.open(QIODevice::WriteOnly)) return;
  f.write(users.c_str(), static_cast<qint64>(users.size()));
  f.close();

  QStringList args{ZUVA_TEST_SERVER, "--port", "0", "--users", usersPath, "--trace", dir_.filePath("trace.txt")};
  for (const auto& a : extraArgs) args << QString::fromStdString(a);
  process_.start("python3", args);
  if (!process_.waitForStarted(10000)) return;
  const QByteArray line = FirstOutputLine(process_);
  // "listening on " is 13 bytes, so the line "listening on 40123" gives port 40123; any other
  // first line leaves port_ at 0.
  if (line.startsWith("listening on ")) port_ = line.mid(13).toInt();
}

TestServer::~TestServer() { stop(); }

void TestServer::stop() { StopPeer(process_); }

std::string TestServer::tracePath() const { return dir_.filePath("trace.txt").toStdString(); }

std::string TestServer::trace() const {
  QFile f(dir_.filePath("trace.txt"));
  if (!f.open(QIODevice::ReadOnly)) return {};
  return f.readAll().toStdString();
}

// readAllStandardError takes what is buffered now, so a later call returns only what came after.
std::string TestServer::errors() { return process_.readAllStandardError().toStdString(); }

}  // namespace zuva_test
