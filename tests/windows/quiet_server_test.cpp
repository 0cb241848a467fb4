// A catalogue server that stops answering, met through the main window: while it makes a report
// in each scope a report runs in, and while the window thread itself waits for it (browsing an
// index, a record's links, a picture, the filters). The window thread keeps turning and the
// windows are painted, the wait window offers "Przerwij", breaking off says one thing once, and
// after choosing the catalogue again the same action works.
#include "windows/main/main_window.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

#include "catalogue/catalogue.h"
#include "catalogue/queries.h"
#include "common/dialog_answer.h"
#include "common/menu_entry.h"
#include "common/message_capture.h"
#include "common/server_trace.h"
#include "common/silent_relay.h"
#include "common/startup_test_util.h"
#include "common/test_server.h"
#include "common/test_support.h"
#include "common/wait_watch.h"
#include "forms/lm_serwer.h"
#include "forms/param_dialog.h"
#include "platform/user_actions.h"
#include "platform/codepage.h"
#include "printer/card_window.h"
#include "printer/report_text_window.h"
#include "session/collection.h"
#include "session/wait_window.h"
#include "session/zuva_files.h"
#include "windows/application.h"
#include "windows/common/query_feedback.h"
#include "windows/links/links_window.h"
#include "windows/tabs/tab_layer.h"
#include "windows/tabs/tab_sheet.h"

using namespace windows;
using platform::literals::operator""_cp;
using startup_test::Folder;
using zuva_test::TestServer;

namespace {

// An action of the user on a server gone quiet.
struct QuietAction {
  const char* name;
  std::function<void()> prepare;  // before the server goes quiet, and again after reconnecting
  std::function<void()> run;
};

class QuietServerTest : public ::testing::Test, protected zuva_test::MessageCapture<> {
 protected:
  QuietServerTest() : MessageCapture(zuva_test::Texts::Utf8) {}
  void SetUp() override {
    ASSERT_TRUE(server.started());
    startup_test::writeSettings(folder.file("ZUVA_TCP.INI"),
                                "[KOLEKCJA]\nścieżka=.\\\n[KATALOG1]\nnazwa=Katalog\nip=127.0.0.1\nport=" +
                                    std::to_string(relay.port()) + "\nuser=anna\n");
    folder.CopyBitmaps();
    window = StartZuvaTcp(app, {}, folder.path);
    ASSERT_NE(window->Session(), nullptr);
    ASSERT_TRUE(window->Session()->Opened());
    // Every result window is counted and closed as it shows; the parameter dialogs are confirmed
    // as they come.
    answer.every<printer::TOknoZestawienia>([this](printer::TOknoZestawienia& t) {
      ++reportsShown;
      t.reject();
    });
    answer.every<printer::TKarta3>([this](printer::TKarta3& card) {
      ++reportsShown;
      card.reject();
    });
    answer.every<forms::TOknoParametrow>([](forms::TOknoParametrow& d) { d.executeButton()->click(); });
  }
  void TearDown() override { window.reset(); }

  // The report menu's entry, run over the highlighted record A1.
  std::function<void()> menu(std::vector<std::string> path) {
    return [this, path] {
      window->ComboBox1->setEditText("A1");
      QAction* a = zuva_test::menuEntry(window->ZestawienieMenu, path);
      ASSERT_NE(a, nullptr) << path.front();
      a->trigger();
    };
  }
  // The record A1 collected, and a query's result set as the remote collection: what the
  // collection scopes run over.
  void collect() {
    session::zuva_files& files = *window->Session();
    window->LocalCollection()->Add(files.RecordNumberToId(files.DisplayToRecordNumber("A1")));
    WindowQueryFeedback feedback;
    const std::int32_t set = run_query(feedback, *app.CurrentCatalogue(), "\"Autor\" POCZĄTEK \"lem\""_cp);
    ASSERT_NE(set, 0);
    files.SetRemoteCollection(set);
    boxes.clear();  // the query's count
    plain.clear();
  }

  Folder folder;
  TestServer server{{"--more-reports"}};  // with a table report for the links window
  zuva_test::SilentRelay relay{server.port()};
  Application app;
  std::unique_ptr<TForm1> window;
  zuva_test::DialogAnswer answer;
  int reportsShown = 0;

  // Runs each action on the quiet server, breaks its wait off, reconnects and runs it again;
  // shownAfterReconnect is how many result windows the second run shows, and a request of code
  // (when given) reaches the server then.
  void runQuiet(const std::vector<QuietAction>& actions, int shownAfterReconnect, const std::string& code = {});
};

TEST_F(QuietServerTest, EveryReportScopeWaitsPaintedAndCanBeBrokenOff) {
  zuva_test::Watchdog watchdog(120, "report scopes on a quiet server");
  // An index row's RAPORT link, as the tab's data source takes it from the browser.
  std::string key;
  const std::vector<QuietAction> scopes = {
      {"highlighted record (cards)", nullptr, menu({"Karty", "Karty katalogowe", "Wyróżniony rekord"})},
      {"highlighted record", nullptr, menu({"Zestawienia", "Lista tytułów", "Wyróżniony rekord"})},
      {"local collection", [this] { collect(); },
       menu({"Zestawienia", "Lista tytułów", "Dla kolekcji lokalnej"})},
      {"remote collection", [this] { collect(); },
       menu({"Zestawienia", "Lista tytułów", "Dla kolekcji zdalnej"})},
      {"parameters only", nullptr, menu({"Zestawienia", "Wydawnictwa z lat"})},
      {"index row link",
       [this, &key] { key = window->Tabs().CurrentSheet()->server()->first(); },
       [this, &key] {
         window->Tabs().CurrentSheet()->server()->action(key, "RAPORT Wydawnictwa z lat|od|1990|do|1990");
       }},
  };
  runQuiet(scopes, 1, "100");
}

void QuietServerTest::runQuiet(const std::vector<QuietAction>& actions, int shownAfterReconnect,
                               const std::string& code) {
  for (const QuietAction& scope : actions) {
    SCOPED_TRACE(scope.name);
    if (scope.prepare) scope.prepare();
    ASSERT_TRUE(boxes.empty() && plain.empty());

    // The main window is asked to repaint all the time; it is painted while the action waits.
    zuva_test::PaintCount paints(window.get());
    QTimer repaint;
    QObject::connect(&repaint, &QTimer::timeout, window.get(), [this] { window->update(); });
    repaint.start(50);
    zuva_test::TickWatch ticks;
    zuva_test::BreakOff breakOff(400);
    QElapsedTimer took;
    took.start();
    const std::size_t requests = code.empty() ? 0 : zuva_test::requestLines(server.trace(), code).size();
    relay.Silence();
    {
      // As a click or a key of the user's would: one action.
      platform::UserAction action;
      scope.run();
    }
    repaint.stop();

    EXPECT_TRUE(breakOff.shown);
    EXPECT_LT(breakOff.sinceClick(), 2000);
    EXPECT_LT(took.elapsed(), 10000);
    EXPECT_LT(ticks.maxGap(), 1000);
    EXPECT_GE(paints.count, 5);
    EXPECT_FALSE(session::TOknoProgresji::instance().isVisible());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    // One thing said, once: the wait was broken off. Nothing was shown.
    std::vector<std::string> said = boxes;
    said.insert(said.end(), plain.begin(), plain.end());
    EXPECT_EQ(said, std::vector<std::string>{"Oczekiwanie przerwane przez użytkownika"});
    EXPECT_EQ(reportsShown, 0);
    EXPECT_TRUE(window->Session()->Client().Broken());
    boxes.clear();
    plain.clear();

    // The catalogue chosen again: the same action runs, a report's result is shown.
    relay.Resume();
    window->KatalogMenu->actions()[0]->trigger();
    ASSERT_NE(window->Session(), nullptr);
    ASSERT_FALSE(window->Session()->Client().Broken());
    if (scope.prepare) scope.prepare();
    scope.run();
    if (!code.empty()) {
      EXPECT_GT(zuva_test::requestLines(server.trace(), code).size(), requests);
    }
    EXPECT_TRUE(boxes.empty()) << boxes.front();
    EXPECT_TRUE(plain.empty()) << plain.front();
    EXPECT_EQ(reportsShown, shownAfterReconnect);
    EXPECT_FALSE(window->Session()->Client().Broken());
    reportsShown = 0;
  }
}

// The requests the window thread makes itself: each is shown once it lasts and can be left the
// same way.
TEST_F(QuietServerTest, EveryRequestOfTheWindowThreadWaitsPaintedAndCanBeBrokenOff) {
  zuva_test::Watchdog watchdog(120, "window-thread requests on a quiet server");
  answer.rejectOthers<QDialog>();  // the windows the actions open when the server answers
  std::string key;
  const auto firstRow = [this, &key] { key = window->Tabs().CurrentSheet()->server()->first(); };
  const std::vector<QuietAction> actions = {
      {"Szukaj", nullptr,
       [this] {
         window->Edit1->setText("mick");
         window->Button2->click();
       }},
      {"Idź do", nullptr,
       [this] {
         window->ComboBox1->setEditText("A7");
         window->Button1->click();
       }},
      {"Page Down", nullptr, [this] { QTest::keyClick(window->PageControl1, Qt::Key_PageDown); }},
      {"Powiąż", nullptr,
       [this] {
         window->ComboBox1->setEditText("A1");
         window->PowiazButton->click();
       }},
      {"Ustaw filtr", nullptr, [this] { window->Filtr1->trigger(); }},
      {"Podstawowe", nullptr, [this] { window->Uproszczone1->trigger(); }},
      {"? beside Szukaj", nullptr,
       [this] {
         window->Edit1->setText("mick");
         window->SpeedButton1->click();
       }},
      {"JPG link", firstRow,
       [this, &key] { window->Tabs().CurrentSheet()->server()->action(key, "JPG okladka1"); }},
      // The links window's report link, over the record whose links it shows.
      {"links window report",
       [this] {
         window->ComboBox1->setEditText("A1");
         window->PowiazButton->click();
       },
       [this] { app.OknoPowiazan().Logic().link_action("RAPORT Tabela wydawnictw z lat|od|1990|do|1990"); }},
  };
  runQuiet(actions, 0);
}

// Garbage that reaches the catalogue's connection once a reply has been read whole: the next
// action's request says the connection broke, once, and is never read as a record or an entry
// missing.
TEST_F(QuietServerTest, BytesBehindAWholeReplyBreakTheNextActionNeverReadAsNoEntry) {
  zuva_test::Watchdog watchdog(120, "late garbage on the catalogue's connection");
  answer.rejectOthers<QDialog>();
  const std::vector<QuietAction> actions = {
      {"Szukaj",
       [this] {
         window->Edit1->setText("mick");
         window->Button2->click();
       },
       [this] {
         window->Edit1->setText("lem");
         window->Button2->click();
       }},
      {"Idź do",
       [this] {
         window->ComboBox1->setEditText("A1");
         window->Button1->click();
       },
       [this] {
         window->ComboBox1->setEditText("A7");
         window->Button1->click();
       }},
  };
  for (const QuietAction& a : actions) {
    SCOPED_TRACE(a.name);
    window->KatalogMenu->actions()[0]->trigger();
    ASSERT_NE(window->Session(), nullptr);
    ASSERT_FALSE(window->Session()->Client().Broken());
    {
      platform::UserAction action;
      a.prepare();  // a whole reply, read
    }
    ASSERT_TRUE(boxes.empty()) << boxes.front();
    ASSERT_TRUE(plain.empty()) << plain.front();
    relay.LateGarbage();
    {
      platform::UserAction action;
      a.run();
    }
    std::vector<std::string> said = boxes;
    said.insert(said.end(), plain.begin(), plain.end());
    EXPECT_EQ(said, std::vector<std::string>{"Zła postać odpowiedzi (nadmiarowe dane)"});
    EXPECT_TRUE(window->Session()->Client().Broken());
    boxes.clear();
    plain.clear();
  }
}

}  // namespace
