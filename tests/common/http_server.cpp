#include "common/http_server.h"

#include "common/test_server.h"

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
  const QRegularExpressionMatch m = portText.match(QString::fromUtf8(FirstOutputLine(process_)));
  if (m.hasMatch()) port_ = m.captured(1).toInt();
}

PythonHttpServer::~PythonHttpServer() { StopPeer(process_); }

}  // namespace zuva_test
