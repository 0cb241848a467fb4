// Replacing a file whole: the new bytes take the old file's place only when all of them were
// written; a file that cannot be created, a writer that fails and a write cut short by a full disk
// (a file-size limit in a child process) each say why and leave the old file byte for byte.
#include "platform/save_file.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>
#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>

#include "common/file_size_limit.h"
#include "platform/codepage.h"
#include "platform/paths.h"

namespace {

using platform::FileWrite;
using platform::literals::operator""_cp;

std::string readAll(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return "<none>";
  return f.readAll().toStdString();
}
void writeAll(const QString& path, const std::string& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  ASSERT_EQ(f.write(bytes.data(), qint64(bytes.size())), qint64(bytes.size()));
}
// What a write came to, as one line: the outcome and whether a reason was given.
std::string outcome(const FileWrite& w) {
  switch (w.outcome) {
    case FileWrite::Outcome::Written: return w.reason.empty() ? "written" : "written with a reason";
    case FileWrite::Outcome::NotCreated: return w.reason.empty() ? "not created, no reason" : "not created";
    case FileWrite::Outcome::NotWritten: return w.reason.empty() ? "not written, no reason" : "not written";
  }
  return "?";
}

const std::string kOld = "[STARE]\r\nklucz=wartość\r\n";
const std::string kNew(20000, 'n');  // more than the buffer the file keeps before it writes

}  // namespace

TEST(SaveFile, ANewFileReplacesTheOldOneWhole) {
  QTemporaryDir dir;
  const std::string name = dir.path().toStdString() + "/Zażółć.ini"_cp;  // a Windows-1250 name
  writeAll(platform::localPath(name), kOld);
  const FileWrite w = platform::replaceWhole(name, kNew);
  EXPECT_EQ(outcome(w), "written");
  EXPECT_EQ(readAll(platform::localPath(name)), kNew);
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);  // nothing left beside it
}

TEST(SaveFile, AFailedWriteKeepsTheOldFileAndSaysWhy) {
  QTemporaryDir dir;
  const QString old = dir.filePath("stary.txt");
  struct Row {
    const char* what;
    QString file;
    std::function<FileWrite()> write;  // run in a child whose files may hold 10 bytes when limited
    bool limited;
    const char* outcome;
  };
  const Row rows[] = {
      {"a folder that is not there", dir.filePath("brak/stary.txt"),
       [&] { return platform::replaceWhole(dir.filePath("brak/stary.txt").toStdString(), kNew); }, false,
       "not created"},
      {"a writer that fails", old,
       [&] {
         return platform::replaceWhole(old, [](QIODevice& out) {
           out.write("abc", 3);
           return false;
         });
       },
       false, "not written"},
      {"bytes that do not fit", old, [&] { return platform::replaceWhole(old.toStdString(), kNew); }, true,
       "not written"},
      {"a short write that fits the buffer", old, [&] { return platform::replaceWhole(old.toStdString(), "0123456789ABC"); },
       true, "not written"},
      {"a stream ended by commitWhole", old,
       [&] {
         QSaveFile file(old);
         if (!file.open(QIODevice::WriteOnly)) return FileWrite{FileWrite::Outcome::NotCreated, "open"};
         for (int i = 0; i < 100; ++i) file.write("0123456789", 10);
         return platform::commitWhole(file);
       },
       true, "not written"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    writeAll(old, kOld);
    std::string got;
    if (r.limited) {
      const std::optional<std::string> child = zuva_test::inChildWithFileSizeLimit(10, [&] {
        const FileWrite w = r.write();
        return outcome(w) + "\n" + w.reason;
      });
      ASSERT_TRUE(child.has_value());
      // The reason is the system's, also for a write cut short part way.
      got = child->substr(0, child->find('\n'));
      EXPECT_EQ(child->substr(got.size() + 1), platform::utf8ToCp1250(std::strerror(EFBIG)));
    } else {
      got = outcome(r.write());
    }
    EXPECT_EQ(got, r.outcome);
    EXPECT_EQ(readAll(old), kOld);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"stary.txt"});
  }
  // Within the limit the same writes go through.
  EXPECT_EQ(zuva_test::inChildWithFileSizeLimit(100, [&] { return outcome(platform::replaceWhole(old.toStdString(), "kurz")); }),
            "written");
  EXPECT_EQ(readAll(old), "kurz");
}
