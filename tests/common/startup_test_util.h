#pragma once
// Small helpers of the start-up tests: settings files written from UTF-8 text as CP1250, read back
// as bytes, and short connection waits.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <string>

#include "platform/codepage.h"
#include "platform/paths.h"

namespace startup_test {

inline std::string readBytes(const std::string& path) {
  QFile f(platform::localPath(path));
  if (!f.open(QIODevice::ReadOnly)) return "<missing>";
  const QByteArray b = f.readAll();
  return std::string(b.constData(), std::size_t(b.size()));
}

// Writes UTF-8 text as CP1250 with CR LF line ends, as the settings files are kept.
inline void writeSettings(const std::string& path, const std::string& utf8) {
  std::string text;
  for (char c : platform::utf8ToCp1250(utf8)) {
    if (c == '\n') text += '\r';
    text += c;
  }
  QFile f(platform::localPath(path));
  if (f.open(QIODevice::WriteOnly)) f.write(text.data(), qint64(text.size()));
}

// The CP1250 bytes of UTF-8 text with CR LF line ends.
inline std::string crlf(const std::string& utf8) {
  std::string text;
  for (char c : platform::utf8ToCp1250(utf8)) {
    if (c == '\n') text += '\r';
    text += c;
  }
  return text;
}

// A temporary folder as the program's folder, its path ending with "/".
struct Folder {
  QTemporaryDir dir;
  std::string path = QDir(dir.path()).canonicalPath().toStdString() + "/";
  std::string file(const std::string& name) const { return path + name; }
  // The program's bitmaps beside it, as an installation has them.
  void CopyBitmaps() const {
    const QDir bin(QCoreApplication::applicationDirPath());
    for (const QString& name : bin.entryList({"*.bmp"}))
      QFile::copy(bin.filePath(name), QString::fromStdString(file(name.toStdString())));
  }
};

}  // namespace startup_test
