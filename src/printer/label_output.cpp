#include "printer/label_output.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>
#include <utility>

#include "forms/external_programs.h"
#include "platform/codepage.h"
#include "platform/dropped_input.h"
#include "platform/hourglass.h"
#include "platform/paths.h"
#include "session/message_boxes.h"
#include "session/run_program.h"

namespace printer {
namespace {

using platform::literals::operator""_cp;

void showWriteError(int err) {
  session::ShowError("Błąd zapisu pliku naklejek nr "_cp + std::to_string(err));
}

// Appends the lines of a chunk of a text file to out, each ended by CR LF; a line may end with
// CR LF, LF or CR, and a CR LF may be split between two chunks (afterCr carries that over).
// openLine tells whether the last line has bytes but no end yet.
void copyLines(const char* data, std::size_t n, std::string& out, bool& afterCr, bool& openLine) {
  for (std::size_t i = 0; i < n; ++i) {
    const char c = data[i];
    if (c == '\n' && afterCr) {
      afterCr = false;
      continue;
    }
    afterCr = c == '\r';
    if (c == '\r' || c == '\n') {
      out += "\r\n";
      openLine = false;
    } else {
      out.push_back(c);
      openLine = true;
    }
  }
}

}  // namespace

// --- the locked file ---

LabelFile::LabelFile(LabelFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), sizeAtOpen_(other.sizeAtOpen_) {}

LabelFile& LabelFile::operator=(LabelFile&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    sizeAtOpen_ = other.sizeAtOpen_;
  }
  return *this;
}

// Closing without close() or discard() leaves the file as it stands (a holder that wrote
// nothing).
LabelFile::~LabelFile() {
  if (fd_ >= 0) ::close(fd_);
}

int LabelFile::append(const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    done += static_cast<std::size_t>(n);
  }
  return 0;
}

int LabelFile::close() {
  if (fd_ < 0) return 0;
  // Delayed write errors show when a descriptor closes (a network file system writes back
  // there): closing a duplicate first reports them while the file is still locked and can be
  // cut back.
  const int probe = ::dup(fd_);
  if (probe >= 0 && ::close(probe) != 0 && errno != EINTR) {
    const int err = errno;
    discard();
    return err;
  }
  const int r = ::close(std::exchange(fd_, -1));
  return r != 0 && errno != EINTR ? errno : 0;
}

void LabelFile::discard() {
  if (fd_ < 0) return;
  if (::ftruncate(fd_, static_cast<off_t>(sizeAtOpen_)) != 0) {
    // A device such as /dev/full cannot be cut; it kept nothing anyway.
  }
  ::close(std::exchange(fd_, -1));
}

LabelFile OpenLabelFile(const LabelOutput& output) {
  LabelFile file;
  const QByteArray path = QFile::encodeName(platform::localPath(output.labelsFile));
  int err = 0;
  const int fd = ::open(path.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) {
    err = errno;
  } else {
    for (int retry = 0;;) {
      if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        err = 0;
        break;
      }
      err = errno;
      if (err == EINTR) continue;
      if (err != EWOULDBLOCK || retry >= output.retries) break;
      ++retry;
      platform::Hourglass hourglass;
      if (output.pause)
        output.pause(output.retryWaitMs);
      else
        platform::waitDroppingInput(output.retryWaitMs);  // the windows stay painted
    }
    struct stat st {};
    if (!err && ::fstat(fd, &st) != 0) err = errno;
    if (err) {
      ::close(fd);
    } else {
      file.fd_ = fd;
      file.sizeAtOpen_ = st.st_size;
    }
  }
  if (err) session::ShowError("Błąd otwarcia pliku naklejek nr "_cp + std::to_string(err));
  return file;
}

// --- additions ---

bool AddLabel(const LabelOutput& output, const std::string& a, const std::string& b) {
  LabelFile file = OpenLabelFile(output);
  if (!file.isOpen()) return false;
  int err = file.append(a + "|" + b + "\r\n");
  if (err)
    file.discard();
  else
    err = file.close();
  if (err) {
    showWriteError(err);
    return false;
  }
  StartLabelProgram(output);
  return true;
}

bool AppendLabelFile(const LabelOutput& output, const std::string& resultFile) {
  LabelFile file = OpenLabelFile(output);
  if (!file.isOpen()) return false;
  platform::Hourglass hourglass;
  QFile in(platform::localPath(resultFile));
  const auto missing = [&] {
    file.discard();
    hourglass.release();
    session::ShowError("BARC_REPORT: Brak pliku roboczego zestawienia");
    return false;
  };
  if (!in.open(QIODevice::ReadOnly)) return missing();

  // The result is copied a block at a time, so its size does not matter.
  std::string chunk(1 << 16, '\0');
  std::string out;
  bool afterCr = false;
  bool openLine = false;
  int err = 0;
  for (;;) {
    const qint64 n = in.read(chunk.data(), static_cast<qint64>(chunk.size()));
    if (n < 0) return missing();  // unreadable part way: nothing of it stays
    if (n == 0) break;
    out.clear();
    copyLines(chunk.data(), static_cast<std::size_t>(n), out, afterCr, openLine);
    if ((err = file.append(out)) != 0) break;
  }
  if (!err && openLine) err = file.append("\r\n");
  in.close();
  if (err)
    file.discard();
  else
    err = file.close();
  hourglass.release();
  if (err) {
    showWriteError(err);
    return false;
  }
  StartLabelProgram(output);
  return true;
}

void StartLabelProgram(const LabelOutput& output) {
  if (output.program.empty()) return;
  const std::string path = platform::slashes(output.labelsFile);
  const std::size_t slash = path.rfind('/');
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  // Each argument quoted so that the launcher splits the line back into exactly these three,
  // whatever quotes or blanks the server's captions hold.
  const std::string parameters = forms::quote_argument(name) + " " +
                                 forms::quote_argument(output.caption1) + " " +
                                 forms::quote_argument(output.caption2);
  if (session::RunProgram(output.program, parameters, folder, session::SW_SHOWNORMAL) <= 32)
    session::ShowError("Błąd uruchomienia programu \""_cp + output.program + "\"");
}

}  // namespace printer
