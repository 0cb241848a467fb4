/*
 * Tests session::RunProgram: a program or "#!" script is started with its argument string split
 * into words without shell expansion, other files are opened through xdg-open, and a missing name
 * gives RUN_FILE_NOT_FOUND. writeScript makes a shell script that logs each argument it gets, and
 * waitForFile polls for that log. To route opening through such a script, the tests put a
 * temporary bin directory first on PATH and restore PATH after the call.
 */
#include "session/run_program.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

namespace {

// Waits (bounded) until a stand-in program has written its output file.
QByteArray waitForFile(const QString& path) {
  // Polls every 10 ms for up to 10 s; on timeout it returns empty data, so the caller's comparison
  // fails instead of hanging.
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < 10000) {
    QFile f(path);
    if (f.exists() && f.open(QIODevice::ReadOnly)) {
      QByteArray data = f.readAll();
      // A read counts only once the data ends with END, so a log still being written is never
      // accepted.
      if (data.endsWith("END\n")) return data;
    }
    QThread::msleep(10);
  }
  return {};
}

void writeScript(const QString& path, const QString& out) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  // Each argument goes in brackets on its own line of out.part, then END is appended and the file
  // is renamed to out. Readers therefore see it only when whole: arguments "a b" and c give "[a
  // b]\n[c]\nEND\n".
  f.write(QString("#!/bin/sh\nfor a in \"$@\"; do printf '[%s]\\n' \"$a\" >> '" + out +
                  ".part'; done\necho END >> '" + out + ".part'\nmv '" + out + ".part' '" + out + "'\n")
              .toUtf8());
  f.close();
  f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

TEST(RunProgram, ArgumentsReachTheProgramUnexpanded) {
  QTemporaryDir dir;
  const QString out = dir.filePath("args.txt");
  writeScript(dir.filePath("prog"), out);
  // The quoted part holds a space, a semicolon and $(x); it must arrive as one literal argument,
  // with c as the second.
  int r = session::RunProgram("prog", "\"a b; $(x)\" c", dir.path().toStdString());
  // These tests take a result above 32 as success.
  EXPECT_GT(r, 32);
  EXPECT_EQ(waitForFile(out), QByteArray("[a b; $(x)]\n[c]\nEND\n"));
}

TEST(RunProgram, DocumentOpensThroughXdgOpen) {
  QTemporaryDir dir;
  const QString out = dir.filePath("opened.txt");
  QDir().mkpath(dir.filePath("bin"));
  writeScript(dir.filePath("bin/xdg-open"), out);
  QFile doc(dir.filePath("karta.txt"));
  ASSERT_TRUE(doc.open(QIODevice::WriteOnly));
  doc.close();

  const QByteArray oldPath = qgetenv("PATH");
  qputenv("PATH", dir.filePath("bin").toUtf8() + ":" + oldPath);
  int r = session::RunProgram("karta.txt", "", dir.path().toStdString());
  qputenv("PATH", oldPath);
  EXPECT_GT(r, 32);
  EXPECT_EQ(waitForFile(out), "[" + dir.filePath("karta.txt").toUtf8() + "]\nEND\n");
}

// Only an ELF file or a "#!" script is run; a document that merely has an execute bit is opened
// with its program (here a stand-in xdg-open that writes down what it was given).
TEST(RunProgram, OnlyProgramsRunAndOtherExecutableFilesAreOpened) {
  QTemporaryDir dir;
  QDir().mkpath(dir.filePath("bin"));
  const QString opened = dir.filePath("opened.txt");
  writeScript(dir.filePath("bin/xdg-open"), opened);
  const QString ran = dir.filePath("ran.txt");
  writeScript(dir.filePath("skrypt"), ran);
  // The copy of touch is a real ELF file; run with the ran path as its argument, it creates that
  // file.
  ASSERT_TRUE(QFile::copy("/usr/bin/touch", dir.filePath("elf")));
  QFile::setPermissions(dir.filePath("elf"), QFile::ReadOwner | QFile::ExeOwner);
  // A text that would run commands if a shell took it for a script.
  QFile text(dir.filePath("notatka.txt"));
  ASSERT_TRUE(text.open(QIODevice::WriteOnly));
  text.write("echo ran > '" + ran.toUtf8() + "'\n");
  text.close();
  // Execute bits for all, yet the file is neither ELF nor "#!", so it must be opened rather than
  // run.
  text.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ExeGroup |
                      QFile::ReadGroup | QFile::ExeOther | QFile::ReadOther);

  const QByteArray oldPath = qgetenv("PATH");
  qputenv("PATH", dir.filePath("bin").toUtf8() + ":" + oldPath);
  struct Row {
    const char* file;
    const char* outcome;  // "ran", "opened", or "touched" (the ELF copy of touch made its file)
  } rows[] = {{"skrypt", "ran"}, {"notatka.txt", "opened"}, {"elf", "touched"}};
  for (const Row& r : rows) {
    QFile::remove(ran);
    QFile::remove(opened);
    EXPECT_GT(session::RunProgram(r.file, ran.toStdString(), dir.path().toStdString()), 32) << r.file;
    if (std::string(r.outcome) == "ran") {
      EXPECT_EQ(waitForFile(ran), "[" + ran.toUtf8() + "]\nEND\n") << r.file;
      EXPECT_FALSE(QFile::exists(opened)) << r.file;
    } else if (std::string(r.outcome) == "opened") {
      EXPECT_EQ(waitForFile(opened), "[" + dir.filePath(r.file).toUtf8() + "]\nEND\n") << r.file;
      EXPECT_FALSE(QFile::exists(ran)) << r.file;
    } else {
      QElapsedTimer t;
      t.start();
      while (!QFile::exists(ran) && t.elapsed() < 10000) QThread::msleep(10);
      EXPECT_TRUE(QFile::exists(ran)) << r.file;
      EXPECT_FALSE(QFile::exists(opened)) << r.file;
    }
  }
  qputenv("PATH", oldPath);
}

TEST(RunProgram, MissingFileFails) {
  QTemporaryDir dir;
  EXPECT_EQ(session::RunProgram("nie_ma_takiego_programu_xyz", "", dir.path().toStdString()),
            session::RUN_FILE_NOT_FOUND);
  // An empty name with an empty directory gives the same code.
  EXPECT_EQ(session::RunProgram("", "", ""), session::RUN_FILE_NOT_FOUND);
}

}  // namespace
