// The login dialog against the test catalogue server: its keys, an accepted login, refusals that
// keep it open, a login without the editing right (no logout is sent), and a dialog that opens its
// own session.
#include "windows/main/login_dialog.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

#include "common/raw_peer.h"
#include "common/server_waits.h"
#include "common/test_server.h"
#include "common/test_support.h"
#include "common/wait_watch.h"
#include "platform/codepage.h"
#include "platform/message_dialog.h"
#include "session/zuva_files.h"
#include "windows/application.h"

using namespace windows;
using platform::literals::operator""_cp;
using zuva_test::TestServer;

namespace {

session::ConnectionWaits testWaits() { return zuva_test::serverWaits(2000, 10); }

void pressEnter(QWidget* w) {
  QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QApplication::sendEvent(w, &press);
}

using zuva_test::countLines;

class LoginDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server.started());
    auto opened = std::make_unique<session::zuva_files>(
        "127.0.0.1", server.port(), [this](const std::string& t) { errors.push_back(t); }, true,
        testWaits());
    ASSERT_TRUE(opened->Opened());
    app.AdoptCatalogue(std::make_unique<Catalogue>(std::move(opened)));
    catalogue = app.CurrentCatalogue();
    files = catalogue->Files();
  }
  void TearDown() override {
    // A catalogue still open closes while its messages are still recorded.
    app.CloseCatalogue();
  }
  // Runs the dialog; while it shows, types the name and the password and presses Enter in both
  // edits. then runs while the dialog is still there after that.
  bool login(TOknoLogowania& dialog, Catalogue* on, const std::string& user,
             const std::string& password, std::function<void(TOknoLogowania&)> then = {}) {
    zuva_test::whenModalShown([&](QWidget*) {
      EXPECT_EQ(dialog.Edit1->text(), platform::toQt(dialog.presetName));
      EXPECT_EQ(dialog.Edit2->text(), "");
      dialog.Edit1->setText(platform::toQt(user));
      pressEnter(dialog.Edit1);
      moved = dialog.focusWidget() == dialog.Edit2;
      dialog.Edit2->setText(platform::toQt(password));
      pressEnter(dialog.Edit2);
      if (dialog.isVisible()) {
        if (then) then(dialog);
        dialog.reject();
      }
    });
    return dialog.PokazLogowanie(on);
  }
  std::vector<std::string> messages;  // the plain messages
  platform::ScopedPlainMessageSink sink{[this](const std::string& t) { messages.push_back(t); }};
  TestServer server;
  Application app;
  Catalogue* catalogue = nullptr;     // the application's current catalogue
  session::zuva_files* files = nullptr;  // its session
  std::vector<std::string> errors;
  bool moved = false;
};

TEST_F(LoginDialogTest, AcceptedLoginKeepsAnEditingClientAndReloadsDescriptors) {
  TOknoLogowania dialog;
  dialog.presetName = "anna";
  ASSERT_TRUE(login(dialog, catalogue, "anna", "Tajne-hasło1"_cp));
  EXPECT_TRUE(moved);  // Enter in the name moves to the password
  EXPECT_TRUE(messages.empty());
  ASSERT_NE(catalogue->EditClient(), nullptr);
  EXPECT_EQ(&catalogue->EditClient()->Client(), &files->Client());
  EXPECT_TRUE(files->Client().LoggedIn());
  EXPECT_EQ(files->Client().Profile(), "Katalogowanie");
  EXPECT_EQ(dialog.Edit2->text(), "");  // the password is not kept
  EXPECT_EQ(dialog.OwnSession(), nullptr);
}

TEST_F(LoginDialogTest, RefusalsAreShownAndTheDialogStaysOpen) {
  struct Row {
    std::string user, password, message;
  };
  const std::vector<Row> rows = {
      {"anna", "zle", "Błędne hasło"_cp},
      {"nikt", "x", "Błędna nazwa użytkownika"_cp},
  };
  for (const Row& row : rows) {
    messages.clear();
    TOknoLogowania dialog;
    bool stayed = false;
    EXPECT_FALSE(login(dialog, catalogue, row.user, row.password,
                       [&](TOknoLogowania& d) { stayed = d.isVisible(); }));
    EXPECT_TRUE(stayed) << row.user;
    EXPECT_EQ(messages, std::vector<std::string>{row.message});
    EXPECT_EQ(catalogue->EditClient(), nullptr);
    EXPECT_FALSE(files->Client().LoggedIn());
  }
}

TEST_F(LoginDialogTest, WithoutTheEditingRightNoLogoutIsSent) {
  TOknoLogowania dialog;
  EXPECT_FALSE(login(dialog, catalogue, "jan", "Zażółć gęślą jaźń"_cp));
  EXPECT_EQ(messages, std::vector<std::string>{"Brak uprawnień"_cp});
  EXPECT_EQ(catalogue->EditClient(), nullptr);
  EXPECT_FALSE(files->Client().LoggedIn());
  EXPECT_FALSE(files->Client().Broken());
  const std::string trace = server.trace();
  EXPECT_EQ(countLines(trace, "128 user=jan"), 1);
  EXPECT_EQ(countLines(trace, "128 user="), 0);  // the logout request
}

TEST_F(LoginDialogTest, WithoutAClientTheDialogOpensItsOwnSession) {
  TOknoLogowania dialog(&app.State());
  dialog.host = "127.0.0.1";
  dialog.port = std::to_string(server.port());
  app.CloseCatalogue();
  ASSERT_TRUE(login(dialog, nullptr, "ewa", "ewa-haslo"));
  // The session it opened is handed to the application object as its current catalogue.
  EXPECT_EQ(dialog.OwnSession(), nullptr);
  ASSERT_NE(app.Session(), nullptr);
  EXPECT_EQ(windows::CurrentFiles(), app.Session());
  EXPECT_TRUE(app.Session()->Client().LoggedIn());
  ASSERT_NE(app.CurrentCatalogue()->EditClient(), nullptr);
  EXPECT_EQ(&app.CurrentCatalogue()->EditClient()->Client(), &app.Session()->Client());

  // A server that is not there: its error text, and the dialog stays open.
  TOknoLogowania nowhere(&app.State());
  server.stop();
  nowhere.host = "127.0.0.1";
  nowhere.port = std::to_string(server.port());
  messages.clear();
  EXPECT_FALSE(login(nowhere, nullptr, "ewa", "ewa-haslo"));
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(nowhere.OwnSession(), nullptr);
}

// A catalogue that takes no connection: the dialog's connect waits behind the wait window, the
// window thread painted, and Przerwij gives the connection up with one box; the dialog stays.
TEST_F(LoginDialogTest, AConnectNobodyTakesCanBeBrokenOffWithOneBox) {
  zuva_test::FullListener full;
  TOknoLogowania dialog(&app.State());
  dialog.host = "127.0.0.1";
  dialog.port = std::to_string(full.port());
  app.CloseCatalogue();
  messages.clear();
  zuva_test::BreakOff breakOff(300);
  zuva_test::TickWatch ticks;
  bool stayed = false;
  EXPECT_FALSE(login(dialog, nullptr, "ewa", "ewa-haslo", [&](TOknoLogowania& d) { stayed = d.isVisible(); }));
  EXPECT_TRUE(breakOff.shown);
  EXPECT_LT(ticks.maxGap(), session::kReplyWaitGraceMs + 300);
  EXPECT_TRUE(stayed);
  EXPECT_EQ(messages, std::vector<std::string>{platform::TextWaitBrokenOff()});
  EXPECT_EQ(dialog.OwnSession(), nullptr);
  EXPECT_EQ(app.Session(), nullptr);
}

}  // namespace
