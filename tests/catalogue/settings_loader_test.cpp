// The settings loader without windows: the settings file's name, every program-wide value with its
// default and its rules, the places in the reading and writing order at which the section owners
// are called (fake owners here; the windows' own are tested with them), the write-back that keeps
// everything it does not own, and the converter libraries loaded last.
#include "catalogue/settings_loader.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "catalogue/settings_sections.h"
#include "common/startup_test_util.h"
#include "platform/codepage.h"
#include "session/ini_file.h"
#include "session/multi_ini.h"

using namespace windows;
using platform::literals::operator""_cp;
using settings_sections::Owner;
using startup_test::crlf;
using startup_test::Folder;
using startup_test::readBytes;
using startup_test::writeSettings;

namespace {

class SettingsFile : public ::testing::Test {
 protected:
  // Reads a settings file of that text from the folder, the loader's messages into errors.
  const ProgramSettings& load(const std::string& utf8) {
    writeSettings(folder.file("ZUVA_TCP.INI"), utf8);
    return loadFile(folder.file("ZUVA_TCP.INI"));
  }
  const ProgramSettings& loadFile(const std::string& path) {
    WczytajKonfiguracje(settings, sections, path, folder.path, [this](const std::string& t) { errors.push_back(t); });
    return settings;
  }
  // Writes the values back with that form scale in force, the failure's text into messages.
  bool save(double scale = 1.0) {
    return ZapiszKonfiguracje(settings, sections, scale, [this](const std::string& t) { messages.push_back(t); });
  }
  ProgramSettings settings;
  settings_sections::Registry sections;
  std::vector<std::string> errors, messages;
  Folder folder;
};

}  // namespace

TEST_F(SettingsFile, SettingsFileName) {
  const std::string pf = "/opt/zuva/";
  struct Row {
    std::vector<std::string> args;
    std::string name;
  };
  const std::vector<Row> rows = {
      {{}, "/opt/zuva/ZUVA_TCP.INI"},
      {{"inne"}, "/opt/zuva/inne.INI"},
      {{"inne.cfg"}, "/opt/zuva/inne.cfg"},
      {{"/etc/zuva/moje.ini", "x"}, "/etc/zuva/moje.ini"},
      {{"ustawienia/moje"}, "ustawienia/moje.INI"},
      {{"C:\\dane.d\\moje"}, "C:\\dane.d\\moje.INI"},  // a dot in the folder is no extension
  };
  for (const Row& row : rows) EXPECT_EQ(NazwaPlikuUstawien(row.args, pf), row.name) << row.name;
}

TEST_F(SettingsFile, EveryValueFromTheFile) {
  setenv("ZUVA_TEST_DRUKI", "/druki", 1);
  const ProgramSettings& s = load(
      "[GLOBAL]\nDANE=%INI%dane\n"
      "[ZESTAWIENIA]\nwartości=a|1|\nfont=Courier New\nzapis=T\n"
      "[KOLEKCJA]\nwartości=x\nsortowanie=2\nścieżka=%DANE%\n"
      "[MULTIMEDIA]\npath=%DANE%\\multimedia\n"
      "[NAKLEJKI]\nplik=etykiety.dat\nprogram=%ZUVA_TEST_DRUKI%/etykiety\n"
      "[POMOC]\nplik=%INI%pomoc.hlp\n"
      "[EDYCJA]\nskala=1,25\n"
      "[LISTA]\nczcionka=Arial\nwielkość=11\nwysokość=40\n"
      "[REZERWACJA]\nkwit=%ZUVA_TEST_DRUKI%/kwit.kwt\ndrukarka=HP\nustawienia=%DANE%/r.prs\ndrukuj=1\n"
      "[TCP]\ntimeout=60\ntimout=5000\n");
  const std::string& pf = folder.path;
  EXPECT_EQ(s.settingsFile, pf + "ZUVA_TCP.INI");
  EXPECT_EQ(s.programFolder, pf);
  EXPECT_EQ(s.reportParameters, "a|1|");
  EXPECT_EQ(s.reportFont, "Courier New");
  EXPECT_FALSE(s.noSaveAtExit);
  EXPECT_EQ(s.specialCriteria, "x");
  EXPECT_EQ(s.querySort, 2);
  EXPECT_EQ(s.workingFolder, pf + "dane/");
  EXPECT_EQ(s.attachmentFolder, pf + "dane\\multimedia");
  EXPECT_EQ(s.labelsFile, pf + "dane/etykiety.dat");
  EXPECT_EQ(s.labelProgram, "/druki/etykiety");
  EXPECT_EQ(s.helpFile, pf + "pomoc.hlp");
  EXPECT_DOUBLE_EQ(s.scale, 1.25);
  EXPECT_EQ(s.listFontName, "Arial");
  EXPECT_EQ(s.listFontSize, 11);
  EXPECT_EQ(s.rowHeight, 40);
  EXPECT_EQ(s.slipDescription, "/druki/kwit.kwt");
  EXPECT_EQ(s.slipPrinter, "HP");
  EXPECT_EQ(s.slipPrinterSettings, pf + "dane/r.prs");
  EXPECT_TRUE(s.printSlips);
  EXPECT_TRUE(s.ReservationsEnabled());
  EXPECT_TRUE(s.ReservationsVisible());
  EXPECT_EQ(s.keepAliveMs, 60000);
  EXPECT_TRUE(errors.empty());
  unsetenv("ZUVA_TEST_DRUKI");
}

TEST_F(SettingsFile, AMissingFileGivesEveryDefault) {
  settings.querySort = 3;  // what a previous reading left goes
  const ProgramSettings& s = loadFile(folder.file("BRAK.INI"));
  const std::string& pf = folder.path;
  EXPECT_EQ(s.workingFolder, pf);
  EXPECT_EQ(s.reportParameters, "");
  EXPECT_EQ(s.querySort, 0);
  EXPECT_EQ(s.attachmentFolder, "");
  EXPECT_EQ(s.labelsFile, pf + "NAKLEJKI.DAT");
  EXPECT_EQ(s.helpFile, pf + "zuva_tcp.html");
  EXPECT_DOUBLE_EQ(s.scale, 1.0);
  EXPECT_EQ(s.listFontName, "");
  EXPECT_EQ(s.listFontSize, 0);
  EXPECT_EQ(s.rowHeight, 65);
  EXPECT_EQ(s.slipPrinterSettings, pf + "rewersy.prs");
  EXPECT_FALSE(s.printSlips);
  EXPECT_FALSE(s.ReservationsVisible());
  EXPECT_EQ(s.keepAliveMs, 300000);
  EXPECT_FALSE(s.noSaveAtExit);
  EXPECT_TRUE(errors.empty());
}

TEST_F(SettingsFile, WorkingFolderRules) {
  struct Row {
    std::string value, expected;  // expected after the program folder
  };
  const std::vector<Row> rows = {
      {".\\dane\\", "dane/"},
      {"..\\dane\\", "../dane/"},
      {"./dane", "dane/"},
      {"", ""},
  };
  for (const Row& row : rows) {
    const ProgramSettings& s = load("[KOLEKCJA]\nścieżka=" + row.value + "\n");
    EXPECT_EQ(s.workingFolder, folder.path + row.expected) << row.value;
  }
  EXPECT_EQ(load("[KOLEKCJA]\nścieżka=/var/zuva\n").workingFolder, "/var/zuva/");
}

TEST_F(SettingsFile, KeepAliveAndNoSaveFlags) {
  struct Row {
    std::string tcp;
    int ms;
  };
  const std::vector<Row> rows = {
      {"timeout=0\ntimout=5000", 5000},
      {"timeout=60", 60000},
      {"timeout=60\ntimout=5000", 60000},
      {"timeout=0\ntimout=0", 300000},
      {"timeout=abc", 300000},
      {"timeout=-3\ntimout=-1", 300000},
      {"timeout=99999999", 2147483647},
  };
  for (const Row& row : rows) EXPECT_EQ(load("[TCP]\n" + row.tcp + "\n").keepAliveMs, row.ms) << row.tcp;

  EXPECT_FALSE(load("[ZESTAWIENIA]\nzapis=n\n").noSaveAtExit);
  const ProgramSettings& s = load("[ZESTAWIENIA]\nzapis=N\n[REZERWACJA]\nkwit=k.kwt\n");
  EXPECT_TRUE(s.noSaveAtExit);
  EXPECT_FALSE(s.ReservationsEnabled());
  EXPECT_TRUE(s.ReservationsVisible());
}

// Fake owners in every place: each reader notes one key of its section and what the loader had
// read before it, each writer what the loader had written before it; the error routine they are
// given reaches the loader's errors.
TEST_F(SettingsFile, SectionOwnersReadAndWriteInTheirPlaces) {
  std::vector<std::string> log;
  auto owner = [&](Owner o, const std::string& name, const std::string& key, bool sources) {
    settings_sections::Register(sections, o,
        [this, &log, name, key](const session::TMultiIniFile& ini, const session::ErrorCallback& messages) {
          // Read after the labels' values and before the help file's; the others after the
          // keep-alive and before the converters.
          log.push_back("read " + name + " " + ini.ReadString(name, key, "-") + " " + settings.labelsFile.substr(folder.path.size()) +
                        " " + settings.helpFile + " " + std::to_string(settings.keepAliveMs) + " " +
                        std::to_string(settings.converters.converters().size()));
          messages("komunikat " + name);
        },
        [&log, name](session::IniFile& ini) {
          log.push_back("write " + name + " " + ini.ReadString("LISTA", "wysokość"_cp, "-") + " " +
                        ini.ReadString("REZERWACJA", "drukuj", "-"));
          ini.WriteString(name, "zapisane", "tak");
        },
        [sources] { return sources; });
  };
  owner(Owner::FilePrograms, "PLIKI", "*.pdf", false);
  owner(Owner::BasicQuery, "KRYTERIA", "Autor", false);
  owner(Owner::Z3950, "Z3950", "question", true);
  owner(Owner::Import, "KDZ", "aktualizuj", false);
  const std::string lib = std::string(ZUVA_TEST_CONVERTERS) + "/kdz_test_full.so";
  const ProgramSettings& s = load("[PLIKI]\n*.pdf=evince\n[KRYTERIA]\nAutor=Prus\n[Z3950]\nquestion=1\n"
                                  "[KDZ]\naktualizuj=lista.txt\n[POMOC]\nplik=p.hlp\n[TCP]\ntimeout=60\n"
                                  "[KONWERTER1]\ndll=" + lib + "\nz=U\ndo=A\n");
  EXPECT_TRUE(s.z3950Sources);
  EXPECT_FALSE(s.importSources);
  ASSERT_EQ(s.converters.converters().size(), 1u);
  EXPECT_EQ(errors.size(), 5u);  // the four owners' and the converter's
  EXPECT_EQ(std::vector<std::string>(errors.begin(), errors.begin() + 4),
            (std::vector<std::string>{"komunikat PLIKI", "komunikat KRYTERIA", "komunikat Z3950", "komunikat KDZ"}));
  ASSERT_TRUE(save());
  // [PLIKI] is written after [LISTA] and before [REZERWACJA]; the others after both; the
  // converters write nothing.
  EXPECT_EQ(log, (std::vector<std::string>{"read PLIKI evince NAKLEJKI.DAT  300000 0",
                                           "read KRYTERIA Prus NAKLEJKI.DAT p.hlp 60000 0",
                                           "read Z3950 1 NAKLEJKI.DAT p.hlp 60000 0",
                                           "read KDZ lista.txt NAKLEJKI.DAT p.hlp 60000 0",
                                           "write PLIKI 65 -", "write KRYTERIA 65 0", "write Z3950 65 0",
                                           "write KDZ 65 0"}));
  session::IniFile written(s.settingsFile);
  for (const char* name : {"PLIKI", "KRYTERIA", "Z3950", "KDZ"}) EXPECT_EQ(written.ReadString(name, "zapisane", ""), "tak");
  EXPECT_EQ(written.ReadString("KONWERTER1", "zapisane", ""), "");

  // Without owners nothing is read or written for them, and they have no sources.
  for (Owner o : {Owner::FilePrograms, Owner::BasicQuery, Owner::Z3950, Owner::Import}) settings_sections::Unregister(sections, o);
  log.clear();
  EXPECT_FALSE(load("[Z3950]\nquestion=1\n").z3950Sources);
  ASSERT_TRUE(save());
  EXPECT_TRUE(log.empty());
}

// No owner registered: their sections, comments and the macros of an unchanged folder stay as the
// user left them, and only the loader's own keys change or are added in their sections.
TEST_F(SettingsFile, WriteBackChangesOnlyItsOwnKeys) {
  const std::string original =
      "; Ustawienia programu\n"
      "[GLOBAL]\nDANE=%INI%dane\n\n"
      "[KATALOG1]\nnazwa=Demo\nport=8000\n\n"
      "[ZESTAWIENIA]\nwartości=a|1|\nfont=Arial\nzapis=T\n\n"
      "[KOLEKCJA]\nścieżka=%DANE%\nsortowanie=1\n\n"
      "[MULTIMEDIA]\npath=%DANE%\\multimedia\n\n"
      "; programy zewnętrzne\n[PLIKI]\n*.pdf=evince\n\n"
      "[KRYTERIA]\nTytuł=wojna\n\n"
      "[Z3950]\nquestion=1\n[Z3950_KATALOG1]\nnazwa=BN\n\n"
      "[KDZ]\naktualizuj=x\n[KDZ_KATALOG1]\nnazwa=Y\n\n"
      "[KONWERTER1]\nplik=a.so\n\n"
      "[NAKLEJKI]\nplik=n.dat\n[POMOC]\nplik=p.hlp\n"
      "[TCP]\ntimeout=60\n\n"
      "[EDYCJA]\nskala=1,25\n\n"
      "[LISTA]\nczcionka=Arial\nwielkość=10\nwysokość=5\n"
      "[REZERWACJA]\nkwit=k.kwt\nustawienia=u.prs\ndrukarka=HP\n";
  load(original);
  settings.reportFont = "Courier New";
  settings.querySort = 3;
  settings.listFontSize = 12;
  settings.printSlips = true;
  settings.scale = 2.0;  // the form scale in force is written, not the value read
  ASSERT_TRUE(save(1.25));
  EXPECT_TRUE(messages.empty());

  std::string expected = original;
  auto change = [&expected](const std::string& from, const std::string& to) {
    const auto at = expected.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    expected.replace(at, from.size(), to);
  };
  change("font=Arial\n", "font=Courier New\n");
  change("sortowanie=1\n", "sortowanie=3\nwartości=\n");  // a missing key is added to its section
  change("wielkość=10\n", "wielkość=12\n");
  change("drukarka=HP\n", "drukarka=HP\ndrukuj=1\n");
  EXPECT_EQ(readBytes(settings.settingsFile), crlf(expected));
}

TEST_F(SettingsFile, ZapisNWritesNothingAndAMissingFileIsCreated) {
  const std::string text = "[ZESTAWIENIA]\nzapis=N\nfont=Arial\n";
  load(text);
  settings.reportFont = "Inny";
  EXPECT_TRUE(save());
  EXPECT_EQ(readBytes(settings.settingsFile), crlf(text));

  loadFile(folder.file("NOWY.INI"));
  settings.rowHeight = 30;
  ASSERT_TRUE(save());
  session::IniFile created(folder.file("NOWY.INI"));
  EXPECT_EQ(created.ReadInteger("LISTA", "wysokość"_cp, 0), 30);
  EXPECT_EQ(created.ReadString("EDYCJA", "skala", ""), "1");
  EXPECT_TRUE(created.ValueExists("REZERWACJA", "drukuj"));
  EXPECT_FALSE(created.SectionExists("TCP"));
  EXPECT_FALSE(created.SectionExists("NAKLEJKI"));
  EXPECT_TRUE(messages.empty());
}

TEST_F(SettingsFile, AFailedWriteSaysSo) {
  loadFile(folder.file("brak/ZUVA_TCP.INI"));
  EXPECT_FALSE(save());
  EXPECT_EQ(messages, (std::vector<std::string>{"Błąd zapisu aktualnej konfiguracji programu"_cp}));
}

TEST_F(SettingsFile, ConvertersLoadAfterTheOwnersWithTheirErrors) {
  settings_sections::Register(sections, Owner::FilePrograms,
      [this](const session::TMultiIniFile&, const session::ErrorCallback&) { errors.push_back("read PLIKI"); }, {});
  const std::string lib = std::string(ZUVA_TEST_CONVERTERS) + "/kdz_test_full.so";
  const ProgramSettings& s = load("[KONWERTER1]\ndll=" + lib + "\nz=U\ndo=AB\nklucz=tak\n"
                                  "[KONWERTER2]\ndll=brak.so\nz=U\n");
  EXPECT_EQ(errors, (std::vector<std::string>{
                        "read PLIKI",
                        "initialize|" + s.settingsFile + "|KONWERTER1|tak|host",
                        "Brak modułu "_cp + s.programFolder + "brak.so"}));
  ASSERT_EQ(s.converters.converters().size(), 1u);
  EXPECT_EQ(s.converters.FindConverter("U", "A"), &s.converters.converters()[0]);
  EXPECT_EQ(s.converters.FindConverter("U", ""), nullptr);
}
