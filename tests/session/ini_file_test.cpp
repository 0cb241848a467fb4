/*
 * Tests IniFile against a copied settings fixture and small files written byte by byte. They cover
 * how names, quotes, blanks and numbers are read, and that writing changes only the touched lines
 * and follows the file's own line ends. They also cover erasing sections, reporting failed writes,
 * and grouping changes with DeferWrites so the file is replaced once, at UpdateFile or when the
 * object ends. Each test works in its own temporary folder, so nothing written outlives it.
 */
#include "session/ini_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "common/test_support.h"

#include "common/test_support.h"
#include "platform/codepage.h"

using namespace platform::literals;
using namespace session;

namespace {

using zuva_test::readBytes;
using zuva_test::writeBytes;

// Splits on '\n' only, so lines of a CR LF file keep their trailing '\r'. A final line end gives a
// last empty element: "a\r\nb\n" gives {"a\r", "b", ""}. Two texts with the same number of '\n'
// therefore give vectors of the same size.
std::vector<std::string> splitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1)
    lines.push_back(text.substr(start, nl - start));
  lines.push_back(text.substr(start));
  return lines;
}

// The fixture gives every test a fresh temporary folder; SetUp stops the test if the folder could
// not be made, so path() never points into a missing folder.
class IniFileTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
  // The tests pass an empty name to get the folder itself, for mkdir and for listing its files.
  std::string path(const std::string& name) const { return dir_.filePath(QString::fromStdString(name)).toStdString(); }
  // Copies the fixture's bytes into the test folder and returns the copy's path, so writes never
  // reach the shared fixture.
  std::string copyFixture(const std::string& name) {
    const std::string to = path(name);
    writeBytes(to, readBytes(zuva_test::fixture("settings/" + name)));
    return to;
  }
  QTemporaryDir dir_;
};

TEST_F(IniFileTest, ReadsTheSettingsFileAsTheSystemDoes) {
  IniFile ini(copyFixture("ZUVA_TCP.INI"));
  struct Row { std::string section, key, expected; };
  const std::vector<Row> rows = {
      {"KATALOG1", "nazwa", "Biblioteka Główna"_cp},
      {"katalog1", "NAZWA", "Biblioteka Główna"_cp},   // names ignore case
      {"ścieżki"_cp, "BMP", "%INI%bitmapy"},           // Polish letters too; quotes removed
      {"KOLEKCJA", "ŚCIEŻKA"_cp, "%DANE%"},
      {"GLOBAL", "baza", "%dane%/baza"},                // blanks around "=" trimmed
      {"KOLEKCJA", "wartości"_cp, ""},
      {"KOLEKCJA", "brak", "<def>"},
      {"BRAK", "nazwa", "<def>"},
      {"PLIK Z3950_|z3950.ini", "x", "<def>"},
      {"Z3950_KATALOG1", "nazwa", "<def>"},             // a plain file follows no includes
  };
  // The default "<def>" tells a missing key from an empty value. "wartości" exists with nothing
  // after "=" and reads as "". "PLIK Z3950_|z3950.ini" is a real section with no key "x", so it
  // gives the default.
  for (const Row& r : rows) EXPECT_EQ(ini.ReadString(r.section, r.key, "<def>"), r.expected) << r.section << "/" << r.key;

  EXPECT_EQ(ini.ReadInteger("LISTA", "wysokość"_cp, 0), 65);
  // The fixture holds this value as "skala=1,24", so a comma is read as the decimal separator.
  EXPECT_DOUBLE_EQ(ini.ReadFloat("EDYCJA", "skala", 1.0), 1.24);
  EXPECT_TRUE(ini.ReadBool("Z3950", "question", false));
  // Sections come in file order, spelled as in the file: "ŚCIEŻKI" is listed in capitals although
  // it was read above as "ścieżki".
  EXPECT_EQ(ini.ReadSections(),
            (std::vector<std::string>{"GLOBAL", "KATALOG1", "PLIK Z3950_|z3950.ini", "Z3950_KATALOG1",
                                      "KOLEKCJA", "ŚCIEŻKI"_cp, "EDYCJA", "LISTA", "Z3950"}));
  // Key names come in file order and in the file's spelling, and this list includes the key with
  // the empty value.
  EXPECT_EQ(ini.ReadSection("kolekcja"),
            (std::vector<std::string>{"ścieżka"_cp, "wartości"_cp, "sortowanie"}));
  // The section reader leaves out keys whose value is empty.
  EXPECT_EQ(ini.ReadSectionValues("KOLEKCJA"),
            (std::vector<std::string>{"ścieżka=%DANE%"_cp, "sortowanie=2"}));
  // ValueExists looks at whether the key line is there, not at its value, so a key with an empty
  // value counts.
  EXPECT_TRUE(ini.ValueExists("KOLEKCJA", "WARTOŚCI"_cp));
  EXPECT_FALSE(ini.ValueExists("KOLEKCJA", "brak"));
  EXPECT_TRUE(ini.SectionExists("z3950"));
}

TEST_F(IniFileTest, WritingBackKeepsEveryOtherByte) {
  const std::string file = copyFixture("ZUVA_TCP.INI");
  const std::string original = readBytes(file);
  IniFile ini(file);
  // Text() holds the loaded bytes unchanged; nothing is normalised on reading.
  EXPECT_EQ(ini.Text(), original);
  ASSERT_TRUE(ini.UpdateFile());
  EXPECT_EQ(readBytes(file), original);
  ASSERT_TRUE(ini.WriteString("LISTA", "czcionka", "Arial"));  // the same value: the same file
  EXPECT_EQ(readBytes(file), original);

  // A changed value changes that line only; the key keeps its spelling and the blanks around "=".
  ASSERT_TRUE(ini.WriteString("ścieżki"_cp, "BMP", "D:\\obrazy"));
  // Section and key are matched regardless of case, but the line keeps the file's "skala" and is
  // written with a comma, as the loop below expects.
  ASSERT_TRUE(ini.WriteFloat("edycja", "SKALA", 1.36));
  // Equal line counts show that changing values added or removed no line, so each line can be
  // compared with its original.
  const auto before = splitLines(original), after = splitLines(readBytes(file));
  ASSERT_EQ(before.size(), after.size());
  for (std::size_t i = 0; i < before.size(); ++i) {
    if (before[i] == "bmp = \"%INI%bitmapy\"\r")
      EXPECT_EQ(after[i], "bmp = D:\\obrazy\r");
    else if (before[i] == "skala=1,24\r")
      EXPECT_EQ(after[i], "skala=1,36\r");
    else
      EXPECT_EQ(after[i], before[i]) << "line " << i;
  }
  // A new object reads the written "1,36" back as 1.36, so the written form parses again.
  EXPECT_DOUBLE_EQ(IniFile(file).ReadFloat("EDYCJA", "skala", 0), 1.36);
}

TEST_F(IniFileTest, AddedKeysAndSectionsFollowTheFilesLineEnds) {
  struct Case { std::string before, after; };
  // A key is inserted right after the section's last key, not after the blank line and comment
  // that come before the next section. The line end is taken from the file. A file with none at
  // all ("[A]", or an empty file) gets CR LF. A missing final line end is added before the new
  // line.
  const std::vector<Case> cases = {
      // CR LF file: the key goes after the section's last key, before the next section's comment.
      {"[A]\r\nx=1\r\n\r\n; o B\r\n[B]\r\ny=2\r\n", "[A]\r\nx=1\r\nk=v\r\n\r\n; o B\r\n[B]\r\ny=2\r\n"},
      // LF file without a final line end.
      {"[A]\nx=1", "[A]\nx=1\nk=v\n"},
      {"[A]", "[A]\r\nk=v\r\n"},
      // A new section goes at the end after one blank line.
      {"[B]\ny=2\n", "[B]\ny=2\n\n[A]\nk=v\n"},
      {"", "[A]\r\nk=v\r\n"},
  };
  // Every case rewrites the same t.ini and opens a new object, so no case sees another's state.
  for (const Case& c : cases) {
    const std::string file = path("t.ini");
    writeBytes(file, c.before);
    IniFile ini(file);
    ASSERT_TRUE(ini.WriteString("A", "k", "v"));
    EXPECT_EQ(readBytes(file), c.after) << c.before;
  }

  // A missing file is made by the first write; line breaks in texts cannot add lines.
  const std::string fresh = path("nowy.ini");
  IniFile ini(fresh);
  EXPECT_EQ(ini.ReadString("A", "k", "d"), "d");
  // Each CR and LF in the value becomes one blank: "a\r\n[X]\nb=c" is stored as "a  [X] b=c", so
  // the text cannot start a section.
  ASSERT_TRUE(ini.WriteString("KRYTERIA", "Tytuł"_cp, "a\r\n[X]\nb=c"));
  ASSERT_TRUE(ini.WriteBool("REZERWACJA", "drukuj", true));
  ASSERT_TRUE(ini.WriteInteger("KOLEKCJA", "sortowanie", -3));
  // A new file uses CR LF, WriteBool writes true as "1", and each later section follows one blank
  // line.
  EXPECT_EQ(readBytes(fresh), "[KRYTERIA]\r\nTytuł=a  [X] b=c\r\n\r\n[REZERWACJA]\r\ndrukuj=1\r\n"
                              "\r\n[KOLEKCJA]\r\nsortowanie=-3\r\n"_cp);
  IniFile again(fresh);
  EXPECT_EQ(again.ReadSections(), (std::vector<std::string>{"KRYTERIA", "REZERWACJA", "KOLEKCJA"}));
  EXPECT_EQ(again.ReadInteger("KOLEKCJA", "sortowanie", 0), -3);
}

TEST_F(IniFileTest, ErasingASectionLeavesTheOthersAsTheyWere) {
  const std::string file = path("e.ini");
  writeBytes(file, "[A]\r\nx=1\r\n[PLIKI]\r\n*.pdf=/bin/a\r\n; stary\r\n*.txt=/bin/b\r\n\r\n; o B\r\n"
                   "[B]\r\ny=2\r\n");
  IniFile ini(file);
  // The erase removes the header and everything up to the section's last key, including the
  // comment between its keys. The blank line and the comment that come before [B] stay.
  ASSERT_TRUE(ini.EraseSection("pliki"));
  EXPECT_EQ(readBytes(file), "[A]\r\nx=1\r\n\r\n; o B\r\n[B]\r\ny=2\r\n");
  EXPECT_FALSE(ini.SectionExists("PLIKI"));
  // Erasing a section that is not there still reports success.
  ASSERT_TRUE(ini.EraseSection("BRAK"));
  // After the erase, the section is added again as a new section, and a new reader sees only the
  // new key.
  ASSERT_TRUE(ini.WriteString("PLIKI", "*.pdf", "/bin/c"));
  EXPECT_EQ(IniFile(file).ReadSection("PLIKI"), std::vector<std::string>{"*.pdf"});
}

TEST_F(IniFileTest, ReadsAfterWritesFindTheSectionsWhereTheyNowAre) {
  // Two sections of one name: the first answers, and after it is erased the second.
  const std::string file = path("w.ini");
  writeBytes(file, "[A]\nx=1\n[a]\ny=2\n[B]\nz=3\n");
  IniFile ini(file);
  ASSERT_TRUE(ini.WriteString("C", "k", "v"));
  // Names match regardless of case, so "a" goes into the first section, spelled "[A]", and the
  // line is added there.
  ASSERT_TRUE(ini.WriteString("a", "n", "1"));  // a line inserted into the first A
  // Sections that differ only in case are listed once, in the first one's spelling.
  EXPECT_EQ(ini.ReadSections(), (std::vector<std::string>{"A", "B", "C"}));
  EXPECT_EQ(ini.ReadString("A", "n", ""), "1");
  // While the first [A] exists, keys of the second [a] are not found.
  EXPECT_EQ(ini.ReadString("A", "y", "-"), "-");
  EXPECT_EQ(ini.ReadString("B", "z", ""), "3");
  EXPECT_EQ(ini.ReadString("c", "k", ""), "v");
  ASSERT_TRUE(ini.EraseSection("A"));
  // After the erase the second section answers, and it is listed as "a".
  EXPECT_EQ(ini.ReadSections(), (std::vector<std::string>{"a", "B", "C"}));
  EXPECT_EQ(ini.ReadString("A", "y", ""), "2");
  EXPECT_EQ(ini.ReadString("A", "x", "-"), "-");
  // Inserting and erasing lines did not shift where B is found.
  EXPECT_EQ(ini.ReadSectionValues("B"), std::vector<std::string>{"z=3"});
}

TEST_F(IniFileTest, ValuesAreReadAsTheSystemReadsThem) {
  const std::string file = path("v.ini");
  // "orphan" comes before any section, the indented ';' line is a comment, and "[ s ]" ends S
  // without adding a section to the list. So "orphan", "; comment" and "later" all give the
  // default below.
  writeBytes(file,
             "orphan=1\n"
             "[S]\n"
             "  ; comment=1\n"
             "q1=\"quoted text\"\n"
             "q2='x'\n"
             "q3=\"unpaired\n"
             "q4=\"\n"
             "tab=\t a b \t\n"
             "dup=first\n"
             "DUP=second\n"
             "no equals sign\n"
             "i1= -12 \n"
             "i2=$1F\n"
             "i3=0x10\n"
             "i4=12abc\n"
             "i5=99999999999\n"
             "i6=--5\n"
             "i7=0xFFFFFFFF\n"
             "f1=1.5\n"
             "f2=x\n"
             "b1=0\n"
             "b2=2\n"
             "b3=tak\n"
             "[ s ]\n"
             "later=1\n");
  IniFile ini(file);
  struct Row { std::string key, expected; };
  // Quotes go only when the same kind, single or double, opens and closes the value; an unpaired
  // or single quote stays. Tabs and blanks are trimmed. Of two keys differing only in case, the
  // first wins.
  for (const Row& r : std::vector<Row>{{"q1", "quoted text"}, {"q2", "x"}, {"q3", "\"unpaired"},
                                       {"q4", "\""}, {"tab", "a b"}, {"dup", "first"},
                                       {"; comment", "<d>"}, {"orphan", "<d>"}, {"later", "<d>"}})
    EXPECT_EQ(ini.ReadString("S", r.key, "<d>"), r.expected) << r.key;

  struct IntRow { std::string key; int expected; };
  // Blanks and one sign are allowed, and "$1F" (31) and "0x10" (16) are read as hexadecimal.
  // Trailing letters, a value out of range, a doubled sign, text and a missing key give the
  // default 7. "0xFFFFFFFF" gives the 32-bit pattern -1.
  for (const IntRow& r : std::vector<IntRow>{{"i1", -12}, {"i2", 31}, {"i3", 16}, {"i4", 7},
                                             {"i5", 7}, {"i6", 7}, {"i7", -1}, {"q1", 7}, {"none", 7}})
    EXPECT_EQ(ini.ReadInteger("S", r.key, 7), r.expected) << r.key;
  EXPECT_DOUBLE_EQ(ini.ReadFloat("S", "f1", 0), 1.5);
  EXPECT_DOUBLE_EQ(ini.ReadFloat("S", "f2", 2.5), 2.5);
  // 0 is false and any other number, such as 2, is true; "tak" is no number, so both calls get
  // back their own default.
  EXPECT_FALSE(ini.ReadBool("S", "b1", true));
  EXPECT_TRUE(ini.ReadBool("S", "b2", false));
  EXPECT_TRUE(ini.ReadBool("S", "b3", true));
  EXPECT_FALSE(ini.ReadBool("S", "b3", false));
  EXPECT_EQ(ini.ReadSections(), (std::vector<std::string>{"S"}));
}

TEST_F(IniFileTest, AFailedWriteIsReportedAndLeavesNoFile) {
  const std::string file = path("brak/ZUVA_TCP.INI");
  IniFile ini(file);
  // The folder "brak" does not exist, so the write fails, sets WriteFailed and ErrorText, and
  // creates no file.
  EXPECT_FALSE(ini.WriteString("A", "k", "v"));
  EXPECT_TRUE(ini.WriteFailed());
  EXPECT_FALSE(ini.ErrorText().empty());
  EXPECT_FALSE(QFile::exists(QString::fromStdString(file)));
  EXPECT_EQ(ini.ReadString("A", "k", ""), "v");  // kept for a later write

  // Something that exists but cannot be read is never replaced.
  ASSERT_TRUE(QDir(QString::fromStdString(path(""))).mkdir("katalog.ini"));
  IniFile dir(path("katalog.ini"));
  EXPECT_FALSE(dir.WriteString("A", "k", "v"));
  EXPECT_TRUE(QFileInfo(QString::fromStdString(path("katalog.ini"))).isDir());
}


TEST_F(IniFileTest, GroupedWritesReplaceTheFileOnceWithTheSameBytes) {
  // The same changes written one by one and grouped give the same file; grouped, the file is not
  // touched until UpdateFile (or the end of the object).
  const std::string single = copyFixture("ZUVA_TCP.INI");
  const std::string grouped = path("grouped.ini");
  const std::string original = readBytes(single);
  writeBytes(grouped, original);
  // Each write is called before "&& ok" is tested, so every change runs even after an earlier one
  // fails; the result is true only if all of them succeeded.
  auto change = [](IniFile& ini) {
    bool ok = ini.WriteString("LISTA", "czcionka", "Arial");
    ok = ini.WriteString("ścieżki"_cp, "BMP", "D:\\obrazy") && ok;
    ok = ini.WriteFloat("edycja", "SKALA", 1.36) && ok;
    ok = ini.WriteInteger("LISTA", "nowy", 12) && ok;
    ok = ini.WriteBool("NOWA SEKCJA", "drukuj", true) && ok;
    return ini.EraseSection("GLOBAL") && ok;
  };
  {
    // Without DeferWrites each call replaces the file at once; the bytes left when this object
    // ends are the expected result.
    IniFile ini(single);
    ASSERT_TRUE(change(ini));
  }
  const std::string expected = readBytes(single);
  ASSERT_NE(expected, original);
  {
    IniFile ini(grouped);
    // DeferWrites comes before the changes, so they stay in memory until UpdateFile.
    ini.DeferWrites();
    ASSERT_TRUE(change(ini));
    EXPECT_EQ(readBytes(grouped), original);
    EXPECT_EQ(ini.Text(), expected);
    ASSERT_TRUE(ini.UpdateFile());
    EXPECT_EQ(readBytes(grouped), expected);
    // Writes stay deferred after UpdateFile: this one reaches the file only when the object ends,
    // as checked after the block.
    ASSERT_TRUE(ini.WriteString("LISTA", "czcionka", "Tahoma"));
    EXPECT_EQ(readBytes(grouped), expected);
  }
  EXPECT_EQ(IniFile(grouped).ReadString("LISTA", "czcionka", ""), "Tahoma");  // written at the end
  // Only the two files remain, so grouped replacing leaves no helper file behind.
  EXPECT_EQ(QDir(QString::fromStdString(path(""))).entryList(QDir::Files).size(), 2);  // no leftovers

  // A grouped write that fails is reported by UpdateFile.
  IniFile missing(path("brak/ZUVA_TCP.INI"));
  missing.DeferWrites();
  // A deferred write returns true even though its folder is missing; the failure is reported only
  // when UpdateFile tries to write.
  EXPECT_TRUE(missing.WriteString("A", "k", "v"));
  EXPECT_FALSE(missing.UpdateFile());
  EXPECT_TRUE(missing.WriteFailed());
  EXPECT_FALSE(missing.ErrorText().empty());
}

}  // namespace
