#include "session/run_program.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include "platform/codepage.h"
#include "platform/launcher.h"
#include "platform/paths.h"

namespace session {

namespace {

// A program is an ELF file or a script that names its interpreter ("#!"); anything else with an
// execute bit (a document copied from a FAT disk or a server) is a document and is only opened.
bool isProgramFile(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return false;
  const QByteArray head = f.read(4);
  return head == QByteArray("\x7f" "ELF", 4) || head.startsWith("#!");
}

}  // namespace

int RunProgram(const std::string& file, const std::string& parameters, const std::string& folder,
               int /*showMode*/) {
  const QString name = platform::localPath(file);
  const QString dir = folder.empty() ? QDir::currentPath() : platform::localPath(folder);
  if (name.isEmpty()) return RUN_FILE_NOT_FOUND;

  // Addresses go to the associated program as they are.
  if (name.contains("://") || name.startsWith("mailto:", Qt::CaseInsensitive))
    return platform::openWithAssociatedProgram(name, dir) ? RUN_OK : RUN_NO_ASSOCIATION;

  QString path;
  if (QFileInfo(name).isAbsolute()) {
    path = name;
  } else if (QFileInfo::exists(QDir(dir).filePath(name))) {
    path = QDir(dir).filePath(name);
  } else if (QFileInfo::exists(name)) {
    path = QFileInfo(name).absoluteFilePath();
  } else if (!name.contains('/')) {
    path = QStandardPaths::findExecutable(name);
  }
  if (path.isEmpty() || !QFileInfo::exists(path)) return RUN_FILE_NOT_FOUND;

  QFileInfo info(path);
  if (info.isFile() && info.isExecutable() && isProgramFile(info.absoluteFilePath())) {
    QStringList args;
    for (const std::string& a : platform::splitWindowsCommandLine(parameters))
      args << platform::toQt(a);
    return platform::startDetached(info.absoluteFilePath(), args, dir) ? RUN_OK : RUN_ACCESS_DENIED;
  }
  return platform::openWithAssociatedProgram(info.absoluteFilePath(), dir) ? RUN_OK
                                                                          : RUN_NO_ASSOCIATION;
}

}  // namespace session
