// The settings file of wyszuk_tcp over CP1250 files: the lists and their ends, the defaults, the
// folder, log, scale and keep-alive rules, macros and included files; and the write-back of the
// four values, byte for byte, with its failure.
#include "wyszuk/wyszuk_settings.h"

#include <gtest/gtest.h>

#include <QDir>
#include <functional>
#include <string>
#include <vector>

#include "common/file_size_limit.h"
#include "common/startup_test_util.h"
#include "platform/codepage.h"
#include "platform/message_dialog.h"
#include "session/multi_ini.h"

using namespace wyszuk;
using platform::literals::operator""_cp;
using startup_test::Folder;
using startup_test::writeSettings;

namespace {

// Writes the case's text as the whole settings file in the given folder and reads it back, with
// the folder path as the base against which the defaults and the %INI% macro resolve (a default
// log becomes pf + "Z3950.log").
WyszukSettings readFrom(const Folder& folder, const std::string& utf8) {
  writeSettings(folder.file("WYSZUK_TCP.INI"), utf8);
  session::TMultiIniFile ini(folder.file("WYSZUK_TCP.INI"));
  return ReadWyszukSettings(ini, folder.path);
}

// One case of the table: its text is the entire settings file, and check gets the settings read
// and the folder path pf, which ends in a separator since pf + "NAKLEJKI.DAT" names a file inside
// it.
struct Row {
  const char* name;
  std::string text;  // UTF-8
  std::function<void(const WyszukSettings&, const std::string& pf)> check;
};

// An empty file gives no lists, puts every file in the settings folder, and leaves the scale at 1
// and keep-alive at 0.
TEST(WyszukSettings, TableOfCases) {
  const std::vector<Row> rows = {
      {"defaults", "",
       [](const WyszukSettings& s, const std::string& pf) {
         EXPECT_TRUE(s.sources.empty());
         EXPECT_TRUE(s.destinations.empty());
         EXPECT_TRUE(s.formats.empty());
         EXPECT_EQ(s.sourcePosition, 0);
         EXPECT_EQ(s.dataFolder, pf);
         EXPECT_EQ(s.pictureFolder, pf);
         EXPECT_EQ(s.labelsFile, pf + "NAKLEJKI.DAT");
         EXPECT_EQ(s.log, pf + "Z3950.log");
         EXPECT_EQ(s.scale, 1.0);
         EXPECT_EQ(s.keepAliveMs, 0);
       }},
      {"a gap ends the sources; port, choices and kind",
       "[ŹRÓDŁO1]\nnazwa=&Biblioteka\nip=z.example\nport=abc\nbaza=B\nuser=u\npassword=p\n"
       "[ŹRÓDŁO3]\nnazwa=Trzecie\n[Z3950]\nsource=7\n",
       [](const WyszukSettings& s, const std::string&) {
         // ŹRÓDŁO2 is missing, so ŹRÓDŁO3 is never read and only one source is listed; the
         // unreadable port "abc" falls back to 230, while v, q and the kind take their defaults 1,
         // 0 and 'U'.
         ASSERT_EQ(s.sources.size(), 1u);
         const ZrodloDef& z = s.sources[0];
         EXPECT_EQ(z.caption, "&Biblioteka");
         EXPECT_EQ(z.host, "z.example");
         EXPECT_EQ(z.port, 230);
         EXPECT_EQ(z.database, "B");
         EXPECT_EQ(z.password, "p");
         EXPECT_EQ(z.v, 1);
         EXPECT_EQ(z.q, 0);
         EXPECT_EQ(z.defaultKind, 'U');
         EXPECT_EQ(s.sourcePosition, 7);
       }},
      {"port 0, given choices and kind",
       "[ŹRÓDŁO1]\nnazwa=A\nport=0\n[ŹRÓDŁO2]\nnazwa=B\nport=2100\nv=3\nq=1\ndefault=Cx\n",
       [](const WyszukSettings& s, const std::string&) {
         // Port 0 also falls back to 230, only the first letter of default=Cx becomes the kind,
         // and position is the source's index in the list, 1 for the second.
         ASSERT_EQ(s.sources.size(), 2u);
         EXPECT_EQ(s.sources[0].port, 230);
         EXPECT_EQ(s.sources[1].port, 2100);
         EXPECT_EQ(s.sources[1].v, 3);
         EXPECT_EQ(s.sources[1].q, 1);
         EXPECT_EQ(s.sources[1].defaultKind, 'C');
         EXPECT_EQ(s.sources[1].position, 1);
       }},
      {"destinations", "[WYNIK1]\nnazwa=Katalog\nuser=anna\n[WYNIK2]\nnazwa=Drugi\nIP=10.0.0.2\nport=9000\n",
       [](const WyszukSettings& s, const std::string&) {
         ASSERT_EQ(s.destinations.size(), 2u);
         EXPECT_EQ(s.destinations[0].ip, "127.0.0.1");
         EXPECT_EQ(s.destinations[0].port, 8000);
         EXPECT_EQ(s.destinations[0].user, "anna");
         EXPECT_EQ(s.destinations[1].ip, "10.0.0.2");
         EXPECT_EQ(s.destinations[1].port, 9000);
       }},
      {"formats: a U key wins over plik, keys 0 to Z, macros",
       "[GLOBAL]\nF=/formaty/\n[FORMAT1]\nnazwa=Jeden\nplik=a.act\nU=b.act\nA=%F%a.scr\n9=n.scr\n"
       "[FORMAT2]\nnazwa=Dwa\nplik=a.act\n",
       [](const WyszukSettings& s, const std::string&) {
         // FORMAT1's U key replaces its plik, %F% expands from [GLOBAL], and a letter with no key
         // reads as an empty name; FORMAT2, having only plik, takes it as its U file.
         ASSERT_EQ(s.formats.size(), 2u);
         EXPECT_EQ(s.formats[0].files['U'], "b.act");
         EXPECT_EQ(s.formats[0].files['A'], "/formaty/a.scr");
         EXPECT_EQ(s.formats[0].files['9'], "n.scr");
         EXPECT_EQ(s.formats[0].files['B'], "");
         EXPECT_EQ(s.formats[1].files['U'], "a.act");
       }},
      {"log none", "[Z3950]\nlog=-\n",
       [](const WyszukSettings& s, const std::string&) { EXPECT_EQ(s.log, ""); }},
      {"log with a macro", "[Z3950]\nlog=%INI%inny.log\n",
       [](const WyszukSettings& s, const std::string& pf) { EXPECT_EQ(s.log, pf + "inny.log"); }},
      {"scale with a comma", "[EDYCJA]\nskala=1,25\n",
       [](const WyszukSettings& s, const std::string&) { EXPECT_DOUBLE_EQ(s.scale, 1.25); }},
      {"scale with a point", "[EDYCJA]\nskala=1.25\n",
       [](const WyszukSettings& s, const std::string&) { EXPECT_DOUBLE_EQ(s.scale, 1.25); }},
      {"data folder after .\\", "[KOLEKCJA]\nścieżka=.\\dane\n[NAKLEJKI]\nplik=n.dat\nprogram=%INI%nal.sh\n",
       [](const WyszukSettings& s, const std::string& pf) {
         // ".\" is resolved against the settings folder, with the backslash turned to a slash and
         // a closing slash added; the labels file then lies in that data folder, and the label
         // program's %INI% expands to the settings folder.
         EXPECT_EQ(s.dataFolder, pf + "dane/");
         EXPECT_EQ(s.labelsFile, pf + "dane/n.dat");
         EXPECT_EQ(s.labelProgram, pf + "nal.sh");
       }},
      {"data folder after ..\\", "[KOLEKCJA]\nścieżka=..\\dane\n[ŚCIEŻKI]\nbmp=/obrazki\n",
       [](const WyszukSettings& s, const std::string& pf) {
         // "..\" stays as a "../" prefix on the settings folder, and bmp gains a closing slash.
         EXPECT_EQ(s.dataFolder, pf + "../dane/");
         EXPECT_EQ(s.pictureFolder, "/obrazki/");
       }},
      {"timeout in seconds", "[TCP]\ntimeout=2\ntimout=1500\n",
       [](const WyszukSettings& s, const std::string&) { EXPECT_EQ(s.keepAliveMs, 2000); }},
      {"timout alone", "[TCP]\ntimout=1500\n",
       [](const WyszukSettings& s, const std::string&) { EXPECT_EQ(s.keepAliveMs, 1500); }},
      {"queries as they stand", "[Z3950]\nquestion=Q.1|\x1b" "1|\nsimple=ti=%X%\n",
       [](const WyszukSettings& s, const std::string&) {
         // Both queries are kept byte for byte, escape byte and pipes included, and the %X% in
         // simple is not expanded.
         EXPECT_EQ(s.question, "Q.1|\x1b" "1|");
         EXPECT_EQ(s.simple, "ti=%X%");
       }},
  };
  // Each case gets a fresh folder, so no file from an earlier case can be read.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Folder folder;
    const WyszukSettings s = readFrom(folder, row.text);
    row.check(s, folder.path);
  }
}

TEST(WyszukSettings, IncludedFilesHoldListSections) {
  Folder folder;
  // The [PLIK FORMAT|formaty.ini] section below pulls in this file, whose numbered sections are
  // read as the format list.
  writeSettings(folder.file("formaty.ini"), "[1]\nnazwa=Z dołączonego\nU=u.scr\n");
  const WyszukSettings s = readFrom(folder, "[PLIK FORMAT|formaty.ini]\n[WYNIK1]\nnazwa=K\n");
  ASSERT_EQ(s.formats.size(), 1u);
  // The caption from the included file is compared with the _cp form of the text.
  EXPECT_EQ(s.formats[0].caption, "Z dołączonego"_cp);
  EXPECT_EQ(s.formats[0].files['U'], "u.scr");
}

TEST(WyszukSettings, WriteBackChangesOnlyTheFourKeys) {
  Folder folder;
  const std::string file = folder.file("WYSZUK_TCP.INI");
  // The comments, the include section, the password and the log line must all come through the
  // write untouched.
  const std::string before =
      "; ustawienia\n[PLIK FORMAT|formaty.ini]\n[ŹRÓDŁO1]\nnazwa=Z\npassword=tajne\n"
      "[Z3950]\nquestion=stare\nsimple=\nsource=0\nlog=%INI%z.log\n[EDYCJA]\nskala=1\n; koniec\n";
  writeSettings(file, before);
  const std::string question = "Q.1|\x1b" "1|ti|";
  // Arguments are question, simple, source position and scale; true means the write succeeded.
  ASSERT_TRUE(ZapiszUstawieniaWyszuk(file, question, "ti=%X%", 2, 1.25));
  std::string expected = before;
  // The expected text swaps only the four values in place: for example "skala=1", seven
  // characters, becomes "skala=1,25", so the scale is written with a decimal comma.
  expected.replace(expected.find("question=stare"), 14, "question=" + question);
  expected.replace(expected.find("simple="), 7, "simple=ti=%X%");
  expected.replace(expected.find("source=0"), 8, "source=2");
  expected.replace(expected.find("skala=1"), 7, "skala=1,25");
  // The file is compared with CRLF line ends, so the write keeps them.
  EXPECT_EQ(startup_test::readBytes(file), startup_test::crlf(expected));

  // Read back as the program reads them: unchanged.
  session::TMultiIniFile ini(file);
  // Rereading the written file must give back the same four values.
  const WyszukSettings s = ReadWyszukSettings(ini, folder.path);
  EXPECT_EQ(s.question, question);
  EXPECT_EQ(s.simple, "ti=%X%");
  EXPECT_EQ(s.sourcePosition, 2);
  EXPECT_DOUBLE_EQ(s.scale, 1.25);
}

TEST(WyszukSettings, AWriteThatFailsIsReported) {
  Folder folder;
  // A folder of the settings file's name: every write is refused, whoever runs the test.
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(folder.file("WYSZUK_TCP.INI"))));
  std::vector<std::string> plain;
  {
    // The sink gathers plain messages only while it is alive, so the scope closes before they are
    // compared.
    const platform::ScopedPlainMessageSink sink([&](const std::string& t) { plain.push_back(t); });
    EXPECT_FALSE(ZapiszUstawieniaWyszuk(folder.file("WYSZUK_TCP.INI"), "q", "s", 0, 1.0));
  }
  EXPECT_EQ(plain, std::vector<std::string>{"Błąd zapisu aktualnej konfiguracji programu"_cp});

  // On a full disk (a file-size limit) the old file stays byte for byte.
  const std::string file = folder.file("STARY.INI");
  startup_test::writeSettings(file, "[Z3950]\nquestion=ti=stare\n");
  const std::string before = startup_test::readBytes(file);
  plain.clear();
  {
    const platform::ScopedPlainMessageSink sink([&](const std::string& t) { plain.push_back(t); });
    // A file-size limit of 4 is set for this scope, and set() must succeed, or the test would
    // prove nothing.
    const zuva_test::ScopedFileSizeLimit full(4);
    ASSERT_TRUE(full.set());
    EXPECT_FALSE(ZapiszUstawieniaWyszuk(file, "q", "s", 0, 1.0));
  }
  EXPECT_EQ(plain, std::vector<std::string>{"Błąd zapisu aktualnej konfiguracji programu"_cp});
  // The failed write must leave the old file's bytes exactly as they were, not truncated or
  // half-written.
  EXPECT_EQ(startup_test::readBytes(file), before);
}

}  // namespace
