/*
 * Checks TMultiIniFile against settings files written into a temporary folder. The folder's
 * canonical path, with a trailing slash, is what %INI% expands to. PLIK sections pull in other
 * files: their sections are looked up after the main file's and named with a prefix that must
 * match in case. Macros come from [GLOBAL] in order and then from the environment. Writing touches
 * only the main file. The newest settings object owns the macro table.
 */
#include "session/multi_ini.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdlib>
#include <gtest/gtest.h>

#include "common/test_support.h"

#include "common/test_support.h"
#include "platform/codepage.h"

using namespace platform::literals;
using namespace session;

namespace {

using zuva_test::readBytes;
using zuva_test::writeBytes;

class MultiIniTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    // The canonical path is used so that expected paths equal the ones the settings object
    // derives, even when the temporary folder is reached through a link.
    folder_ = QDir(dir_.path()).canonicalPath().toStdString() + "/";
    // Sets one environment variable and unsets another, so the environment macro rows give the
    // same result on every run.
    setenv("ZUVA_TEST_MACRO", "z-env", 1);
    unsetenv("ZUVA_TEST_UNSET");
  }
  std::string path(const std::string& name) const { return folder_ + name; }
  // Copies the fixture byte for byte, so later comparisons with the original bytes are exact.
  std::string copyFixture(const std::string& name) {
    writeBytes(path(name), readBytes(zuva_test::fixture("settings/" + name)));
    return path(name);
  }
  QTemporaryDir dir_;
  std::string folder_;
};

TEST_F(MultiIniTest, TheSettingsFileWithItsIncludeAndMacros) {
  const std::string file = copyFixture("ZUVA_TCP.INI");
  copyFixture("z3950.ini");
  const std::string original = readBytes(file);
  // Opened from another current folder: the include is still found beside the settings file.
  const QString cwd = QDir::currentPath();
  // The current folder is changed only while the object is built, since the include is read in the
  // constructor.
  QDir::setCurrent(QDir::rootPath());
  TMultiIniFile ini(file);
  QDir::setCurrent(cwd);

  struct Row { std::string section, key, expected; };
  // "<d>" is the default, so it marks a key or section that was not found.
  const std::vector<Row> rows = {
      {"Z3950_KATALOG1", "nazwa", "Biblioteka Narodowa"},  // only the included file has it
      {"Z3950_katalog1", "ADRES", "z3950.bn.org.pl"},       // the rest of the name ignores case
      {"Z3950_KATALOG1", "port", "2100"},                   // the main file wins
      {"Z3950_GRUPA1", "nazwa", "Polskie"},
      {"z3950_GRUPA1", "nazwa", "<d>"},                     // the prefix itself: case counts
      {"KATALOG1", "adres", "<d>"},                         // not under the prefix
      {"KATALOG1", "nazwa", "Biblioteka Główna"_cp},
  };
  for (const Row& r : rows) EXPECT_EQ(ini.ReadString(r.section, r.key, "<d>"), r.expected) << r.section << "/" << r.key;
  EXPECT_EQ(ini.ReadInteger("Z3950_KATALOG1", "port", 0), 2100);
  EXPECT_EQ(ini.ReadInteger("Z3950_GRUPA1", "brak", 5), 5);

  std::string prefix = "x";
  // FindFile reports which file holds the key and the prefix of its sections: empty for the main
  // file, "Z3950_" for the include. A missing key gives null, and the prefix pointer may be left
  // out.
  EXPECT_EQ(ini.FindFile("Z3950_KATALOG1", "port", &prefix), &ini);
  EXPECT_EQ(prefix, "");
  ASSERT_EQ(ini.IncludeCount(), 1u);
  EXPECT_EQ(ini.FindFile("Z3950_KATALOG1", "adres", &prefix), &ini.Include(0));
  EXPECT_EQ(prefix, "Z3950_");
  EXPECT_EQ(ini.FindFile("Z3950_KATALOG1", "brak"), nullptr);

  // Each PLIK section is replaced in the list by its file's sections, with their prefix.
  // Duplicates are kept, so Z3950_KATALOG1 appears twice.
  EXPECT_EQ(ini.ReadSections(),
            (std::vector<std::string>{"GLOBAL", "KATALOG1", "Z3950_KATALOG1", "Z3950_GRUPA1",
                                      "Z3950_KATALOG1", "KOLEKCJA", "ŚCIEŻKI"_cp, "EDYCJA", "LISTA",
                                      "Z3950"}));
  // Values come from the first file holding the section. The include's keys under the same name
  // are not merged in.
  EXPECT_EQ(ini.ReadSectionValues("Z3950_KATALOG1"), (std::vector<std::string>{"port=2100"}));
  EXPECT_EQ(ini.ReadSectionValues("Z3950_GRUPA1"), (std::vector<std::string>{"nazwa=Polskie"}));
  EXPECT_TRUE(ini.ReadSectionValues("z3950_GRUPA1").empty());

  // Macros: INI, [GLOBAL] in order (names ignore case), quotes gone before expansion.
  EXPECT_EQ(ExpandMacros(ini.ReadString("ŚCIEŻKI"_cp, "bmp", "")), folder_ + "bitmapy");
  EXPECT_EQ(ExpandMacros(ini.ReadString("KOLEKCJA", "ścieżka"_cp, "")), folder_ + "dane");
  EXPECT_EQ(ExpandMacros("%baza%"), folder_ + "dane/baza");

  // Writing goes to the main file and changes only its line.
  ASSERT_TRUE(ini.WriteString("Z3950", "źródło"_cp, "KB"));
  std::string expected = original;
  const std::string from = "źródło=BN"_cp;
  // The expected bytes differ from the original in this one line only, which shows the rest of the
  // file is rewritten unchanged.
  expected.replace(expected.find(from), from.size(), "źródło=KB"_cp);
  EXPECT_EQ(readBytes(file), expected);
  // The included file is left exactly as copied.
  EXPECT_EQ(readBytes(path("z3950.ini")), readBytes(zuva_test::fixture("settings/z3950.ini")));
}

TEST_F(MultiIniTest, MacroExpansion) {
  writeBytes(path("m.ini"),
             "[GLOBAL]\n"
             "PROG=%INI%programy\n"
             "WCZESNY=%POZNY%x\n"
             "POZNY=p\n"
             "PO=%poZny%%prog%\n"
             "ENV=%ZUVA_TEST_MACRO%\n");
  TMultiIniFile ini(path("m.ini"));
  struct Row { std::string text, expected; };
  // Each row shows one rule. The leading-blank row gives "apbp  c ": blanks before each reference
  // are dropped and blanks at the end stay. An empty name, as in "%%", expands to nothing.
  const std::vector<Row> rows = {
      {"bez makr  ", "bez makr  "},
      {"%PROG%\\bin", folder_ + "programy\\bin"},
      {"%wczesny%", "x"},  // a reference to a later macro was still empty
      {"%PO%", "p" + folder_ + "programy"},
      {"%ENV%", "z-env"},
      {"%ZUVA_TEST_MACRO%/a", "z-env/a"},  // not in [GLOBAL]: the environment
      {"%ZUVA_TEST_UNSET%/a", "/a"},
      {"  a  %POZNY%  b  %POZNY%  c ", "ap" "bp  c "},  // blanks before a reference are lost
      {"50% rabatu", "50"},                            // an unpaired "%" takes the rest as a name
      {"%ZUVA_TEST_MACRO", "z-env"},
      {"%%x", "x"},
  };
  for (const Row& r : rows) EXPECT_EQ(ExpandMacros(r.text), r.expected) << r.text;
}

TEST_F(MultiIniTest, IncludeSectionsAndTheirPrefixes) {
  // INC is defined in [GLOBAL] before the PLIK line that uses it, so the include's path can be
  // built from it.
  writeBytes(path("main.ini"),
             "[GLOBAL]\n"
             "INC=%INI%inc\n"
             "[A]\n"
             "k=a\n"
             "[PLIK P|%INC%/p.ini]\n"
             "ignored=1\n"
             "[B]\n"
             "[PLIK  wszystko.ini ]\n"
             "[PLIK Q|brak.ini]\n"
             "[plik R|r.ini]\n"
             "[PC]\n"
             "x=main\n");
  QDir(QString::fromStdString(folder_)).mkdir("inc");
  writeBytes(path("inc/p.ini"), "[C]\nx=pc\ny=pc\n[D]\nz=pd\n[PLIK X|p.ini]\n");
  writeBytes(path("wszystko.ini"), "[A]\nw=1\n[E]\nv=e\n[PD]\nz=all\n");
  writeBytes(path("r.ini"), "[S]\nr=1\n");
  TMultiIniFile ini(path("main.ini"));

  // P and Q take the text before "|" as their prefix, and the file with no "|" has none. Q's file
  // does not exist yet still counts, and contributes nothing.
  ASSERT_EQ(ini.IncludeCount(), 3u);  // "plik R" is an ordinary section: case counts
  EXPECT_EQ(ini.IncludePrefix(0), "P");
  EXPECT_EQ(ini.IncludePrefix(1), "");
  EXPECT_EQ(ini.IncludePrefix(2), "Q");

  // The PLIK line inside p.ini is not followed. It is listed only as an ordinary section with the
  // prefix P in front.
  EXPECT_EQ(ini.ReadSections(),
            (std::vector<std::string>{"GLOBAL", "A", "PC", "PD", "PPLIK X|p.ini", "B", "A", "E",
                                      "PD", "plik R|r.ini", "PC"}));
  struct Row { std::string section, key, expected; };
  // Lookup tries the main file first and then the includes in order. PC/x comes from main, PC/y
  // from p.ini, and PD/z from p.ini before the file without a prefix.
  const std::vector<Row> rows = {
      {"PC", "x", "main"}, {"PC", "y", "pc"}, {"PD", "z", "pd"},  // the first include in order
      {"A", "w", "1"},     {"E", "v", "e"},   {"A", "k", "a"},
      {"pC", "y", "<d>"},  {"S", "r", "<d>"}, {"QS", "r", "<d>"},  // a missing include is empty
      {"PLIK P|%INC%/p.ini", "ignored", "1"},
  };
  for (const Row& r : rows) EXPECT_EQ(ini.ReadString(r.section, r.key, "<d>"), r.expected) << r.section << "/" << r.key;

  // As with the settings fixture, only the first file holding the section gives values, so the
  // include's y=pc is left out.
  EXPECT_EQ(ini.ReadSectionValues("PC"), (std::vector<std::string>{"x=main"}));
  EXPECT_EQ(ini.ReadSectionValues("PD"), (std::vector<std::string>{"z=pd"}));
  EXPECT_EQ(ini.ReadSectionValues("E"), (std::vector<std::string>{"v=e"}));
  EXPECT_TRUE(ini.ReadSectionValues("B").empty());
}

// Each new settings object takes over macro expansion. Destroying an older one does not disturb
// the newer table. Once none are left, only the environment answers.
TEST_F(MultiIniTest, TheNewestSettingsObjectOwnsTheMacroTable) {
  writeBytes(path("1.ini"), "[GLOBAL]\nM=jeden\n");
  QDir(QString::fromStdString(folder_)).mkdir("drugi");
  writeBytes(path("drugi/2.ini"), "[GLOBAL]\nN=dwa\n");
  auto first = std::make_unique<TMultiIniFile>(path("1.ini"));
  EXPECT_EQ(ExpandMacros("%M%%INI%"), "jeden" + folder_);
  {
    TMultiIniFile second(path("drugi/2.ini"));
    // The second object's table alone is used: M from the first file is gone, and %INI% now names
    // the second file's folder.
    EXPECT_EQ(ExpandMacros("%M%%N%%INI%"), "dwa" + folder_ + "drugi/");
    first.reset();  // an older object leaves the newer table alone
    EXPECT_EQ(ExpandMacros("%N%"), "dwa");
  }
  // With no settings object only the environment answers.
  EXPECT_EQ(ExpandMacros("%N%%ZUVA_TEST_MACRO%"), "z-env");
}

}  // namespace
