// The catalogue's connection lost: choosing its "&Katalog" entry again connects anew without a
// word of the old connection, whether its failure was said already (where it happened) or never
// found; the logout, the release of the query history and the closing request of the session
// being left say nothing, nor do they when the program is closed. A catalogue that takes no
// connection keeps the window painted while it is awaited, and the wait can be broken off.
#include <gtest/gtest.h>

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <memory>

#include "common/message_capture.h"
#include "common/raw_peer.h"
#include "common/startup_test_util.h"
#include "common/test_server.h"
#include "common/test_support.h"
#include "common/wait_watch.h"
#include "platform/codepage.h"
#include "windows/application.h"
#include "windows/editor/record_editor.h"
#include "windows/main/login_dialog.h"
#include "windows/main/main_window.h"

using namespace windows;
using platform::literals::operator""_cp;
using zuva_test::TestServer;

namespace {

class CatalogueReconnectTest : public ::testing::Test, protected zuva_test::MessageCapture<> {
 protected:
  CatalogueReconnectTest() : MessageCapture(zuva_test::Texts::Utf8) {}
  void TearDown() override {
    App()->OknoEdycji().end_edit_session();
    window.reset();
  }
  void start(int port) {
    folder.CopyBitmaps();
    startup_test::writeSettings(folder.file("ZUVA_TCP.INI"), "[KOLEKCJA]\nścieżka=.\\\n[KATALOG1]\nnazwa=Katalog\n"
                                                             "ip=127.0.0.1\nport=" + std::to_string(port) +
                                                                 "\nuser=anna\n");
    window = StartZuvaTcp(app, {}, folder.path);
  }
  void login() {
    zuva_test::whenModalShown([](QWidget* w) {
      auto* d = qobject_cast<TOknoLogowania*>(w);
      ASSERT_NE(d, nullptr);
      d->Edit2->setText(platform::toQt("Tajne-hasło1"_cp));
      d->Button1->click();
    });
    window->LoginButton->click();
  }

  startup_test::Folder folder;
  Application app;
  std::unique_ptr<TForm1> window;
};

TEST_F(CatalogueReconnectTest, TheSameEntryAgainSaysNoOldFailure) {
  struct Row {
    const char* name;
    bool loggedIn;
    bool noticed;  // an action found the connection gone and said so
    bool closing = false;  // the program is closed in place of choosing the entry
  };
  const std::vector<Row> rows = {
      {"logged out, failure said", false, true},
      {"logged in, failure said", true, true},
      {"logged out, never found", false, false},
      {"logged in, never found", true, false},
      {"logged in, never found, the program closed", true, false, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    auto server = std::make_unique<TestServer>();
    ASSERT_TRUE(server->started());
    const int port = server->port();
    start(port);
    if (row.loggedIn) login();
    ASSERT_EQ(window->AccessState(), row.loggedIn ? kLoggedInTyped : kLoggedOut);
    // A query of the catalogue: its result set waits in the history to be released.
    for (QAction* a : window->ElementarneMenu->actions())
      if (a->text() == QString::fromUtf8("Nowości")) a->trigger();
    ASSERT_FALSE(App()->CurrentCatalogue()->History().numbers.empty());

    server->stop();
    server = std::make_unique<TestServer>(std::vector<std::string>{"--port", std::to_string(port)});
    ASSERT_TRUE(server->started());
    boxes.clear();
    plain.clear();
    if (row.noticed) {
      window->Edit1->setText("a");
      window->Button2->click();
      std::vector<std::string> said = plain;
      said.insert(said.end(), boxes.begin(), boxes.end());
      ASSERT_EQ(said.size(), 1u) << ::testing::PrintToString(said);
      EXPECT_NE(said[0].find("zerwane po"), std::string::npos) << said[0];
      boxes.clear();
      plain.clear();
    }

    if (row.closing) {
      window->close();
      EXPECT_FALSE(window->isVisible());
      EXPECT_EQ(plain, std::vector<std::string>{});
      EXPECT_EQ(boxes, std::vector<std::string>{});
      TearDown();
      continue;
    }
    window->KatalogMenu->actions()[0]->trigger();
    EXPECT_EQ(plain, std::vector<std::string>{});
    EXPECT_EQ(boxes, std::vector<std::string>{});
    ASSERT_NE(window->Session(), nullptr);
    EXPECT_TRUE(window->Session()->Opened());
    EXPECT_FALSE(window->Session()->Client().Broken());
    EXPECT_EQ(window->AccessState(), kLoggedOut);
    // The new connection's failures are said again.
    server->stop();
    window->Edit1->setText("b");
    window->Button2->click();
    EXPECT_EQ(plain.size() + boxes.size(), 1u) << ::testing::PrintToString(plain) << ::testing::PrintToString(boxes);
    TearDown();
  }
}

// A catalogue host that takes no connection, at start-up and on its "&Katalog" entry: the window
// thread goes on painting behind the wait window, Przerwij gives the connection up, and that is
// said in one box; the program stays usable for the search-only access.
TEST_F(CatalogueReconnectTest, AConnectNobodyTakesIsShownAndBrokenOffWithOneBox) {
  zuva_test::FullListener full;
  for (const bool atStartUp : {true, false}) {
    SCOPED_TRACE(atStartUp ? "start-up" : "the Katalog entry");
    boxes.clear();
    plain.clear();
    auto breakOff = std::make_unique<zuva_test::BreakOff>(300);
    zuva_test::TickWatch ticks;
    if (atStartUp) start(full.port());
    else window->KatalogMenu->actions()[0]->trigger();
    EXPECT_TRUE(breakOff->shown);
    EXPECT_LT(ticks.maxGap(), session::kReplyWaitGraceMs + 300);
    std::vector<std::string> said = plain;
    said.insert(said.end(), boxes.begin(), boxes.end());
    EXPECT_EQ(said, std::vector<std::string>{platform::cp1250ToUtf8(platform::TextWaitBrokenOff())});
    EXPECT_FALSE(session::TOknoProgresji::instance().isVisible());
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->AccessState(), kSearchOnly);
  }
}

}  // namespace
