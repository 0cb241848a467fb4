// The destination's connection lost and its failure said where it happened: choosing the same
// destination again in "Katalog" → "Wynik" connects and logs in without saying the old failure
// again, with no record open and with one kept open across the reconnect; closing the program
// says nothing of it either. A destination that takes no connection keeps the window painted
// while it is awaited, and the wait can be broken off.
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <memory>

#include "catalogue/index_source.h"
#include "common/raw_peer.h"
#include "common/test_server.h"
#include "common/test_support.h"
#include "common/wait_watch.h"
#include "forms/lm_browser.h"
#include "windows/main/login_dialog.h"
#include "window_fixture.h"

using zuva_test::TestServer;

namespace {

class WyszukReconnectTest : public wyszuk_test::WyszukWindowFixture {
 protected:
  // Answers the next login dialog with anna's password; counts the dialogs shown.
  void logInOnce() {
    zuva_test::whenModalShown([this](QWidget* w) {
      auto* d = qobject_cast<windows::TOknoLogowania*>(w);
      ASSERT_NE(d, nullptr);
      ++logins;
      d->Edit2->setText(QString::fromStdString("Tajne-hasło1"));
      d->Button1->click();
      if (d->isVisible()) d->reject();
    });
  }
  void start(const TestServer& server) {
    logInOnce();
    startOver("[Z3950]\nlog=-\n[WYNIK1]\nnazwa=Katalog\nIP=127.0.0.1\nport=" + std::to_string(server.port()) +
              "\nuser=anna\n");
    ASSERT_FALSE(window->EditButtons->isHidden());
  }
  static void restart(std::unique_ptr<TestServer>& server) {
    const int port = server->port();
    server->stop();
    server = std::make_unique<TestServer>(std::vector<std::string>{"--kind", "ZUVA1", "--port", std::to_string(port)});
    ASSERT_TRUE(server->started());
  }
  int logins = 0;
};

TEST_F(WyszukReconnectTest, TheSameDestinationAgainSaysNoOldFailure) {
  struct Row {
    const char* name;
    bool recordOpen;
    bool noticed;          // an action found the connection gone and said so
    bool closing = false;  // the program is closed in place of choosing the destination
  };
  for (const Row row : {Row{"no record open", false, true}, Row{"a record open", true, true},
                        Row{"no record open, unnoticed", false, false}, Row{"a record open, unnoticed", true, false},
                        Row{"no record open, unnoticed, the program closed", false, false, true}}) {
    SCOPED_TRACE(row.name);
    auto server = std::make_unique<TestServer>(std::vector<std::string>{"--kind", "ZUVA1"});
    ASSERT_TRUE(server->started());
    start(*server);
    if (row.recordOpen) {
      window->destinationBrowser()->SelectKey(window->destinationSource()->first());
      window->OtworzButton->click();
      ASSERT_EQ(editor().count(), 1);
    }
    restart(server);

    if (row.noticed) {
      // "Szukaj" finds the connection gone and says so, once.
      boxes.clear();
      plain.clear();
      window->Edit4->setText("a");
      window->Button5->click();
      std::vector<std::string> said = plain;
      said.insert(said.end(), boxes.begin(), boxes.end());
      ASSERT_EQ(said.size(), 1u) << ::testing::PrintToString(said);
      EXPECT_NE(said[0].find("zerwane po"), std::string::npos) << said[0];
    }

    boxes.clear();
    plain.clear();
    if (row.closing) {
      window->close();
      EXPECT_FALSE(window->isVisible());
      EXPECT_EQ(plain, std::vector<std::string>{});
      EXPECT_EQ(boxes, std::vector<std::string>{});
      TearDown();
      continue;
    }
    // The same destination again: the login, and not a word of the old failure.
    logins = 0;
    logInOnce();
    window->WynikMenu->actions()[0]->trigger();
    EXPECT_EQ(logins, 1);
    EXPECT_EQ(plain, std::vector<std::string>{});
    EXPECT_EQ(boxes, std::vector<std::string>{});
    EXPECT_FALSE(window->EditButtons->isHidden());
    EXPECT_EQ(editor().count(), row.recordOpen ? 1 : 0);
    TearDown();
  }
}

// A destination host that takes no connection: the window goes on painting behind the wait
// window, Przerwij gives the connection up with one box, and no login or editing follows.
TEST_F(WyszukReconnectTest, ADestinationThatTakesNoConnectionIsBrokenOffWithOneBox) {
  zuva_test::FullListener full;
  {
    // Should the start-up connect to the destination, that wait is broken off too.
    zuva_test::BreakOff atStartUp(300);
    startOver("[Z3950]\nlog=-\n[WYNIK1]\nnazwa=Katalog\nIP=127.0.0.1\nport=" + std::to_string(full.port()) +
              "\nuser=anna\n");
  }
  boxes.clear();
  plain.clear();
  zuva_test::BreakOff breakOff(300);
  zuva_test::TickWatch ticks;
  window->WynikMenu->actions()[0]->trigger();
  EXPECT_TRUE(breakOff.shown);
  EXPECT_LT(ticks.maxGap(), session::kReplyWaitGraceMs + 300);
  std::vector<std::string> said = plain;
  said.insert(said.end(), boxes.begin(), boxes.end());
  EXPECT_EQ(said, std::vector<std::string>{platform::cp1250ToUtf8(platform::TextWaitBrokenOff())});
  EXPECT_TRUE(window->EditButtons->isHidden());
  EXPECT_FALSE(session::TOknoProgresji::instance().isVisible());
}

}  // namespace
