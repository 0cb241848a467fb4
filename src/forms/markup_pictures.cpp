/*
 * Finds, loads and caches picture files named in display markup. ResolvePictureFile walks the
 * name's parts below a folder, taking an exact match first and otherwise a directory entry that is
 * equal without regard to case. LoadPictureFile reads the resolved file, sending JPEG data to the
 * project decoder and everything else to the toolkit's image readers. PictureCache keys each
 * result by folder + file, and its sink reports a load error only on the first request; the two
 * static caches differ only in where that message goes.
 */
#include "forms/markup_pictures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QBuffer>

#include "forms/jpeg_image.h"
#include "platform/codepage.h"
#include "platform/message_dialog.h"
#include "platform/paths.h"
#include "session/message_boxes.h"

using namespace platform::literals;

namespace forms {

QString ResolvePictureFile(const std::string& folder, const std::string& name) {
  const std::string slashed = platform::slashes(name);
  // After backslashes become slashes, a leading slash or a ':' as the second character marks an
  // absolute name, which gives an empty path.
  if (slashed.empty() || slashed[0] == '/') return {};
  if (slashed.size() >= 2 && slashed[1] == ':') return {};  // a drive letter
  QString dir = folder.empty() ? QStringLiteral(".") : platform::localPath(folder);
  while (dir.size() > 1 && dir.endsWith(QLatin1Char('/'))) dir.chop(1);
  const QStringList parts = platform::toQt(slashed).split(QLatin1Char('/'), Qt::SkipEmptyParts);
  if (parts.isEmpty()) return {};
  for (int i = 0; i < parts.size(); ++i) {
    const QString& part = parts[i];
    if (part == QLatin1String(".")) continue;
    // "." parts are skipped, and any ".." part ends the lookup with an empty path, wherever it
    // appears.
    if (part == QLatin1String("..")) return {};
    const QString exact = (dir == QLatin1String("/") ? dir : dir + QLatin1Char('/')) + part;
    if (QFileInfo::exists(exact)) {
      dir = exact;
      continue;
    }
    QString found;
    // The directory is listed only when the exact name is absent; the first entry equal to the
    // part without case wins, so the listing order decides between entries that differ only in
    // case.
    const QStringList entries = QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                                    QDir::NoDotAndDotDot);
    for (const QString& e : entries) {
      if (e.compare(part, Qt::CaseInsensitive) == 0) {
        found = e;
        break;
      }
    }
    if (found.isEmpty()) return {};
    dir = (dir == QLatin1String("/") ? dir : dir + QLatin1Char('/')) + found;
  }
  return dir;
}

PictureLoad LoadPictureFile(const std::string& folder, const std::string& name,
                            const std::string& shownName) {
  PictureLoad result;
  const QString path = ResolvePictureFile(folder, name);
  QFile file(path);
  // An empty path from an unresolvable name, a directory and a file that cannot be opened all give
  // the missing-file message.
  if (path.isEmpty() || !QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly)) {
    result.error = "Brak pliku "_cp + shownName;
    return result;
  }
  // The size limit is checked before reading and applies to every format, not only JPEG.
  if (file.size() > qint64(kMaxJpegBytes)) {
    result.error = "Plik obrazu jest za duży: "_cp + shownName;
    return result;
  }
  QByteArray bytes = file.readAll();
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.constData());
  if (LooksLikeJpeg(data, std::size_t(bytes.size()))) {
    JpegResult jpeg = DecodeJpeg(data, std::size_t(bytes.size()));
    if (!jpeg.ok()) result.error = jpeg.error + " ("_cp + shownName + ")";
    else result.image = std::move(jpeg.image);
    return result;
  }
  QBuffer buffer(&bytes);
  QImageReader reader(&buffer);
  // A failed read resets the image, so the caller gets a null image together with the error.
  if (!reader.read(&result.image)) {
    result.image = QImage();
    result.error = "Nieczytelny plik obrazu "_cp + shownName;
  }
  return result;
}

QImage PictureCache::cached_picture(const std::string& folder, const std::string& file) {
  const std::string full = folder + file;
  auto it = pictures_.find(full);
  if (it != pictures_.end()) return it->second;
  PictureLoad load = LoadPictureFile(folder, file, full);
  // The entry is stored even when loading failed, so a later request for the same name returns the
  // null image without loading or reporting again.
  pictures_.emplace(full, load.image);
  if (!load.error.empty() && sink_) sink_(load.error);
  return load.image;
}

PictureCache& BrowserPictureCache() {
  static PictureCache cache([](const std::string& text) { platform::showPlainMessage(text); });
  return cache;
}

PictureCache& ViewPictureCache() {
  static PictureCache cache([](const std::string& text) { session::ShowError(text); });
  return cache;
}

}  // namespace forms
