// The main window's start-up against the test catalogue server: the first catalogue and the
// access state its user value gives, unconnected starts, catalogue switching, login and logout,
// and closing with the settings write-back.
#include "windows/main_window.h"
#include "windows/edit_forms_setup.h"
#include "windows/record_editor.h"

#include <QFile>
#include <QLineEdit>
#include <QDir>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <gtest/gtest.h>

#include "common/test_server.h"
#include "common/test_support.h"
#include "platform/message_dialog.h"
#include "session/collection.h"
#include "session/ini_file.h"
#include "session/lm_socket.h"
#include "session/message_boxes.h"
#include "session/zuva_files.h"
#include "startup_test_util.h"
#include "windows/login_dialog.h"
#include "windows/settings_loader.h"
#include "windows/tcp_edytor.h"

using namespace windows;
using platform::literals::operator""_cp;
using startup_test::Folder;
using startup_test::writeSettings;
using zuva_test::TestServer;

namespace {

using zuva_test::countLines;

class MainWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::setPlainMessageSink([this](const std::string& t) { plain.push_back(t); });
    session::setMessageBoxHook([this](session::MessageKind, const std::string& t) {
      boxes.push_back(t);
      return session::ID_OK;
    });
  }
  void TearDown() override {
    window.reset();
    SetEditSessionEnd({});
    SetCurrentEditClient(nullptr);
    platform::setPlainMessageSink({});
    session::setMessageBoxHook({});
    session::SetKeepAliveInterval(300000);
  }
  std::string catalogue(int n, int port, const std::string& user, const std::string& name = "") {
    return "[KATALOG" + std::to_string(n) + "]\nnazwa=" +
           (name.empty() ? "&Katalog " + std::to_string(n) : name) +
           "\nip=127.0.0.1\nport=" + std::to_string(port) + "\nuser=" + user + "\n";
  }
  // Starts the program over a settings file of that text in the folder.
  void start(const std::string& utf8, const std::vector<std::string>& args = {}) {
    writeSettings(folder.file(args.empty() ? "ZUVA_TCP.INI" : args[0] + ".INI"),
                  "[KOLEKCJA]\nścieżka=.\\\n" + utf8);
    window = StartZuvaTcp(args, folder.path);
  }
  std::vector<std::string> list() const {
    std::vector<std::string> out;
    for (const QString& n : QDir(QString::fromStdString(folder.path)).entryList({"*.KOL"}))
      out.push_back(n.toStdString());
    return out;
  }
  TestServer server{{"--message", "Witamy w katalogu"}};
  Folder folder;
  std::unique_ptr<TForm1> window;
  std::vector<std::string> plain, boxes;
};

TEST_F(MainWindowTest, StartsOnTheFirstCatalogueAndWritesItsSettingsAtExit) {
  ASSERT_TRUE(server.started());
  start(catalogue(1, server.port(), "anna") + catalogue(2, 1, "x") + "[LISTA]\nwysokość=5\n"
        "[PLIKI]\n*.pdf=evince\n[KRYTERIA]\nTytuł=x\n[Z3950]\nquestion=1\n[KDZ]\naktualizuj=a\n");
  ASSERT_TRUE(window->isVisible());
  EXPECT_TRUE(window->isMaximized());
  EXPECT_EQ(window->windowTitle(), "Katalog 1");
  ASSERT_NE(window->Session(), nullptr);
  EXPECT_TRUE(window->Session()->Opened());
  EXPECT_EQ(session::CurrentSession(), window->Session());
  EXPECT_EQ(window->AccessState(), kLoggedOut);
  EXPECT_TRUE(window->AccountOffered());
  EXPECT_EQ(TOknoLogowania::instance().presetName, "anna");
  EXPECT_TRUE(window->EditButtonsShown());
  EXPECT_FALSE(window->LogoutButton->isEnabled());
  EXPECT_TRUE(window->LogowanieMenu->menuAction()->isVisible());
  EXPECT_FALSE(window->Wyloguj1->isEnabled());
  EXPECT_EQ(window->KatalogMenu->actions().size(), 2);
  // The server's message is shown in the error box as the connection opens.
  EXPECT_EQ(boxes, std::vector<std::string>{"Witamy w katalogu"});
  EXPECT_TRUE(plain.empty());
  ASSERT_NE(window->LocalCollection(), nullptr);
  EXPECT_EQ(list(), std::vector<std::string>{window->LocalCollection()->FileName()});
  EXPECT_EQ(Settings().rowHeight, 10);  // raised at the connection

  EXPECT_TRUE(window->close());
  EXPECT_EQ(session::CurrentSession(), nullptr);
  EXPECT_EQ(window->Session(), nullptr);
  EXPECT_TRUE(list().empty());  // the local collection's file is gone
  const std::string text = startup_test::readBytes(folder.file("ZUVA_TCP.INI"));
  session::IniFile written(folder.file("ZUVA_TCP.INI"));
  EXPECT_EQ(written.ReadInteger("LISTA", "wysokość"_cp, 0), 10);
  EXPECT_EQ(written.ReadString("PLIKI", "*.pdf", ""), "evince");
  EXPECT_EQ(written.ReadString("KRYTERIA", "Tytuł"_cp, ""), "x");
  EXPECT_EQ(written.ReadString("KDZ", "aktualizuj", ""), "a");
  EXPECT_EQ(written.ReadString("KATALOG1", "user", ""), "anna");
  EXPECT_TRUE(written.ValueExists("REZERWACJA", "drukuj"));
  EXPECT_TRUE(plain.empty());
}

TEST_F(MainWindowTest, TheUserValueDecidesLoginAndAccountMenu) {
  ASSERT_TRUE(server.started());
  struct Row {
    std::string user;
    int state;
    bool account;
  };
  const std::vector<Row> rows = {
      {"kowalski", kLoggedOut, true},
      {"-", kSearchOnly, true},
      {"a-", kLoggedOut, false},
      {"", kLoggedOut, true},
      {"--", kSearchOnly, false},
  };
  for (const Row& row : rows) {
    TOknoLogowania::instance().presetName = "?";
    start(catalogue(1, server.port(), row.user));
    EXPECT_EQ(window->AccessState(), row.state) << row.user;
    EXPECT_EQ(window->AccountOffered(), row.account) << row.user;
    EXPECT_EQ(window->EditButtonsShown(), row.state != kSearchOnly) << row.user;
    if (row.state == kLoggedOut) {
      EXPECT_EQ(TOknoLogowania::instance().presetName, row.user);
    }
    window.reset();
  }
}

TEST_F(MainWindowTest, UnconnectedStarts) {
  ASSERT_TRUE(server.started());
  // No catalogue, an empty group first, a full group first: no connection at all.
  for (const std::string& text :
       {std::string("[LISTA]\nwysokość=30\n"), "[GRUPA1]\nnazwa=Filie\n" + catalogue(2, server.port(), "a"),
        "[GRUPA1]\nnazwa=Filie\n" + catalogue(1, server.port(), "a")}) {
    start(text);
    EXPECT_EQ(window->Session(), nullptr);
    EXPECT_EQ(window->AccessState(), kSearchOnly);
    EXPECT_FALSE(window->EditButtonsShown());
    EXPECT_FALSE(window->LogowanieMenu->menuAction()->isVisible());
    EXPECT_EQ(window->windowTitle(), "Wyszukiwanie i katalogowanie");
    EXPECT_TRUE(list().empty());
    window.reset();
  }
  EXPECT_TRUE(plain.empty());

  // A server that cannot be reached: its error text, search only, a local collection all the same.
  TestServer gone;
  const int port = gone.port();
  gone.stop();
  start(catalogue(1, port, "anna"));
  ASSERT_NE(window->Session(), nullptr);
  EXPECT_FALSE(window->Session()->Opened());
  EXPECT_EQ(window->AccessState(), kSearchOnly);
  ASSERT_FALSE(plain.empty());
  EXPECT_EQ(plain.back(), window->Session()->ErrorText());
  EXPECT_EQ(list().size(), 1u);
}

TEST_F(MainWindowTest, ChoosingAnotherCatalogueReconnects) {
  TestServer other({"--kind", "ZUVA1"});
  ASSERT_TRUE(server.started() && other.started());
  start(catalogue(1, server.port(), "anna") + "[GRUPA2]\nnazwa=Filie\n" +
        catalogue(2, other.port(), "-", "Filia &B"));
  QMenu* group = window->KatalogMenu->actions()[1]->menu();
  ASSERT_NE(group, nullptr);
  group->actions()[0]->trigger();
  EXPECT_EQ(window->windowTitle(), "Filia B");
  ASSERT_NE(window->Session(), nullptr);
  EXPECT_EQ(window->Session()->Port(), other.port());
  EXPECT_EQ(window->Session()->Kind(), session::DatabaseKind::Zuva1);
  EXPECT_EQ(window->AccessState(), kSearchOnly);
  EXPECT_EQ(list(), std::vector<std::string>{window->LocalCollection()->FileName()});

  // An editor that refuses to shut down keeps the catalogue.
  SetEditSessionEnd([] { return false; });
  window->KatalogMenu->actions()[0]->trigger();
  EXPECT_EQ(window->Session()->Port(), other.port());
}

TEST_F(MainWindowTest, LoginAndLogout) {
  ASSERT_TRUE(server.started());
  // As the program does: the real form compiler, and the editor deciding when editing ends.
  InstallEditCompilers();
  SetEditSessionEnd([] { return end_edit_session(); });
  start(catalogue(1, server.port(), "anna"));
  zuva_test::whenModalShown([](QWidget* w) {
    auto* d = qobject_cast<TOknoLogowania*>(w);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->Edit1->text(), "anna");
    d->Edit2->setText(platform::toQt("Tajne-hasło1"_cp));
    d->Button1->click();
  });
  window->LoginButton->click();
  EXPECT_EQ(window->AccessState(), kLoggedInTyped);
  EXPECT_TRUE(window->LogoutButton->isEnabled());
  EXPECT_TRUE(window->Wyloguj1->isEnabled());
  EXPECT_EQ(window->Session()->Profile(), "Katalogowanie");
  ASSERT_NE(CurrentEditClient(), nullptr);
  // The login fetched and compiled the editing forms of the catalogue's record kinds.
  EXPECT_TRUE(has_form("A"));
  EXPECT_TRUE(has_form("B"));

  window->Wyloguj1->trigger();
  EXPECT_EQ(window->AccessState(), kLoggedOut);
  EXPECT_EQ(CurrentEditClient(), nullptr);
  EXPECT_FALSE(has_form("A"));
  EXPECT_EQ(window->Session()->Profile(), "");
  EXPECT_EQ(countLines(server.trace(), "128 user="), 1);

  // A cancelled login stays logged out.
  zuva_test::whenModalShown([](QWidget* w) { static_cast<QDialog*>(w)->reject(); });
  window->Zaloguj1->trigger();
  EXPECT_EQ(window->AccessState(), kLoggedOut);
  SetEditSessionEnd({});
}

TEST_F(MainWindowTest, ClosingIsRefusedWhileTheEditorRefuses) {
  ASSERT_TRUE(server.started());
  start(catalogue(1, server.port(), "anna") + "[LISTA]\nwysokość=5\n", {"inne"});
  const std::string before = startup_test::readBytes(folder.file("inne.INI"));
  SetEditSessionEnd([] { return false; });
  EXPECT_FALSE(window->close());
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(startup_test::readBytes(folder.file("inne.INI")), before);  // nothing written
  SetEditSessionEnd({});
  EXPECT_TRUE(window->close());
  session::IniFile written(folder.file("inne.INI"));
  EXPECT_EQ(written.ReadInteger("LISTA", "wysokość"_cp, 0), 10);
}

}  // namespace
