// Taking a hit over through wyszuk_tcp's main window: Pobierz as a new record of the kind's form,
// Konwertuj through a converter library into a letter-typed destination (each record under its
// kind) and into a classic one (a chain whose saved records hand their identifiers on), and when
// the two buttons are on at all.
#include "wyszuk/main_window.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QMenu>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <algorithm>
#include <functional>
#include <map>

#include "common/startup_test_util.h"
#include "common/test_server.h"
#include "common/test_support.h"
#include "common/server_waits.h"
#include "common/yaz_ztest.h"
#include "forms/lm_browser.h"
#include "forms/param_dialog.h"
#include "platform/codepage.h"
#include "platform/message_dialog.h"
#include "retrieval/z3950_client.h"
#include "retrieval/z3950_query.h"
#include "session/message_boxes.h"
#include "session/tcp_edytor.h"
#include "windows/application.h"
#include "windows/main/login_dialog.h"
#include "windows/editor/record_editor.h"
#include "catalogue/index_source.h"
#include "window_fixture.h"

using namespace wyszuk;
using zuva_test::TestServer;
using edit_sheet_ptr = windows::edit_sheet*;

namespace {

const std::string kConverters = ZUVA_TEST_CONVERTERS;

int linesStarting(const std::string& text, const std::string& start) {
  int n = 0;
  for (std::size_t at = 0; at < text.size();) {
    if (text.compare(at, start.size(), start) == 0) ++n;
    const std::size_t nl = text.find('\n', at);
    if (nl == std::string::npos) break;
    at = nl + 1;
  }
  return n;
}

class WyszukTransferTest : public wyszuk_test::WyszukWindowFixture {
 protected:
  void SetUp() override {
    if (!zuva_test::YazZtest::available()) GTEST_SKIP() << "yaz-ztest is not installed";
    target = std::make_unique<zuva_test::YazZtest>();
    ASSERT_TRUE(target->started());
  }
  // Starts the program on the destination server, logged in, with the source's default kind
  // letter and these converter sections (UTF-8).
  void start(const TestServer& server, const std::string& defaultKind, const std::string& sections) {
    zuva_test::whenModalShown([](QWidget* w) {
      auto* d = qobject_cast<windows::TOknoLogowania*>(w);
      ASSERT_NE(d, nullptr);
      d->Edit2->setText(QString::fromStdString("Tajne-hasło1"));
      d->Button1->click();
      if (d->isVisible()) d->reject();
    });
    startOver(
        "[Z3950]\nlog=-\n"
        "[ŹRÓDŁO1]\nnazwa=Ztest\nip=127.0.0.1\nport=" + std::to_string(target->port()) +
            "\nbaza=Default\nv=0\ndefault=" + defaultKind + "\n[WYNIK1]\nnazwa=Katalog\nIP=127.0.0.1\nport=" +
            std::to_string(server.port()) + "\nuser=anna\n" + sections);
    ASSERT_FALSE(window->EditButtons->isHidden());
  }
  // Five hits, the first one selected.
  void search() {
    retrieval::Z3950Client& client = window->client();
    ASSERT_TRUE(client.Connect("127.0.0.1", target->port(), "", ""));
    ASSERT_EQ(client.Search("Default", retrieval::EncodeTerm("5", retrieval::PrefixAttributes('!').value()), 7, 7), "");
    window->PokazWyniki();
    ASSERT_NE(window->resultsBrowser(), nullptr);
    window->resultsBrowser()->SelectKey("1");
    ASSERT_EQ(window->resultsBrowser()->SelectedKey, "1");
  }
  std::string planConverter(const std::string& kinds) {
    return "[KONWERTER1]\ndll=" + kConverters + "/kdz_test_plan.so\nz=U\ndo=" + kinds +
           "\nplan=" + folder.file("plan.txt") + "\n";
  }
  void plan(const std::string& utf8) { zuva_test::writeBytes(folder.file("plan.txt"), platform::utf8ToCp1250(utf8)); }
  std::vector<std::string> tabs() {
    std::vector<std::string> out;
    for (int i = 0; i < editor().count(); ++i)
      out.push_back(editor().sheet(i)->openingKey() + "/" + editor().sheet(i)->formName() + "=" +
                    editor().sheet(i)->record().GetValue("DOK_IDO"));
    return out;
  }
  std::string save(const std::string& caption) {
    for (int i = 0; i < editor().count(); ++i)
      if (editor().sheet(i)->openingKey() == caption) {
        editor().pages()->setCurrentIndex(i);
        editor().save_record();
        return editor().recentlySaved().empty() ? "" : editor().recentlySaved().back();
      }
    return "<no tab " + caption + ">";
  }

  // Answers the next login dialog with anna's password.
  static void logInOnce() {
    zuva_test::whenModalShown([](QWidget* w) {
      auto* d = qobject_cast<windows::TOknoLogowania*>(w);
      ASSERT_NE(d, nullptr);
      d->Edit2->setText(QString::fromStdString("Tajne-hasło1"));
      d->Button1->click();
      if (d->isVisible()) d->reject();
    });
  }
  // The first destination chosen again and logged into; nothing is said meanwhile.
  void chooseAgainAndLogIn() {
    boxes.clear();
    plain.clear();
    logInOnce();
    window->WynikMenu->actions()[0]->trigger();
    EXPECT_EQ(boxes, std::vector<std::string>{});
    EXPECT_EQ(plain, std::vector<std::string>{});
  }
  // "Uproszczone" through the menu with the text answered, as the user searches.
  void simpleQuery(const std::string& text) {
    bool shown = false;
    zuva_test::whenModalShown([&](QWidget* w) {
      shown = true;
      auto* a1 = w->findChild<QLineEdit*>("A.1");
      ASSERT_NE(a1, nullptr);
      a1->setText(QString::fromStdString(text));
      forms::TOknoParametrow::instance().executeButton()->click();
    });
    window->ZapytanieMenu->findChild<QAction*>("Uproszczone1")->trigger();
    EXPECT_TRUE(shown) << text;
  }
  // A record as the destination stores it, seen through a connection of its own.
  static std::string storedField(const TestServer& server, const std::string& id, const std::string& field) {
    session::TZuvaClient other("127.0.0.1", server.port(), {}, zuva_test::serverWaits(2000, 10));
    session::TEdycja edycja(other);
    std::string result;
    edycja.login_with_right("ewa", "ewa-haslo", result);
    const std::unique_ptr<session::my_record> r = edycja.edit_request_open(id);
    if (!r) return "<no record " + id + ">";
    edycja.edit_request_close(id, platform::showPlainMessage);
    return QString::fromStdString(r->GetValue(field)).trimmed().toStdString();
  }
  static std::string trimmed(const std::string& id) { return QString::fromStdString(id).trimmed().toStdString(); }
  // The chain of a series and its first volume, as the test converter makes it.
  void planSeriesAndBook() {
    plan("#A\nDOK_IDT=SERIA:Dzieła\nAUTOR=Nowak, Jan\nTYTUL=Dzieła\nROK=1999\n"
         "#A\nDOK_IDT=0001\nAUTOR=Nowak, Jan\nTYTUL=Tom pierwszy\nROK=1999\n");
  }
  const std::string seriesTab = platform::utf8ToCp1250("#SERIA:Dzieła");
  // The classic destination stopped and started again on its port, as after a server restart.
  static void restartClassic(std::unique_ptr<TestServer>& server) {
    const int port = server->port();
    server->stop();
    server = std::make_unique<TestServer>(std::vector<std::string>{"--kind", "ZUVA1", "--port", std::to_string(port)});
    ASSERT_TRUE(server->started());
    ASSERT_EQ(server->port(), port);
  }
  // Opens the destination's n-th entry with "Otwórz", as the user does; its identifier.
  std::string openEntry(int n) {
    windows::zuva_serwer* source = window->destinationSource();
    std::string key = source->first();
    for (int i = 0; i < n; ++i) key = source->next(key);
    window->destinationBrowser()->SelectKey(key);
    window->OtworzButton->click();
    return window->History2->currentText().toStdString();
  }
  edit_sheet_ptr sheetOf(const std::string& openingKey) {
    for (int i = 0; i < editor().count(); ++i)
      if (editor().sheet(i)->openingKey() == openingKey) return editor().sheet(i);
    return nullptr;
  }

  std::unique_ptr<zuva_test::YazZtest> target;
};

TEST_F(WyszukTransferTest, PobierzOpensTheHitUnderItsKindLetter) {
  TestServer server({"--marc-form"});
  ASSERT_TRUE(server.started());
  start(server, "U",
        "[ŹRÓDŁO2]\nnazwa=Ztest A\nip=127.0.0.1\nport=" + std::to_string(target->port()) +
            "\nbaza=Default\nv=0\ndefault=A\n" + planConverter("AB"));
  EXPECT_TRUE(window->PobierzButton->isEnabled());
  EXPECT_TRUE(window->KonwertujButton->isEnabled());
  // Without hits both buttons do nothing.
  window->PobierzButton->click();
  window->KonwertujButton->click();
  EXPECT_EQ(editor().count(), 0);

  search();
  window->PobierzButton->click();
  ASSERT_EQ(editor().count(), 1);
  EXPECT_EQ(editor().sheet(0)->formName(), "U");
  EXPECT_FALSE(editor().sheet(0)->record().GetValue("245Z.1.1.1.1").empty());

  // The source's default letter chooses the form: the same target as a source with letter "A".
  window->ZrodloMenu->actions()[1]->trigger();
  search();
  window->PobierzButton->click();
  ASSERT_EQ(editor().count(), 2);
  EXPECT_EQ(editor().sheet(1)->formName(), "A");

  // Konwertuj on a letter-typed destination: each record under its kind, no parent.
  plan("#A\nAUTOR=Nowak, Jan\nTYTUL=Pierwsza\nROK=2020\n#B\nTYTUL=Druga\nROK=2020\n");
  window->KonwertujButton->click();
  EXPECT_EQ(tabs(), (std::vector<std::string>{"/U=", "/A=", "#A/A=", "#B/B="}));
  EXPECT_EQ(plain, std::vector<std::string>{});
}

TEST_F(WyszukTransferTest, TheButtonsStayOffWithoutAFormUAConverterOrALetterTypedDestination) {
  struct Row {
    std::vector<std::string> serverArgs;
    std::string converterKinds;  // empty: no converter section
    bool pobierz, konwertuj;
  };
  const std::vector<Row> rows = {
      {{}, "AB", false, true},                            // no form "U"
      {{"--marc-form"}, "C", true, false},                // no converter writes A or B
      {{"--kind", "ZUVA1", "--marc-form"}, "", false, true},  // classic: converters writing nothing
      {{"--kind", "ZUVA1"}, "A", false, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(::testing::PrintToString(r.serverArgs) + r.converterKinds);
    TestServer server(r.serverArgs);
    ASSERT_TRUE(server.started());
    start(server, "U", planConverter(r.converterKinds));
    EXPECT_EQ(window->PobierzButton->isEnabled(), r.pobierz);
    EXPECT_EQ(window->KonwertujButton->isEnabled(), r.konwertuj);
    window.reset();
  }
}

TEST_F(WyszukTransferTest, KonwertujIntoAClassicDestinationOpensTheChainAndLinksOnSaving) {
  TestServer server({"--kind", "ZUVA1"});
  ASSERT_TRUE(server.started());
  start(server, "U", planConverter(""));
  search();
  plan("!Uwaga z konwertera\n#A\nDOK_IDT=SERIA:Dzieła\nAUTOR=Nowak, Jan\nTYTUL=Dzieła\nROK=1999\n"
       "#A\nDOK_IDT=  0001 \nAUTOR=Nowak, Jan\nTYTUL=Tom pierwszy\nROK=1999\n");
  window->KonwertujButton->click();
  EXPECT_EQ(tabs(), (std::vector<std::string>{platform::utf8ToCp1250("#SERIA:Dzieła") + "/=", "#0001/="}));
  EXPECT_EQ(window->transferChain().list(),
            (std::vector<std::string>{"  0001 ", platform::utf8ToCp1250("SERIA:Dzieła")}));
  // The converter's messages come in the plain message dialog.
  EXPECT_EQ(plain, std::vector<std::string>{"Uwaga z konwertera"});
  plain.clear();

  const std::string series = save(platform::utf8ToCp1250("#SERIA:Dzieła"));
  ASSERT_FALSE(series.empty());
  EXPECT_EQ(tabs(), (std::vector<std::string>{"#0001/=" + series}));
  // The destination browser went to the saved record.
  EXPECT_EQ(window->History2->currentText().trimmed().toStdString(), QString::fromStdString(series).trimmed().toStdString());
  ASSERT_EQ(boxes.size(), 1u);  // "Rekord został zapisany."
  boxes.clear();

  // The next conversion starts a new list: the open tab is no longer part of a chain.
  plan("#A\nDOK_IDT=X\nAUTOR=Nowak, Jan\nTYTUL=Inna\nROK=1999\n");
  window->KonwertujButton->click();
  EXPECT_EQ(window->transferChain().list(), std::vector<std::string>{"X"});
  EXPECT_EQ(plain, std::vector<std::string>{});
  EXPECT_EQ(boxes, std::vector<std::string>{});

}

TEST_F(WyszukTransferTest, TwoBooksOfOneSeriesConvertedBeforeSavingAreStoredWithItInEveryOrder) {
  TestServer server({"--kind", "ZUVA1"});
  ASSERT_TRUE(server.started());
  start(server, "U", planConverter(""));
  search();
  std::vector<std::string> order = {"series", "book1", "book2"};
  std::sort(order.begin(), order.end());
  int row = 0;
  do {
    SCOPED_TRACE(::testing::PrintToString(order));
    // Titles of their own in each row, so the catalogue's duplicate rule meets nothing earlier.
    const std::string n = std::to_string(++row);
    const std::string seriesIdt = "SERIA:Poezje " + n;
    plan("#A\nDOK_IDT=" + seriesIdt + "\nAUTOR=Nowak, Jan\nTYTUL=Poezje " + n + "\nROK=1999\n"
         "#A\nDOK_IDT=pl" + n + "a\nAUTOR=Nowak, Jan\nTYTUL=Pan Tadeusz " + n + "\nROK=1999\n");
    window->KonwertujButton->click();
    plan("#A\nDOK_IDT=" + seriesIdt + "\nAUTOR=Nowak, Jan\nTYTUL=Poezje " + n + "\nROK=1999\n"
         "#A\nDOK_IDT=pl" + n + "b\nAUTOR=Nowak, Jan\nTYTUL=Kordian " + n + "\nROK=1999\n");
    window->KonwertujButton->click();
    const std::map<std::string, std::string> tabOf = {
        {"series", "#" + seriesIdt}, {"book1", "#pl" + n + "a"}, {"book2", "#pl" + n + "b"}};
    // The series of the second book is the tab the first chain opened: it is not opened twice.
    ASSERT_EQ(tabs(), (std::vector<std::string>{tabOf.at("series") + "/=", tabOf.at("book1") + "/=",
                                                tabOf.at("book2") + "/="}));
    const int newBefore = zuva_test::countLines(server.trace(), "200 U ");
    std::map<std::string, std::string> id;
    boxes.clear();
    for (const std::string& which : order) id[which] = trimmed(save(tabOf.at(which)));
    EXPECT_EQ(tabs(), std::vector<std::string>{});
    // Three records stored (the series once), each book with the series as its parent.
    EXPECT_EQ(zuva_test::countLines(server.trace(), "200 U ") - newBefore, 3);
    for (const char* book : {"book1", "book2"}) {
      ASSERT_FALSE(id[book].empty()) << book;
      EXPECT_EQ(storedField(server, id[book], "DOK_IDO"), id["series"]) << book;
    }
    // A book saved before the series was said to wait for it; nothing else was said but the saves.
    const std::size_t early = std::find(order.begin(), order.end(), "series") - order.begin();
    const std::string wait = "Rekord nadrzędny \"#" + seriesIdt +
                             "\" nie jest jeszcze zapisany: powiązanie z nim zostanie dodane po jego zapisaniu";
    EXPECT_EQ(std::count(boxes.begin(), boxes.end(), wait), long(early)) << ::testing::PrintToString(boxes);
    EXPECT_EQ(boxes.size(), 3 + early) << ::testing::PrintToString(boxes);
    EXPECT_EQ(plain, std::vector<std::string>{});
  } while (std::next_permutation(order.begin(), order.end()));
}

TEST_F(WyszukTransferTest, KonwertujWithNothingSelectedLeavesTheChainLinked) {
  TestServer server({"--kind", "ZUVA1"});
  ASSERT_TRUE(server.started());
  start(server, "U", planConverter(""));
  // After a search the first hit is the current one.
  simpleQuery("!5");
  ASSERT_NE(window->resultsBrowser(), nullptr);
  EXPECT_EQ(window->Edit3->text(), "5");
  EXPECT_EQ(window->resultsBrowser()->SelectedKey, "1");
  planSeriesAndBook();
  window->KonwertujButton->click();
  ASSERT_EQ(tabs(), (std::vector<std::string>{seriesTab + "/=", "#0001/="}));
  const std::vector<std::string> chain = window->transferChain().list();

  // A new search without hits: Konwertuj has nothing to act on and changes nothing.
  simpleQuery("!0");
  EXPECT_EQ(window->Edit3->text(), "0");
  plan("#A\nDOK_IDT=X\nAUTOR=Nowak, Jan\nTYTUL=Inna\nROK=1999\n");
  window->KonwertujButton->click();
  EXPECT_EQ(tabs(), (std::vector<std::string>{seriesTab + "/=", "#0001/="}));
  EXPECT_EQ(window->transferChain().list(), chain);
  EXPECT_EQ(plain, std::vector<std::string>{});
  EXPECT_EQ(boxes, std::vector<std::string>{});

  // Saving the series hands its identifier to the book, which the catalogue stores with it.
  const std::string series = save(seriesTab);
  ASSERT_FALSE(series.empty());
  EXPECT_EQ(tabs(), (std::vector<std::string>{"#0001/=" + series}));
  const std::string book = save("#0001");
  ASSERT_FALSE(book.empty());
  EXPECT_EQ(linesStarting(server.trace(), "200 U "), 2);
  EXPECT_EQ(storedField(server, book, "DOK_IDO"), trimmed(series));
}

TEST_F(WyszukTransferTest, TheSameDestinationAgainAfterItsRestartKeepsTheChain) {
  auto server = std::make_unique<TestServer>(std::vector<std::string>{"--kind", "ZUVA1"});
  ASSERT_TRUE(server->started());
  const int port = server->port();
  auto restart = [&] { restartClassic(server); };
  start(*server, "U",
        planConverter("") + "[WYNIK2]\nnazwa=Inny\nIP=127.0.0.1\nport=" + std::to_string(port) + "\nuser=anna\n");
  simpleQuery("!5");
  planSeriesAndBook();
  window->KonwertujButton->click();
  const std::vector<std::string> open = {seriesTab + "/=", "#0001/="};
  ASSERT_EQ(tabs(), open);
  const std::vector<std::string> chain = window->transferChain().list();
  const std::string title = window->windowTitle().toStdString();
  // A record picked in the destination: its identifier is in the history.
  window->destinationBrowser()->SelectKey(window->destinationSource()->first());
  const QString picked = window->History2->currentText();
  ASSERT_FALSE(picked.isEmpty());

  // While the connection holds, and for another destination always, the tabs must be closed first.
  for (int item : {0, 1}) {
    boxes.clear();
    window->WynikMenu->actions()[item]->trigger();
    EXPECT_EQ(boxes, std::vector<std::string>{"Najpierw należy zamknąć otwarte rekordy!"}) << item;
    EXPECT_EQ(tabs(), open);
    EXPECT_EQ(window->windowTitle().toStdString(), title);
  }

  // Restarted unnoticed: choosing the destination again finds the connection gone and logs in.
  restart();
  boxes.clear();
  plain.clear();
  logInOnce();
  window->WynikMenu->actions()[0]->trigger();
  EXPECT_EQ(boxes, std::vector<std::string>{});
  // The lost connection is said once, by the session, before the login.
  EXPECT_LE(plain.size(), 1u) << ::testing::PrintToString(plain);
  EXPECT_EQ(tabs(), open);
  EXPECT_EQ(window->transferChain().list(), chain);
  // The same catalogue: its identifiers stay offered.
  EXPECT_EQ(window->History2->currentText(), picked);
  EXPECT_FALSE(window->EditButtons->isHidden());
  EXPECT_TRUE(window->KonwertujButton->isEnabled());
  EXPECT_EQ(zuva_test::countLines(server->trace(), "128 user=anna"), 1);

  // Restarted again, noticed by a save that fails: the tab stays, and after the login it saves.
  restart();
  boxes.clear();
  plain.clear();
  EXPECT_EQ(save(seriesTab), "");
  EXPECT_EQ(tabs(), open);
  ASSERT_FALSE(boxes.empty() && plain.empty()) << "the failed save is said";
  EXPECT_EQ(boxes.size() + plain.size(), 1u) << ::testing::PrintToString(boxes) << ::testing::PrintToString(plain);
  // The failure was said where it happened: choosing the destination again says it no more.
  chooseAgainAndLogIn();
  ASSERT_EQ(tabs(), open);
  boxes.clear();
  const std::string series = save(seriesTab);
  ASSERT_FALSE(series.empty());
  EXPECT_EQ(tabs(), (std::vector<std::string>{"#0001/=" + series}));
  const std::string book = save("#0001");
  ASSERT_FALSE(book.empty());
  EXPECT_EQ(tabs(), std::vector<std::string>{});
  EXPECT_EQ(storedField(*server, book, "DOK_IDO"), trimmed(series));
}

TEST_F(WyszukTransferTest, ADuplicateCheckThatCannotBeMadeOpensNothing) {
  TestServer server({"--kind", "ZUVA1"});
  ASSERT_TRUE(server.started());
  start(server, "U", planConverter(""));
  simpleQuery("!5");
  planSeriesAndBook();
  server.stop();
  boxes.clear();
  plain.clear();
  window->KonwertujButton->click();
  EXPECT_EQ(tabs(), std::vector<std::string>{});
  EXPECT_EQ(window->transferChain().list(), std::vector<std::string>{});
  // One error box says the connection's text; nothing says it again.
  ASSERT_EQ(boxes.size(), 1u) << ::testing::PrintToString(boxes);
  EXPECT_NE(boxes[0].find("zerwane połączenie"), std::string::npos) << boxes[0];
  EXPECT_EQ(plain, std::vector<std::string>{});
}

TEST_F(WyszukTransferTest, WithTheDestinationGoneEachActionSaysSoOnceAndReconnectingSaysNothingMore) {
  auto server = std::make_unique<TestServer>(std::vector<std::string>{"--marc-form"});
  ASSERT_TRUE(server->started());
  const int port = server->port();
  start(*server, "U", planConverter("AB"));
  search();
  window->PobierzButton->click();
  ASSERT_EQ(editor().count(), 1);
  const std::string tab = editor().sheet(0)->openingKey();
  server->stop();

  // Each action on the lost connection: one message, whichever request found it gone.
  struct Action {
    const char* name;
    std::function<void()> run;
  };
  const std::vector<Action> actions = {
      {"Zapisz", [&] { save(tab); }},
      {"Pobierz", [&] { window->PobierzButton->click(); }},
      {"Zapisz again", [&] { save(tab); }},
  };
  for (const Action& a : actions) {
    SCOPED_TRACE(a.name);
    boxes.clear();
    plain.clear();
    a.run();
    std::vector<std::string> said = plain;
    said.insert(said.end(), boxes.begin(), boxes.end());
    ASSERT_EQ(said.size(), 1u) << ::testing::PrintToString(said);
    EXPECT_NE(said[0].find("zerwane po"), std::string::npos) << said[0];
    EXPECT_EQ(editor().count(), 1);
  }

  // The destination chosen again once it is back: the login, and nothing said of the old failure.
  server = std::make_unique<TestServer>(std::vector<std::string>{"--marc-form", "--port", std::to_string(port)});
  ASSERT_TRUE(server->started());
  chooseAgainAndLogIn();
  EXPECT_FALSE(window->EditButtons->isHidden());
  ASSERT_EQ(editor().count(), 1);
  // The new session serves: Pobierz opens the hit again without a word.
  window->PobierzButton->click();
  EXPECT_EQ(editor().count(), 2);
  EXPECT_EQ(boxes, std::vector<std::string>{});
  EXPECT_EQ(plain, std::vector<std::string>{});
}

TEST_F(WyszukTransferTest, RecordsKeptAcrossARestartAreLockedAgainOrNotSaved) {
  auto server = std::make_unique<TestServer>(std::vector<std::string>{"--kind", "ZUVA1"});
  ASSERT_TRUE(server->started());
  start(*server, "U", planConverter(""));
  // Three records opened for editing (each locked), each typed into.
  std::vector<std::string> ids;
  for (int n = 0; n < 3; ++n) {
    ids.push_back(openEntry(n));
    ASSERT_NE(sheetOf(ids.back()), nullptr) << n;
    windows::App()->OknoEdycji().UstawPoleRekordu(ids.back(), "TYTUL", "Poprawiony " + std::to_string(n));
  }
  // A chain's new records are not on the server: nothing to lock for them.
  simpleQuery("!5");
  planSeriesAndBook();
  window->KonwertujButton->click();
  ASSERT_EQ(editor().count(), 5);

  // The server restarts: the locks are gone, and another user takes the second record.
  restartClassic(server);
  session::TZuvaClient other("127.0.0.1", server->port(), {}, zuva_test::serverWaits(2000, 10));
  session::TEdycja ewa(other);
  std::string result;
  ewa.login_with_right("ewa", "ewa-haslo", result);
  ASSERT_NE(ewa.edit_request_open(ids[1]), nullptr);

  boxes.clear();
  plain.clear();
  logInOnce();
  window->WynikMenu->actions()[0]->trigger();
  ASSERT_EQ(editor().count(), 5);
  // The others are locked again on the new session; the one that cannot be is named in one box.
  const std::string locked = "Rekord jest zablokowany przez innego użytkownika";
  const std::string caption = platform::cp1250ToUtf8(sheetOf(ids[1])->caption());
  EXPECT_EQ(boxes, std::vector<std::string>{"Nie udało się ponownie zablokować rekordów, ich zmiany nie "
                                            "zostaną zapisane:\n" + caption + ": " + locked});
  EXPECT_LE(plain.size(), 1u) << ::testing::PrintToString(plain);  // the lost connection, once
  for (const std::string& id : ids) EXPECT_EQ(zuva_test::countLines(server->trace(), "200 O " + id), id == ids[1] ? 2 : 1) << id;
  EXPECT_EQ(linesStarting(server->trace(), "200 O "), 4);  // none for the new records

  // Its save is refused with the server's text and sends nothing; the tab keeps what was typed.
  boxes.clear();
  EXPECT_EQ(save(ids[1]), "");
  EXPECT_EQ(boxes, std::vector<std::string>{locked});
  ASSERT_NE(sheetOf(ids[1]), nullptr);
  EXPECT_EQ(sheetOf(ids[1])->record().GetValue("TYTUL"), "Poprawiony 1");
  EXPECT_FALSE(sheetOf(ids[1])->errorsMemo()->isHidden());
  EXPECT_EQ(linesStarting(server->trace(), "200 U "), 0);
  // Closed unsaved, it releases nothing: the lock is the other user's.
  answer = session::ID_NO;
  editor().pages()->setCurrentWidget(sheetOf(ids[1]));
  editor().close_record();
  EXPECT_EQ(sheetOf(ids[1]), nullptr);
  EXPECT_EQ(linesStarting(server->trace(), "200 X "), 0);
  EXPECT_EQ(ewa.edit_request_open(ids[1]), nullptr);  // still held by ewa herself

  // The records locked again save as ever.
  answer = session::ID_YES;
  for (int n : {0, 2}) {
    EXPECT_FALSE(save(ids[n]).empty()) << ids[n];
    EXPECT_EQ(storedField(*server, ids[n], "TYTUL"), "Poprawiony " + std::to_string(n));
  }
}

}  // namespace
