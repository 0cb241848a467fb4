// The label output: lines appended to the labels work file, the label program started with its
// three arguments (a stand-in records them), the lock shared with other holders, and the files
// left as they were when opening, reading or writing fails.
#include "printer/label_output.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "common/message_capture.h"
#include "common/label_program.h"
#include "common/test_support.h"
#include "platform/codepage.h"
#include "session/message_boxes.h"

using platform::literals::operator""_cp;
using zuva_test::labelCalls;
using zuva_test::readBytes;
using zuva_test::waitForLabelCalls;
using zuva_test::writeBytes;

namespace {

const std::string kNoProgram = "nie_ma_takiego_programu_naklejek";

// Message boxes are recorded.
class LabelOutput : public ::testing::Test, protected zuva_test::MessageCapture<> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    folder = QDir(dir.path()).canonicalPath().toStdString() + "/";
  }

  // The labels file in the test's folder; a program that is not there, so that any start of it
  // shows at once as a box.
  printer::LabelOutput output(const std::string& program = kNoProgram) const {
    printer::LabelOutput o;
    o.labelsFile = folder + "NAKLEJKI.DAT";
    o.program = program;
    o.caption1 = "Biblioteka"_cp;
    o.caption2 = "Łódź"_cp;
    o.retryWaitMs = 1;
    return o;
  }

  QTemporaryDir dir;
  std::string folder;
};

// Holds the lock from a descriptor of its own, as another program would.
class LockHolder {
 public:
  explicit LockHolder(const std::string& path) : fd_(::open(path.c_str(), O_WRONLY | O_CREAT, 0644)) {
    locked = fd_ >= 0 && ::flock(fd_, LOCK_EX | LOCK_NB) == 0;
  }
  ~LockHolder() { release(); }
  void release() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  bool locked = false;

 private:
  int fd_;
};

}  // namespace

TEST_F(LabelOutput, AddLabelAppendsTheLineAndGivesTheProgramExactlyThreeArguments) {
  struct Row {
    std::string fileName, caption1, caption2;  // UTF-8 here, CP1250 to the label output
  } rows[] = {
      {"NAKLEJKI.DAT", "Biblioteka Główna", "ul. Świętego Mikołaja 5"},
      {"naklejki z dnia.dat", "Biblioteka \"Pod Lipą\"", "a\\\"b c\\"},
      {"N.DAT", "a;b $(touch zly) `id` 'x'", ""},
  };
  int i = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.caption1);
    const std::string sub = folder + "w" + std::to_string(i++) + "/";
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(sub)));
    writeBytes(sub + row.fileName, "A1|stara\r\n");
    printer::LabelOutput o = output(zuva_test::labelProgram());
    o.labelsFile = sub + row.fileName;
    o.caption1 = platform::utf8ToCp1250(row.caption1);
    o.caption2 = platform::utf8ToCp1250(row.caption2);

    EXPECT_TRUE(printer::AddLabel(o, "B002", "Pan Tadeusz, księga 1"_cp));
    EXPECT_EQ(readBytes(o.labelsFile), "A1|stara\r\nB002|Pan Tadeusz, księga 1\r\n"_cp);
    // The folder of the labels file, its plain name and the two captions, nothing split or merged.
    const std::string expected = sub.substr(0, sub.size() - 1) + "\n[" + row.fileName + "]\n[" +
                                 row.caption1 + "]\n[" + row.caption2 + "]\nEND\n";
    EXPECT_EQ(waitForLabelCalls(sub, 1), std::vector<std::string>{expected});
  }
  EXPECT_FALSE(QFile::exists(QString::fromStdString(folder + "w2/zly")));
  EXPECT_TRUE(boxes.empty());
}

TEST_F(LabelOutput, EveryLabelStartsTheProgramAgainAndOnlyAFailedStartIsShown) {
  const printer::LabelOutput o = output(zuva_test::labelProgram());
  EXPECT_TRUE(printer::AddLabel(o, "A1", "x"));
  EXPECT_TRUE(printer::AddLabel(o, "A2", "y"));
  EXPECT_EQ(waitForLabelCalls(folder, 2).size(), 2u);

  // Without a program the line is still added and nothing is started.
  EXPECT_TRUE(printer::AddLabel(output(""), "A3", "z"));
  // A program that cannot be started: the line stays, the failure is shown.
  EXPECT_TRUE(printer::AddLabel(output(), "A4", ""));
  EXPECT_EQ(readBytes(o.labelsFile), "A1|x\r\nA2|y\r\nA3|z\r\nA4|\r\n");
  EXPECT_EQ(boxes, std::vector<std::string>{"Błąd uruchomienia programu \""_cp + kNoProgram + "\""});
  EXPECT_EQ(labelCalls(folder).size(), 2u);
}

TEST_F(LabelOutput, AppendLabelFileCopiesEveryLineWithItsOwnLineEnd) {
  const printer::LabelOutput o = output(zuva_test::labelProgram());
  writeBytes(o.labelsFile, "A1|stara\r\n");
  // Lines ended by CR LF, LF and CR, an empty line and a last line without an end; a long line
  // puts a CR LF across the boundary of the blocks the copy reads.
  const std::string longLine(65535, 'x');
  writeBytes(folder + "report1.tmp", "r1|a\r\nr2|b\nr3|c\rr4|d\r\n\r\n" + longLine + "\r\nostatnia|ż"_cp);
  EXPECT_TRUE(printer::AppendLabelFile(o, folder + "report1.tmp"));
  EXPECT_EQ(readBytes(o.labelsFile),
            "A1|stara\r\nr1|a\r\nr2|b\r\nr3|c\r\nr4|d\r\n\r\n" + longLine + "\r\nostatnia|ż\r\n"_cp);
  EXPECT_EQ(waitForLabelCalls(folder, 1).size(), 1u);
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(LabelOutput, AMissingResultFileLeavesTheLabelsFileAsItWas) {
  const printer::LabelOutput o = output();
  writeBytes(o.labelsFile, "A1|stara\r\nbez końca"_cp);
  EXPECT_FALSE(printer::AppendLabelFile(o, folder + "report1.tmp"));
  EXPECT_EQ(readBytes(o.labelsFile), "A1|stara\r\nbez końca"_cp);
  // No program start was tried: its failure would show as a second box.
  EXPECT_EQ(boxes, std::vector<std::string>{"BARC_REPORT: Brak pliku roboczego zestawienia"});
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(LabelOutput, ALockedFileIsTriedAgainUnderTheHourglassUntilItIsReleased) {
  printer::LabelOutput o = output("");
  writeBytes(o.labelsFile, "A1|stara\r\n");
  LockHolder other(o.labelsFile);
  ASSERT_TRUE(other.locked);
  int waits = 0;
  bool hourglass = true;
  o.pause = [&](int ms) {
    EXPECT_EQ(ms, 1);
    const QCursor* c = QApplication::overrideCursor();
    hourglass = hourglass && c && c->shape() == Qt::WaitCursor;
    if (++waits == 3) other.release();
  };
  EXPECT_TRUE(printer::AddLabel(o, "B1", "nowa"));
  EXPECT_EQ(waits, 3);
  EXPECT_TRUE(hourglass);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  EXPECT_EQ(readBytes(o.labelsFile), "A1|stara\r\nB1|nowa\r\n");
  EXPECT_TRUE(boxes.empty());
}

TEST_F(LabelOutput, ALockHeldPastTheBoundGivesUpWritingNothing) {
  printer::LabelOutput o = output();
  writeBytes(o.labelsFile, "A1|stara\r\n");
  LockHolder other(o.labelsFile);
  ASSERT_TRUE(other.locked);
  int waits = 0;
  o.pause = [&](int) { ++waits; };
  EXPECT_FALSE(printer::AddLabel(o, "B1", "nowa"));
  EXPECT_EQ(waits, 20);
  // The same for a label report, waiting for real (1 ms a try).
  writeBytes(folder + "report1.tmp", "r1|a\r\n");
  EXPECT_FALSE(printer::AppendLabelFile(output(), folder + "report1.tmp"));

  EXPECT_EQ(readBytes(o.labelsFile), "A1|stara\r\n");
  const std::string text = "Błąd otwarcia pliku naklejek nr 11"_cp;
  EXPECT_EQ(boxes, (std::vector<std::string>{text, text}));  // and no program start was tried
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(LabelOutput, AFileThatCannotBeOpenedGivesItsErrorNumber) {
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(folder + "katalog")));
  const std::pair<std::string, int> rows[] = {
      {folder + "nie ma/NAKLEJKI.DAT", ENOENT},
      {folder + "katalog", EISDIR},
      {"", ENOENT},  // no labels file set
  };
  for (const auto& [path, err] : rows) {
    boxes.clear();
    printer::LabelOutput o = output();
    o.labelsFile = path;
    EXPECT_FALSE(printer::AddLabel(o, "B1", "nowa"));
    EXPECT_EQ(boxes, std::vector<std::string>{"Błąd otwarcia pliku naklejek nr "_cp + std::to_string(err)})
        << path;
  }
  EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(folder + "nie ma")));
}

TEST_F(LabelOutput, AFailedWriteIsReportedAndStartsNothing) {
  // /dev/full opens and locks, then refuses every write.
  printer::LabelOutput o = output();
  o.labelsFile = "/dev/full";
  writeBytes(folder + "report1.tmp", "r1|a\r\n");
  EXPECT_FALSE(printer::AddLabel(o, "B1", "nowa"));
  EXPECT_FALSE(printer::AppendLabelFile(o, folder + "report1.tmp"));
  const std::string text = "Błąd zapisu pliku naklejek nr "_cp + std::to_string(ENOSPC);
  EXPECT_EQ(boxes, (std::vector<std::string>{text, text}));
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(LabelOutput, AWriteThatFailsPartWayIsCutBack) {
  // A file size limit lets part of the write through and refuses the rest (EFBIG).
  const printer::LabelOutput o = output();
  writeBytes(o.labelsFile, "A1|stara\r\n");
  writeBytes(folder + "report1.tmp", std::string(200000, 'r') + "\r\n");
  struct rlimit saved {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  const auto oldHandler = signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = saved;
  small.rlim_cur = 100;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const bool added = printer::AddLabel(o, "B1", std::string(200, 'n'));
  const bool appended = printer::AppendLabelFile(o, folder + "report1.tmp");
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, oldHandler);

  EXPECT_FALSE(added);
  EXPECT_FALSE(appended);
  EXPECT_EQ(readBytes(o.labelsFile), "A1|stara\r\n");
  const std::string text = "Błąd zapisu pliku naklejek nr "_cp + std::to_string(EFBIG);
  EXPECT_EQ(boxes, (std::vector<std::string>{text, text}));
}
