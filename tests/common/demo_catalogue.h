#pragma once
// A copy of the test server's demo catalogue in a temporary folder, its catalogue.json changed by
// the test; the server is started with --catalogue path().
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
  explicit Catalogue(const std::function<void(QJsonObject&)>& change) {
    const QString demo = QFileInfo(ZUVA_TEST_SERVER).absolutePath() + "/demo";
    QDirIterator it(demo, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
      const QString from = it.next();
      const QString to = dir.path() + "/" + QDir(demo).relativeFilePath(from);
      QDir().mkpath(QFileInfo(to).absolutePath());
      QFile::copy(from, to);
    }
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

 private:
  QTemporaryDir dir;
};

}  // namespace zuva_test
