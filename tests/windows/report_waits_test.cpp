// A catalogue server that stops answering while it makes a report, met through the main window in
// every scope a report runs in: the window thread keeps turning and the windows are painted, the
// wait window offers "Przerwij", breaking off says one thing once, and after choosing the
// catalogue again the same report runs.
#include "windows/main/main_window.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMenu>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "catalogue/catalogue.h"
#include "catalogue/queries.h"
#include "common/dialog_answer.h"
#include "common/message_capture.h"
#include "common/server_trace.h"
#include "common/silent_relay.h"
#include "common/startup_test_util.h"
#include "common/test_server.h"
#include "common/test_support.h"
#include "common/wait_watch.h"
#include "forms/lm_serwer.h"
#include "forms/param_dialog.h"
#include "platform/codepage.h"
#include "printer/card_window.h"
#include "printer/report_text_window.h"
#include "session/collection.h"
#include "session/wait_window.h"
#include "session/zuva_files.h"
#include "windows/application.h"
#include "windows/common/query_feedback.h"
#include "windows/tabs/tab_layer.h"
#include "windows/tabs/tab_sheet.h"

using namespace windows;
using platform::literals::operator""_cp;
using startup_test::Folder;
using zuva_test::TestServer;

namespace {

// The entry of the report menu reached by captions (UTF-8).
QAction* entry(QMenu* menu, const std::vector<std::string>& path) {
  QAction* found = nullptr;
  for (const std::string& caption : path) {
    if (!menu) return nullptr;
    found = nullptr;
    for (QAction* a : menu->actions())
      if (platform::fromQt(a->text()) == platform::utf8ToCp1250(caption)) found = a;
    if (!found) return nullptr;
    menu = found->menu<QMenu*>();
  }
  return found;
}

class ReportWaitsTest : public ::testing::Test, protected zuva_test::MessageCapture<> {
 protected:
  ReportWaitsTest() : MessageCapture(zuva_test::Texts::Utf8) {}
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
      QAction* a = entry(window->ZestawienieMenu, path);
      ASSERT_NE(a, nullptr) << path.front();
      a->trigger();
    };
  }
  // The first record of the current index tab collected, and a query's result set as the remote
  // collection: what the collection scopes run over.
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
  TestServer server;
  zuva_test::SilentRelay relay{server.port()};
  Application app;
  std::unique_ptr<TForm1> window;
  zuva_test::DialogAnswer answer;
  int reportsShown = 0;
};

// Each scope the user runs a report in, and what that scope's first request is made from.
struct Scope {
  const char* name;
  std::function<void()> prepare;  // before the server goes quiet
  std::function<void()> run;
};

TEST_F(ReportWaitsTest, EveryReportScopeWaitsPaintedAndCanBeBrokenOff) {
  zuva_test::Watchdog watchdog(120, "report scopes on a quiet server");
  // An index row's RAPORT link, as the tab's data source takes it from the browser.
  std::string key;
  const std::vector<Scope> scopes = {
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
  for (const Scope& scope : scopes) {
    SCOPED_TRACE(scope.name);
    if (scope.prepare) scope.prepare();
    ASSERT_TRUE(boxes.empty() && plain.empty());

    // The main window is asked to repaint all the time; it is painted while the report waits.
    zuva_test::PaintCount paints(window.get());
    QTimer repaint;
    QObject::connect(&repaint, &QTimer::timeout, window.get(), [this] { window->update(); });
    repaint.start(50);
    zuva_test::TickWatch ticks;
    zuva_test::BreakOff breakOff(400);
    QElapsedTimer took;
    took.start();
    const std::size_t requests = zuva_test::requestLines(server.trace(), "100").size();
    relay.Silence();
    scope.run();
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

    // The catalogue chosen again: the same report runs and its result is shown.
    relay.Resume();
    window->KatalogMenu->actions()[0]->trigger();
    ASSERT_NE(window->Session(), nullptr);
    ASSERT_FALSE(window->Session()->Client().Broken());
    boxes.clear();
    plain.clear();
    if (scope.prepare) scope.prepare();
    scope.run();
    EXPECT_GT(zuva_test::requestLines(server.trace(), "100").size(), requests);
    EXPECT_TRUE(boxes.empty()) << boxes.front();
    EXPECT_TRUE(plain.empty()) << plain.front();
    EXPECT_EQ(reportsShown, 1);
    EXPECT_FALSE(window->Session()->Client().Broken());
    reportsShown = 0;
  }
}

}  // namespace
