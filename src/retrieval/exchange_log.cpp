#include "retrieval/exchange_log.h"

#include <QFile>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>

#include "platform/codepage.h"
#include "platform/paths.h"

using namespace platform::literals;

namespace retrieval {
namespace {

std::mutex g_mutex;  // one append at a time

}  // namespace

bool AppendToLog(const std::string& logFile, std::string_view bytes, std::string* error) {
  if (logFile.empty()) return true;
  std::lock_guard lock(g_mutex);
  const QByteArray path = QFile::encodeName(platform::localPath(logFile));
  // The log may hold search terms and user names: a new one is readable by its owner only. The
  // mode of a log that is already there is its owner's choice and stays.
  int fd = ::open(path.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  bool ok = fd >= 0;
  for (std::size_t done = 0; ok && done < bytes.size();) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) ok = false;
    else done += std::size_t(n);
  }
  if (fd >= 0 && ::close(fd) != 0) ok = false;
  if (!ok && error) *error = "Błąd zapisu pliku protokołu Z39.50: "_cp + logFile;
  return ok;
}

}  // namespace retrieval
