// The settings loader: the settings file's name, every program-wide value with its default and
// its rules, the order in which the section owners read and write, and the write-back that keeps
// everything it does not own.
#include "catalogue/settings_loader.h"
#include "windows/application.h"

#include <gtest/gtest.h>

#include "forms/form_engine.h"
#include "forms/lm_browser.h"
#include "platform/message_dialog.h"
#include "session/collection.h"
#include "session/ini_file.h"
#include "session/lm_socket.h"
#include "session/message_boxes.h"
#include "session/multi_ini.h"
#include "common/startup_test_util.h"
#include "windows/queries/basic_query.h"
#include "catalogue/settings_sections.h"

using namespace windows;
using platform::literals::operator""_cp;
using settings_sections::Owner;
using startup_test::crlf;
using startup_test::Folder;
using startup_test::readBytes;
using startup_test::writeSettings;

namespace {

class SettingsLoaderTest : public ::testing::Test {
 protected:
  // Reads a settings file of that text from the folder.
  const ProgramSettings& load(const std::string& utf8) {
    writeSettings(folder.file("ZUVA_TCP.INI"), utf8);
    App()->State().LoadSettings(folder.file("ZUVA_TCP.INI"), folder.path);
    return Settings();
  }
  std::vector<std::string> messages;  // the plain messages
  platform::ScopedPlainMessageSink sink{[this](const std::string& t) { messages.push_back(t); }};
  Application app;
  Folder folder;
};

TEST_F(SettingsLoaderTest, SettingsFileName) {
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

TEST_F(SettingsLoaderTest, EveryValueFromTheFile) {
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
  EXPECT_DOUBLE_EQ(forms::form_settings().scale, 1.25);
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
  EXPECT_EQ(App()->State().Waits().keepAliveMs, 60000);  // the connections of the run
  EXPECT_EQ(forms::PictureFolder(), pf);
  EXPECT_EQ(forms::form_settings().pictureFolder, pf);
  unsetenv("ZUVA_TEST_DRUKI");
}

TEST_F(SettingsLoaderTest, AMissingFileGivesEveryDefault) {
  const ProgramSettings& s =
      (App()->State().LoadSettings(folder.file("BRAK.INI"), folder.path), Settings());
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
}

TEST_F(SettingsLoaderTest, WorkingFolderRules) {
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

TEST_F(SettingsLoaderTest, KeepAliveAndNoSaveFlags) {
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

TEST_F(SettingsLoaderTest, SectionOwnersReadAndWriteInTheirPlaces) {
  std::vector<std::string> log;
  auto owner = [&](Owner o, const std::string& name, const std::string& key) {
    settings_sections::Register(App()->SettingsSections(), o,
        [&log, name, key](const session::TMultiIniFile& ini, const session::ErrorCallback& messages) {
          log.push_back("read " + name + " " + ini.ReadString(name, key, "-"));
          EXPECT_TRUE(bool(messages));
        },
        [&log, name](session::IniFile& ini) {
          log.push_back("write " + name + " " + ini.ReadString("LISTA", "wysokość"_cp, "-") + " " +
                        ini.ReadString("REZERWACJA", "drukuj", "-"));
          ini.WriteString(name, "zapisane", "tak");
        },
        [name] { return name == "Z3950"; });
  };
  owner(Owner::FilePrograms, "PLIKI", "*.pdf");
  const ProgramSettings& s = load("[PLIKI]\n*.pdf=evince\n[KRYTERIA]\nAutor=Prus\n[Z3950]\nquestion=1\n"
                                  "[Z3950_GRUPA1]\n[Z3950_KATALOG1a]\n[KDZ]\naktualizuj=lista.txt\n[KONWERTER1]\nplik=usm.so\n");
  EXPECT_TRUE(s.z3950Sources);
  EXPECT_FALSE(s.importSources);
  ASSERT_TRUE(App()->State().SaveSettings());
  // [PLIKI] is written after [LISTA] and before [REZERWACJA]; the converters write nothing.
  EXPECT_EQ(log, (std::vector<std::string>{"read PLIKI evince", "write PLIKI 65 -"}));
  session::IniFile written(s.settingsFile);
  // The basic-query dialog's memory is read and written by the loader itself.
  EXPECT_EQ(App()->OknoNoweKryteria().Memory().value("Autor"), "Prus");
  EXPECT_EQ(written.ReadString("KRYTERIA", "Autor", ""), "Prus");
  EXPECT_EQ(written.ReadString("KONWERTER1", "zapisane", ""), "");
  // The Z39.50 window writes its own keys: a target inside a group counts.
  EXPECT_EQ(written.ReadString("Z3950", "źródło"_cp, ""), "Z3950_KATALOG1a");
}

TEST_F(SettingsLoaderTest, WriteBackChangesOnlyItsOwnKeys) {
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
  // The external-program table's owner rewrites its section; here only the loader's own keys.
  settings_sections::Unregister(App()->SettingsSections(), Owner::FilePrograms);
  ProgramSettings& s = const_cast<ProgramSettings&>(load(original));
  s.reportFont = "Courier New";
  s.querySort = 3;
  s.listFontSize = 12;
  s.printSlips = true;
  ASSERT_TRUE(App()->State().SaveSettings());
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
  change("question=1\n", "question=1\nźródło=Z3950_KATALOG1\n");  // the target in use
  change("aktualizuj=x\n", "aktualizuj=x\nsortuj=0\nzapytanie=\n");  // the import window's values
  // The attachment folder did not change: it keeps its macro.
  EXPECT_EQ(readBytes(s.settingsFile), crlf(expected));
}

TEST_F(SettingsLoaderTest, ZapisNWritesNothingAndAMissingFileIsCreated) {
  const std::string text = "[ZESTAWIENIA]\nzapis=N\nfont=Arial\n";
  const ProgramSettings& s = load(text);
  const_cast<ProgramSettings&>(s).reportFont = "Inny";
  EXPECT_TRUE(App()->State().SaveSettings());
  EXPECT_EQ(readBytes(s.settingsFile), crlf(text));

  App()->State().LoadSettings(folder.file("NOWY.INI"), folder.path);
  Settings().rowHeight = 30;
  ASSERT_TRUE(App()->State().SaveSettings());
  session::IniFile created(folder.file("NOWY.INI"));
  EXPECT_EQ(created.ReadInteger("LISTA", "wysokość"_cp, 0), 30);
  EXPECT_EQ(created.ReadString("EDYCJA", "skala", ""), "1");
  EXPECT_TRUE(created.ValueExists("REZERWACJA", "drukuj"));
  EXPECT_FALSE(created.SectionExists("TCP"));
  EXPECT_FALSE(created.SectionExists("NAKLEJKI"));
  EXPECT_TRUE(messages.empty());
}

TEST_F(SettingsLoaderTest, AFailedWriteSaysSo) {
  App()->State().LoadSettings(folder.file("brak/ZUVA_TCP.INI"), folder.path);
  EXPECT_FALSE(App()->State().SaveSettings());
  EXPECT_EQ(messages, (std::vector<std::string>{"Błąd zapisu aktualnej konfiguracji programu"_cp}));
}

TEST_F(SettingsLoaderTest, ConvertersLoadAfterTheWindowsSectionsWithTheErrorBox) {
  std::vector<std::string> log;
  const session::ScopedMessageBoxHook boxes([&log](session::MessageKind kind, const std::string& text) {
    log.push_back((kind == session::MessageKind::Error ? "error " : "other ") + text);
    return session::ID_OK;
  });
  settings_sections::Register(App()->SettingsSections(), Owner::FilePrograms,
      [&log](const session::TMultiIniFile&, const session::ErrorCallback&) { log.push_back("read PLIKI"); },
      {});
  const std::string lib = std::string(ZUVA_TEST_CONVERTERS) + "/kdz_test_full.so";
  const ProgramSettings& s = load("[KONWERTER1]\ndll=" + lib + "\nz=U\ndo=AB\nklucz=tak\n"
                                  "[KONWERTER2]\ndll=brak.so\nz=U\n");
  EXPECT_EQ(log, (std::vector<std::string>{
                     "read PLIKI",
                     "error initialize|" + s.settingsFile + "|KONWERTER1|tak|host",
                     "error Brak modułu "_cp + s.programFolder + "brak.so"}));
  ASSERT_EQ(s.converters.converters().size(), 1u);
  EXPECT_EQ(s.converters.FindConverter("U", "A"), &s.converters.converters()[0]);
  EXPECT_EQ(s.converters.FindConverter("U", ""), nullptr);
}

}  // namespace
