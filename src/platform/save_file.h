#pragma once
// Files replaced whole: a new file takes the old one's place only when every byte of it reached the
// disk; otherwise the old file stays as it was and the caller gets the system's reason. Qt's
// QSaveFile::commit() alone can say true after its buffered bytes failed to be written (disk full,
// quota, file-size limit) and rename the short file over the old one, so every writer comes here.
#include <QString>
#include <functional>
#include <string>
#include <string_view>

class QIODevice;
class QSaveFile;

namespace platform {

// How replacing a file went.
struct FileWrite {
  enum class Outcome { Written, NotCreated, NotWritten };
  Outcome outcome = Outcome::Written;
  // The system's words for the failure (Windows-1250); empty when written.
  std::string reason;
  explicit operator bool() const { return outcome == Outcome::Written; }
};

// Ends a QSaveFile opened for writing: its buffered bytes are written out and checked, then it
// takes the old file's place. A failure cancels the writing, so the old file is kept whole.
FileWrite commitWhole(QSaveFile& file);

// Replaces the file at the local path by what `write` puts into the open device; `write` says false
// when its own output failed. The old file is replaced only when all of it was written.
FileWrite replaceWhole(const QString& localFile, const std::function<bool(QIODevice&)>& write);
// The same for a Windows-1250 name (as settings hold it) and the bytes to write.
FileWrite replaceWhole(const std::string& cp1250File, std::string_view bytes);

}  // namespace platform
