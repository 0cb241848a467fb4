// The settings in a run of the program: what the run state puts in force when it loads them, where
// the loader's messages are shown, and the windows' own settings sections read and written with
// the loader's values. The loader itself is tested without windows in tests/catalogue.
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

TEST_F(SettingsLoaderTest, LoadingPutsTheFormScaleTheWaitsAndThePictureFolderInForce) {
  const ProgramSettings& s = load("[EDYCJA]\nskala=1,25\n[TCP]\ntimeout=60\n");
  const std::string& pf = folder.path;
  EXPECT_DOUBLE_EQ(forms::form_settings().scale, 1.25);
  EXPECT_EQ(App()->State().Waits().keepAliveMs, 60000);  // the connections of the run
  EXPECT_EQ(s.keepAliveMs, 60000);
  EXPECT_EQ(forms::PictureFolder(), pf);
  EXPECT_EQ(forms::form_settings().pictureFolder, pf);
}

// The loader's messages go to the error box, a failed write-back to a plain message.
TEST_F(SettingsLoaderTest, TheLoadersMessagesReachTheErrorBoxAndAFailedWriteSaysSo) {
  std::vector<std::string> log;
  const session::ScopedMessageBoxHook boxes([&log](session::MessageKind kind, const std::string& text) {
    log.push_back((kind == session::MessageKind::Error ? "error " : "other ") + text);
    return session::ID_OK;
  });
  const ProgramSettings& s = load("[KONWERTER2]\ndll=brak.so\nz=U\n");
  EXPECT_EQ(log, (std::vector<std::string>{"error Brak modułu "_cp + s.programFolder + "brak.so"}));
  EXPECT_TRUE(s.converters.converters().empty());

  App()->State().LoadSettings(folder.file("brak/ZUVA_TCP.INI"), folder.path);
  EXPECT_FALSE(App()->State().SaveSettings());
  EXPECT_EQ(messages, (std::vector<std::string>{"Błąd zapisu aktualnej konfiguracji programu"_cp}));
}

// The windows that own sections register with the run: the basic query's memory, the Z39.50
// window's sources and keys (a target inside a group counts), the import window's; the converters
// write nothing.
TEST_F(SettingsLoaderTest, TheWindowsReadAndWriteTheirOwnSections) {
  const ProgramSettings& s = load("[PLIKI]\n*.pdf=evince\n[KRYTERIA]\nAutor=Prus\n[Z3950]\nquestion=1\n"
                                  "[Z3950_GRUPA1]\n[Z3950_KATALOG1a]\n[KDZ]\naktualizuj=lista.txt\n[KONWERTER1]\nplik=usm.so\n");
  EXPECT_TRUE(s.z3950Sources);
  EXPECT_FALSE(s.importSources);
  ASSERT_TRUE(App()->State().SaveSettings());
  session::IniFile written(s.settingsFile);
  EXPECT_EQ(App()->OknoNoweKryteria().Memory().value("Autor"), "Prus");
  EXPECT_EQ(written.ReadString("KRYTERIA", "Autor", ""), "Prus");
  EXPECT_EQ(written.ReadString("Z3950", "źródło"_cp, ""), "Z3950_KATALOG1a");
  EXPECT_EQ(written.ReadString("PLIKI", "*.pdf", ""), "evince");
  EXPECT_EQ(written.ReadString("KONWERTER1", "zapisane", ""), "");
  EXPECT_EQ(written.ReadString("KONWERTER1", "plik", ""), "usm.so");
}

// The windows' write-back in place: their keys join their sections, and everything else there
// (the targets' and servers' sections, comments, the external programs when their owner is
// away) stays as it stood. The loader's own sections, missing here, follow at the end.
TEST_F(SettingsLoaderTest, TheWindowsWriteBackOnlyTheirOwnKeysInPlace) {
  const std::string original =
      "; programy zewnętrzne\n[PLIKI]\n*.pdf=evince\n\n"
      "[KRYTERIA]\nTytuł=wojna\n\n"
      "[Z3950]\nquestion=1\n[Z3950_KATALOG1]\nnazwa=BN\n\n"
      "[KDZ]\naktualizuj=x\n[KDZ_KATALOG1]\nnazwa=Y\n\n"
      "[KONWERTER1]\nplik=a.so\n";
  settings_sections::Unregister(App()->SettingsSections(), Owner::FilePrograms);
  const ProgramSettings& s = load(original);
  ASSERT_TRUE(App()->State().SaveSettings());
  EXPECT_TRUE(messages.empty());

  std::string expected = original;
  auto change = [&expected](const std::string& from, const std::string& to) {
    const auto at = expected.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    expected.replace(at, from.size(), to);
  };
  change("question=1\n", "question=1\nźródło=Z3950_KATALOG1\n");  // the target in use
  change("aktualizuj=x\n", "aktualizuj=x\nsortuj=0\nzapytanie=\n");  // the import window's values
  const std::string written = readBytes(s.settingsFile);
  EXPECT_EQ(written.substr(0, crlf(expected).size()), crlf(expected));
  EXPECT_NE(written.find("[ZESTAWIENIA]", crlf(expected).size()), std::string::npos);
}

}  // namespace
