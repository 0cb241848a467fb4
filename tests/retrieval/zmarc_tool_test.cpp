/*
 * Runs the zmarc tool in process through RunZmarcTool, capturing its standard output, standard
 * error and exit code, and checks them against Polish MARC fixtures. Each record prints as a kind
 * line, its leader as L.1 and each field as a tag, a letter and four indices, with a blank line
 * after every record. Exit code 0 means the file was read, 1 an unreadable path and 2 bad
 * arguments, which print the usage line and nothing on standard output.
 */
#include "retrieval/zmarc_tool.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "common/test_support.h"
#include "retrieval/ala_coder.h"
#include "retrieval/marc_test_support.h"

using namespace retrieval;

namespace {

struct ToolRun {
  int code;
  std::string out, err;
};

// The arguments go to the tool exactly as given, with no program name in front, so an empty vector
// means no file was named.
ToolRun run(std::vector<std::string> args) {
  std::ostringstream out, err;
  const int code = RunZmarcTool(args, out, err);
  return {code, out.str(), err.str()};
}

std::string fixture(const char* name) { return zuva_test::fixture(std::string("marc/") + name); }

// The two records of the Polish fixtures as the tool prints them, after their leaders.
std::string polishRecords(const std::string& bibLeader, const std::string& autLeader) {
  // Both records print the same text whichever character set the fixture was stored in; only the
  // leaders passed in differ, so one expectation serves the ALA and the UTF-8 fixture.
  return "kind=U\n"
         "L.1=" + bibLeader + "\n"
         "001Z.1.1.1.1=pl000123\n"
         "008Z.1.1.1.1=240101s2024    pl            000 0 pol d\n"
         "100R.1.1.1.1=100\n"
         "100A.1.1.1.1=1\n"
         "100Z.1.1.1.1=^aŻółkiewski, Stanisław ^d1938-\n"
         "245A.1.1.1.1=1\n"
         "245B.1.1.1.1=0\n"
         "245Z.1.1.1.1=^aZażółć gęślą jaźń : ^bĄĆĘŁŃÓŚŹŻ ^cŁucja Ćwik.\n"
         "260Z.1.1.1.1=^aKraków\n"
         "650B.1.1.1.1=4\n"
         "650Z.1.1.1.1=^aJęzyk polski\n"
         "650B.1.1.2.1=4\n"
         "650Z.1.1.2.1=^aOrtografia\n"
         "\n"
         "kind=A\n"
         "L.1=" + autLeader + "\n"
         "001Z.1.1.1.1=a0001\n"
         "100R.1.1.1.1=150\n"
         "100Z.1.1.1.1=^aŹródła historyczne\n";
}

TEST(ZmarcTool, PrintsEveryFieldOfEveryRecord) {
  ToolRun r = run({fixture("polish_ala.mrc")});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, polishRecords("00305nam  2200109n  4500", "00081nz   2200049n  4500"));

  r = run({"--charset", "ala", fixture("polish_ala.mrc")});
  EXPECT_EQ(r.out, polishRecords("00305nam  2200109n  4500", "00081nz   2200049n  4500"));

  // The UTF-8 fixture's leaders differ in record length and carry 'a' at leader position 9.
  r = run({"--charset", "utf8", fixture("polish_utf8.mrc")});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, polishRecords("00310nam a2200109n  4500", "00082nz  a2200049n  4500"));
}

TEST(ZmarcTool, OptionsSetTheReaderState) {
  // One to one: the ANSEL bytes stay, each shown as its character of the code page.
  ToolRun r = run({"--charset", "plain", fixture("polish_ala.mrc")});
  EXPECT_NE(r.out.find("260Z.1.1.1.1=^aKrakâow\n"), std::string::npos) << r.out;

  // With both options the first record's kind becomes X, no 100R line appears anywhere and the
  // authority heading prints as 150Z, while the second record still reads as kind A.
  r = run({"--keep-1xx", "--default-kind", "X", fixture("polish_ala.mrc")});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out.rfind("kind=X\n", 0), 0u);
  EXPECT_EQ(r.out.find("100R"), std::string::npos);
  EXPECT_NE(r.out.find("\n150Z.1.1.1.1=^aŹródła historyczne\n"), std::string::npos);
  EXPECT_NE(r.out.find("\nkind=A\n"), std::string::npos);
}

TEST(ZmarcTool, MessagesGoToStandardErrorAndEmptyRecordsStillPrint) {
  QTemporaryDir dir;
  const std::string path = dir.filePath("many.mrc").toStdString();
  {
    std::ofstream f(path, std::ios::binary);
    // The 200 fields of 650 sit between a leading fragment of a terminator and line break and a
    // trailing "00000", so the occurrence limit and stray fragments are tested in one file.
    std::vector<zuva_test::MarcField> many(200, {"650", " 4\x1F" "ax"});
    f << "00000\x1D\r\n" << zuva_test::marcRecord(many) << "\n" << "00000";
  }
  ToolRun r = run({path});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.err, "Za duża liczba wystąpień pola 650\n");
  // The leading fragment prints as a record with an empty kind before the real one, and the
  // trailing fragment as another at the very end.
  EXPECT_EQ(r.out.rfind("kind=\n\nkind=U\nL.1=", 0), 0u) << r.out;
  // The message goes to standard error, yet occurrence 200 is still printed, so the record is not
  // dropped.
  EXPECT_NE(r.out.find("\n650Z.1.1.200.1=^ax\n\nkind=\n"), std::string::npos);
  EXPECT_EQ(r.out.substr(r.out.size() - 8), "\n\nkind=\n");
}

TEST(ZmarcTool, RefusesBadUsageAndUnreadableFiles) {
  const std::string usage =
      "Użycie: zmarc [--charset ala|utf8|plain] [--keep-1xx] [--default-kind L] PLIK\n";
  const std::vector<std::vector<std::string>> bad = {
      {},
      {"--charset", "latin2", "f.mrc"},
      {"--charset"},
      {"--default-kind", "AB", "f.mrc"},
      {"--default-kind", "", "f.mrc"},
      {"--verbose", "f.mrc"},
      {"a.mrc", "b.mrc"},
  };
  // No file, an unknown charset, a missing value, a kind of zero or two characters, an unknown
  // option and two files must all give code 2 with the usage line.
  for (const auto& args : bad) {
    ToolRun r = run(args);
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.err, usage);
    EXPECT_EQ(r.out, "");
  }
  QTemporaryDir dir;
  const std::string missing = dir.filePath("brak.mrc").toStdString();
  ToolRun r = run({missing});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err, "Nie można odczytać pliku " + missing + "\n");
  const std::string folder = dir.path().toStdString();
  // A folder exists but cannot be read as a file, so it is refused with code 1 just like a missing
  // path.
  r = run({folder});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err, "Nie można odczytać pliku " + folder + "\n");
  // A Polish kind letter given in UTF-8 is one character of the code page.
  r = run({"--default-kind", "Ł", fixture("polish_ala.mrc")});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out.rfind("kind=Ł\n", 0), 0u);
}

}  // namespace
