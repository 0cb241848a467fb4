#include "platform/save_file.h"

#include <QSaveFile>

#include "platform/codepage.h"
#include "platform/paths.h"

namespace platform {

namespace {

FileWrite failed(FileWrite::Outcome outcome, const QString& reason) {
  FileWrite result;
  result.outcome = outcome;
  result.reason = fromQt(reason);
  if (result.reason.empty()) result.reason = "?";
  return result;
}

}  // namespace

FileWrite commitWhole(QSaveFile& file) {
  if (!file.isOpen()) return failed(FileWrite::Outcome::NotCreated, file.errorString());
  // commit() flushes too, but does not always look at how that went: the flush is checked first,
  // then the error the file may have kept from an earlier write.
  if (!file.flush() || file.error() != QFileDevice::NoError) {
    // A write cut short part way gives no reason; the rest, tried once more, fails with one.
    file.flush();
    const QString reason = file.errorString();
    file.cancelWriting();
    return failed(FileWrite::Outcome::NotWritten, reason);
  }
  if (!file.commit()) return failed(FileWrite::Outcome::NotWritten, file.errorString());
  return {};
}

FileWrite replaceWhole(const QString& localFile, const std::function<bool(QIODevice&)>& write) {
  QSaveFile file(localFile);
  if (!file.open(QIODevice::WriteOnly)) return failed(FileWrite::Outcome::NotCreated, file.errorString());
  if (!write(file)) {
    file.flush();  // what is still buffered fails with the system's reason, if the disk is why
    const QString reason = file.errorString();
    file.cancelWriting();
    return failed(FileWrite::Outcome::NotWritten, reason);
  }
  return commitWhole(file);
}

FileWrite replaceWhole(const std::string& cp1250File, std::string_view bytes) {
  return replaceWhole(localPath(cp1250File), [bytes](QIODevice& out) {
    // A write cut short is tried on: the rest goes on or fails with the system's reason.
    for (std::size_t done = 0; done < bytes.size();) {
      const qint64 n = out.write(bytes.data() + done, qint64(bytes.size() - done));
      if (n <= 0) return false;
      done += std::size_t(n);
    }
    return true;
  });
}

}  // namespace platform
