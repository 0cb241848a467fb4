// The external-program table: [PLIKI] read and written, files opened in their programs with the
// name as one argument, and the editing dialog with its program picker.
#include "forms/external_programs.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThread>
#include <QToolButton>
#include <gtest/gtest.h>

#include "common/message_capture.h"
#include "common/test_support.h"
#include "form_test_host.h"
#include "forms/param_dialog.h"
#include "platform/codepage.h"
#include "platform/launcher.h"
#include "platform/message_dialog.h"
#include "session/ini_file.h"
#include "session/message_boxes.h"
#include "session/multi_ini.h"

using namespace platform::literals;
using namespace forms;

namespace {

// Checks the file-program table. load_file_programs reads the [PLIKI] patterns and programs from a
// settings file, save_file_programs writes them back, and open_with_program runs the program of
// the first matching pattern. The tests also drive edit_file_programs and
// apply_file_programs_result through the parameter dialog and its file picker. The helpers write a
// shell script that records its working folder and arguments into an output file, which the tests
// then poll. The fixture owns the table and a temporary folder and records message boxes in boxes
// and plain messages in plain.
std::string readBytes(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return "<brak>";
  const QByteArray b = f.readAll();
  return std::string(b.constData(), std::size_t(b.size()));
}

void writeBytes(const QString& path, const std::string& bytes) {
  QFile f(path);
  // ASSERT_TRUE in a void helper only leaves this helper; the calling test goes on after the
  // failure is recorded.
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes.data(), qint64(bytes.size()));
}

// A stand-in program: writes its working folder and each argument in brackets to out.
void writeProgram(const QString& path, const QString& out) {
  // Output goes to out.part and is then renamed with mv, so waitForOutput never reads a
  // half-written file. Each argument is printed inside its own brackets, so a split or trimmed
  // name shows in the comparison. Because out is placed in single quotes inside the script, it
  // must hold no single quote.
  writeBytes(path, ("#!/bin/sh\n{ pwd; for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done; echo END; } > '" +
                    out + ".part'\nmv '" + out + ".part' '" + out + "'\n")
                       .toStdString());
  // The owner-execute bit is what lets the launcher run the script as a program.
  QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// Waits (bounded) for a stand-in program's output.
std::string waitForOutput(const QString& path) {
  QElapsedTimer t;
  t.start();
  // Polls every 10 ms for at most 10 s. A program that never writes makes this return "<brak>",
  // which then fails the comparison.
  while (t.elapsed() < 10000) {
    if (QFile::exists(path)) return readBytes(path);
    QThread::msleep(10);
  }
  return "<brak>";
}

// Message boxes and plain messages are recorded, and the table is the test's own.
class ExternalPrograms : public ::testing::Test, protected zuva_test::MessageCapture<> {
 protected:
  // A temporary folder that could not be made stops the test before path() hands out names inside
  // it.
  void SetUp() override { ASSERT_TRUE(dir.isValid()); }
  // path("") is the folder name that %INI% expands to in the settings test, since %INI%czytnik
  // reads back as path("czytnik").
  std::string path(const QString& name) const { return dir.filePath(name).toStdString(); }
  file_program_table table;
  QTemporaryDir dir;
};

}  // namespace

TEST(QuoteArgument, TheLauncherSplitsItBackToOneArgument) {
  const std::string names[] = {
      "/tmp/raport.pdf", "/tmp/mój raport.pdf"_cp, "a\"b", "a\\\"b", "koniec\\", "k\\\\", "",
      "a|b;$(x) `y`", "\"", "C:\\Dane\\plik.txt", "\t",
  };
  // Each name must come back as exactly one argument equal to itself. This includes the empty
  // name, a lone tab, backslashes before quotes, a trailing backslash and shell characters. The <<
  // n names the input that failed.
  for (const std::string& n : names)
    EXPECT_EQ(platform::splitWindowsCommandLine(quote_argument(n)), std::vector<std::string>{n})
        << n;
}

TEST_F(ExternalPrograms, SettingsSectionIsReadWithMacrosAndWrittenBackWhole) {
  writeProgram(dir.filePath("czytnik"), dir.filePath("x"));
  const QString ini = dir.filePath("zuva.ini");
  writeBytes(ini,
             "[GLOBAL]\r\nPROG=" + path("") + "\r\n[PLIKI]\r\n*.pdf=%INI%czytnik\r\n"
             "*.*=%PROG%/czytnik\r\n*.xyz=/nie/ma/programu\r\n[INNE]\r\na=1\r\n");
  {
    // The block ends the reader's lifetime before IniFile opens the same file below.
    session::TMultiIniFile settings(ini.toStdString());
    load_file_programs(table, settings);
  }
  const std::string reader = path("czytnik");
  EXPECT_EQ(table.patterns, (StringList{"*.pdf", "*.*", "*.xyz"}));
  EXPECT_EQ(table.programs, (StringList{reader, path("") + "/czytnik", "/nie/ma/programu"}));
  // The *.xyz row is kept in the table even though its program is missing; only one plain message
  // names that program.
  EXPECT_EQ(plain, std::vector<std::string>{"Brak programu /nie/ma/programu"});

  // Written back: the section holds the table as it is now, the rest of the file stays.
  table.patterns.erase(table.patterns.begin() + 1);
  // patterns and programs are parallel lists, so erasing index 1 from both removes the whole "*.*"
  // row.
  table.programs.erase(table.programs.begin() + 1);
  {
    session::IniFile settings(ini.toStdString());
    // The block closes the writer before the file is read again.
    ASSERT_TRUE(save_file_programs(table, settings));
  }
  session::IniFile again(ini.toStdString());
  // Only the keys still in the table remain, in table order, while [INNE] is left untouched.
  EXPECT_EQ(again.ReadSection("PLIKI"), (std::vector<std::string>{"*.pdf", "*.xyz"}));
  EXPECT_EQ(again.ReadString("PLIKI", "*.pdf", ""), reader);
  EXPECT_EQ(again.ReadString("INNE", "a", ""), "1");
}

TEST_F(ExternalPrograms, AFileOpensInTheProgramOfTheFirstPatternItMatches) {
  QDir().mkpath(dir.filePath("czytnik.d"));
  QDir().mkpath(dir.filePath("inny.d"));
  writeProgram(dir.filePath("czytnik.d/czytnik"), dir.filePath("czytnik.out"));
  writeProgram(dir.filePath("inny.d/inny"), dir.filePath("inny.out"));
  add_file_program(table, "*.pdf", path("czytnik.d/czytnik"));
  add_file_program(table, "*.*", path("inny.d/inny"));
  // A row whose program is missing is still added, and it reports the program once.
  add_file_program(table, "*", "/nie/ma/programu");
  EXPECT_EQ(plain, std::vector<std::string>{"Brak programu /nie/ma/programu"});

  // The whole name is one argument, however it is spelt; the program's folder is its working folder.
  const std::string report = dir.path().toStdString() + "/" + "mój \"raport\" a|b $(x).pdf"_cp;
  // The result counts as launched when it is above 32 and as failed at 32 or below.
  EXPECT_GT(open_with_program(table, report), 32);
  EXPECT_EQ(waitForOutput(dir.filePath("czytnik.out")),
            dir.filePath("czytnik.d").toStdString() + "\n[" + dir.filePath("mój \"raport\" a|b $(x).pdf").toStdString() + "]\nEND\n");

  // Case counts: .PDF is not *.pdf, so the next pattern in table order takes it.
  EXPECT_GT(open_with_program(table, path("RAPORT.PDF")), 32);
  EXPECT_EQ(waitForOutput(dir.filePath("inny.out")),
            dir.filePath("inny.d").toStdString() + "\n[" + path("RAPORT.PDF") + "]\nEND\n");
  EXPECT_TRUE(boxes.empty());

  // A missing program fails with its path; a name no pattern matches is not opened.
  EXPECT_LE(open_with_program(table, "bez_kropki"), 32);
  EXPECT_EQ(boxes, std::vector<std::string>{"Błąd uruchomienia programu \"/nie/ma/programu\""_cp});
  table.patterns.pop_back();
  table.programs.pop_back();
  boxes.clear();
  // With the "*" row gone no pattern matches, so the result is 0 and no box is shown. This sets it
  // apart from a failed launch.
  EXPECT_EQ(open_with_program(table, "bez_kropki"), 0);
  EXPECT_TRUE(boxes.empty());
}

TEST_F(ExternalPrograms, EditingDialogReplacesTheTableRowByRow) {
  table = {{"*.pdf", "*.txt", "*.jpg", "*.doc"},
                     {"/usr/bin/czytnik", "/usr/bin/edytor", "/opt/a|b/ogladaj", "/usr/bin/pisz"}};
  struct During {
    std::string caption, r1, p3, label;
  } during;
  // The handler runs once the dialog is shown modally. It records what the dialog shows, edits two
  // rows, then presses execute so the result is applied.
  zuva_test::whenModalShown([&](QWidget* w) {
    during.caption = platform::fromQt(w->windowTitle());
    during.r1 = platform::fromQt(w->findChild<QLineEdit*>("R.1")->text());
    during.p3 = platform::fromQt(w->findChild<QLineEdit*>("P.3")->text());
    for (QLabel* l : w->findChildren<QLabel*>())
      if (l->text() == "Skojarzony program:") during.label = "ok";
    w->findChild<QLineEdit*>("R.2")->setText("   ");  // blanks are an empty pattern
    w->findChild<QLineEdit*>("R.4")->setText(" *.odt ");
    static_cast<TOknoParametrow*>(w)->executeButton()->click();
  });
  edit_file_programs(table);
  EXPECT_EQ(during.caption, "Modyfikuj skojarzenia plików"_cp);
  EXPECT_EQ(during.r1, "*.pdf");
  EXPECT_EQ(during.p3, "/opt/a|b/ogladaj");  // a "|" in a path survives the dialog
  EXPECT_EQ(during.label, "ok");
  // Row 2, whose pattern is now blank, is dropped along with its program. " *.odt " is stored
  // trimmed, next to row 4's program.
  EXPECT_EQ(table.patterns, (StringList{"*.pdf", "*.jpg", "*.odt"}));
  EXPECT_EQ(table.programs,
            (StringList{"/usr/bin/czytnik", "/opt/a|b/ogladaj", "/usr/bin/pisz"}));

  // Cancelled: the table stays.
  zuva_test::whenModalShown([](QWidget* w) {
    w->findChild<QLineEdit*>("R.1")->setText("");
    // Closing the dialog discards the cleared R.1, so none of the edits reach the table.
    w->close();
  });
  edit_file_programs(table);
  EXPECT_EQ(table.patterns.size(), 3u);
}

TEST_F(ExternalPrograms, ResultRowsAreReadUpToTheHighestPatternRow) {
  // kParamEscape followed by "1" stands for a "|" inside a value, as the expected "/l|m" shows.
  const std::string ESC1 = std::string(1, kParamEscape) + "1";
  apply_file_programs_result(table, "R.1|*.a|P.1|/a|R.2||P.2|/b|R.3|*.c|P.3||R.12|*.l|P.12|/l" + ESC1 +
                             "m|P.13|/n|R.x|*.x|P.x|/x|R.123456|*.q|P.123456|/q|R.12345|*.z|P.12345|/z|");
  // R.2 and R.3 are dropped because one of their two values is empty. P.13 has no R.13 and R.x is
  // not numbered, so both are ignored. R.123456 is not taken while R.12345 is.
  EXPECT_EQ(table.patterns, (StringList{"*.a", "*.l", "*.z"}));
  EXPECT_EQ(table.programs, (StringList{"/a", "/l|m", "/z"}));
  // The rows are written back renumbered from 1, with any "|" in a value escaped again.
  EXPECT_EQ(file_programs_parameters(table), "R.1|*.a|P.1|/a|R.2|*.l|P.2|/l" + ESC1 + "m|R.3|*.z|P.3|/z|");
}

TEST_F(ExternalPrograms, LookupButtonPicksAnExecutableFile) {
  writeProgram(dir.filePath("program"), dir.filePath("x"));
  writeBytes(dir.filePath("dane.txt"), "tekst");
  QDir().mkpath(dir.filePath("katalog"));
  table = {{"*.pdf"}, {path("dane.txt")}};
  QStringList listed;
  std::string shown;
  zuva_test::whenModalShown([&](QWidget* w) {
    QWidget* paramDialog = w;
    // A second handler, set inside the first, catches the picker that the lookup button opens.
    zuva_test::whenModalShown([&](QWidget* picker) {
      auto* files = qobject_cast<QFileDialog*>(picker);
      ASSERT_NE(files, nullptr);
      auto* view = files->findChild<QListView*>("listView");
      ASSERT_NE(view, nullptr);
      // The picker fills its list asynchronously, so the test waits until both entries appear.
      // dane.txt, which is not executable, is expected never to be listed.
      form_test::waitFor([&] {
        listed.clear();
        const QModelIndex root = view->rootIndex();
        for (int i = 0; i < view->model()->rowCount(root); ++i)
          listed << view->model()->index(i, 0, root).data().toString();
        return listed.contains("program") && listed.contains("katalog");
      });
      // Typed into the name field: selectFile leaves a focused name field as it is.
      auto* name = files->findChild<QLineEdit*>("fileNameEdit");
      ASSERT_NE(name, nullptr);
      name->setText(dir.filePath("program"));
      // Accepting the picker puts the typed path into P.1, which is read below before execute is
      // pressed.
      static_cast<QDialog*>(files)->accept();
    });
    paramDialog->findChild<QToolButton*>("P.1_lookup")->click();
    shown = platform::fromQt(paramDialog->findChild<QLineEdit*>("P.1")->text());
    static_cast<TOknoParametrow*>(paramDialog)->executeButton()->click();
  });
  edit_file_programs(table);
  // Sorted because the test does not depend on the order in which the picker lists entries.
  listed.sort();
  EXPECT_EQ(listed, (QStringList{"katalog", "program"}));
  EXPECT_EQ(shown, path("program"));
  EXPECT_EQ(table.programs, StringList{path("program")});
}
