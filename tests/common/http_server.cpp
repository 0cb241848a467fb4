#include "common/http_server.h"

#include <QElapsedTimer>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStandardPaths>

namespace zuva_test {

bool PythonHttpServer::Available() { return !QStandardPaths::findExecutable("python3").isEmpty(); }

PythonHttpServer::PythonHttpServer(const std::string& folder) {
  // Its first line, "Serving HTTP on 127.0.0.1 port N ...", must not wait in a pipe's buffer.
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("PYTHONUNBUFFERED", "1");
  process_.setProcessEnvironment(env);
  process_.setStandardErrorFile(QProcess::nullDevice());  // one line per request
  process_.start("python3", {"-m", "http.server", "--bind", "127.0.0.1", "0", "--directory",
                             QString::fromStdString(folder)});
  if (!process_.waitForStarted(10000)) return;
  static const QRegularExpression portText(" port (\\d+)");
  QByteArray out;
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < 15000 && process_.state() == QProcess::Running) {
    if (!out.contains('\n') && !process_.waitForReadyRead(500)) continue;
    out += process_.readAllStandardOutput();
    const int nl = out.indexOf('\n');
    if (nl < 0) continue;
    const QRegularExpressionMatch m = portText.match(QString::fromUtf8(out.left(nl)));
    if (m.hasMatch()) port_ = m.captured(1).toInt();
    break;
  }
}

PythonHttpServer::~PythonHttpServer() {
  if (process_.state() == QProcess::NotRunning) return;
  process_.terminate();
  if (!process_.waitForFinished(5000)) {
    process_.kill();
    process_.waitForFinished(5000);
  }
}

}  // namespace zuva_test
