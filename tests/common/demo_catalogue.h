#pragma once
// A copy of the test server's demo catalogue in a temporary folder, its catalogue.json or other
// files changed by the test; the server is started with --catalogue path().
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <functional>
#include <string>

namespace zuva_test {

class Catalogue {
 public:
  // The demo as it stands.
  Catalogue() {
    const QString demo = QFileInfo(ZUVA_TEST_SERVER).absolutePath() + "/demo";
    QDirIterator it(demo, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
      const QString from = it.next();
      const QString to = dir.path() + "/" + QDir(demo).relativeFilePath(from);
      QDir().mkpath(QFileInfo(to).absolutePath());
      QFile::copy(from, to);
    }
  }
  // The demo with its catalogue.json read, changed and written back.
  explicit Catalogue(const std::function<void(QJsonObject&)>& change) : Catalogue() {
    QFile f(dir.path() + "/catalogue.json");
    f.open(QIODevice::ReadOnly);
    QJsonObject o = QJsonDocument::fromJson(f.readAll()).object();
    f.close();
    change(o);
    f.remove();
    f.open(QIODevice::WriteOnly);
    f.write(QJsonDocument(o).toJson());
  }
  std::string path() const { return dir.path().toStdString(); }
  // A file of the copy.
  QString file(const QString& relative) const { return dir.path() + "/" + relative; }
  // Changes one file of the copy in place, as bytes (an editing form or an action file under
  // forms/, say), so that tests reading the demo's own files see them as they are.
  void change(const std::string& relative, const std::function<void(std::string&)>& edit) const {
    QFile f(file(QString::fromStdString(relative)));
    f.open(QIODevice::ReadOnly);
    const QByteArray read = f.readAll();
    f.close();
    std::string bytes(read.constData(), std::size_t(read.size()));
    edit(bytes);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(bytes.data(), qint64(bytes.size()));
  }

 private:
  QTemporaryDir dir;
};

}  // namespace zuva_test
