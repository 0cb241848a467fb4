// The catalogue server stops in the middle of a session, and the librarian goes on through the
// real windows with the mouse: every menu entry and window action that talks to the server says
// the connection's text in exactly one box, opens no window after it, and leaves every list, row
// and collection as it was, each one run after another has failed; and the actions of the
// reader's account window each say their own failure.
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QScrollArea>
#include <QToolButton>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <set>

#include "common/dialog_answer.h"
#include "common/message_capture.h"
#include "common/startup_test_util.h"
#include "common/test_server.h"
#include "common/test_support.h"
#include "forms/lm_browser.h"
#include "platform/codepage.h"
#include "session/collection.h"
#include "session/zuva_files.h"
#include "windows/application.h"
#include "windows/common/errors_once.h"
#include "windows/main/login_dialog.h"
#include "windows/main/main_window.h"
#include "windows/links/links_window.h"
#include "windows/lookups/authority_windows.h"
#include "windows/lookups/picker_windows.h"
#include "windows/links/link_choice.h"
#include "windows/services/reader_services.h"
#include "windows/services/global_modification.h"
#include "windows/tabs/tab_layer.h"
#include "windows/tabs/tab_menu_items.h"
#include "session/message_boxes.h"
#include "windows/tabs/tab_sheet.h"

using namespace windows;
using platform::literals::operator""_cp;
using zuva_test::TestServer;

namespace {

std::string readersFile() {
  return QFileInfo(ZUVA_TEST_SERVER).absolutePath().toStdString() + "/demo/readers.txt";
}

// The text of a menu entry as the user reads it, in UTF-8 ("&" marks left out).
std::string entryText(const QAction* a) { return a->text().remove('&').toStdString(); }

// A click of the mouse, as the window system delivers it.
void click(QWidget* w, QPoint at = {}) {
  QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, at.isNull() ? w->rect().center() : at);
}

// The entry chosen with the mouse in its menu (opened where it stands) or on the menu bar.
void choose(QAction* a) {
  for (QObject* o : a->associatedObjects()) {
    if (auto* bar = qobject_cast<QMenuBar*>(o)) {
      click(bar, bar->actionGeometry(a).center());
      return;
    }
    if (auto* menu = qobject_cast<QMenu*>(o)) {
      menu->popup(QPoint(10, 10));
      ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
      click(menu, menu->actionGeometry(a).center());
      return;
    }
  }
  ADD_FAILURE() << "no menu shows " << entryText(a);
}

// What a failed action must leave as it was: the keys each built tab shows, the local
// collection, the windows shown.
struct Seen {
  std::vector<std::vector<std::string>> tabs;
  std::vector<int> local;
  std::set<QWidget*> windows;
  bool operator==(const Seen& o) const { return tabs == o.tabs && local == o.local && windows == o.windows; }
};

Seen seen(TForm1& window) {
  Seen s;
  for (my_sheet* sheet : window.Tabs().Sheets()) {
    std::vector<std::string> keys;
    if (sheet->built() && sheet->browser())
      for (forms::LMklatka* cell : sheet->browser()->cells()) keys.push_back(cell->key());
    s.tabs.push_back(keys);
  }
  if (session::LMcollection* c = window.LocalCollection())
    for (int id = c->First(); id; id = c->Next(id)) s.local.push_back(id);
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible() && !qobject_cast<QMenu*>(w)) s.windows.insert(w);
  return s;
}

// The demo catalogue with its readers, the program started on it and logged in for editing, a
// search made, a remote collection and a local one; then the server stops.
struct StoppedServer : ::testing::Test {
  zuva_test::MessageCapture<> shown;
  TestServer server{{"--readers", readersFile(), "--format", "10:konta", "--format", "11:inwentarz"}};
  startup_test::Folder folder;
  Application app;
  std::unique_ptr<TForm1> window;

  void SetUp() override {
    ASSERT_TRUE(server.started());
    folder.CopyBitmaps();
    startup_test::writeSettings(folder.file("ZUVA_TCP.INI"),
                                "[KOLEKCJA]\nścieżka=.\\\n[KATALOG1]\nnazwa=Katalog demonstracyjny\nip=127.0.0.1\n"
                                "port=" + std::to_string(server.port()) + "\nuser=anna\n");
    window = StartZuvaTcp(app, {}, folder.path);
    ASSERT_NE(window->Session(), nullptr);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    zuva_test::whenModalShown([](QWidget* w) {
      auto* d = qobject_cast<TOknoLogowania*>(w);
      ASSERT_NE(d, nullptr);
      d->Edit2->setText(platform::toQt("Tajne-hasło1"_cp));
      d->Button1->click();
    });
    click(window->LoginButton);
    // A search on the first tab, the highlighted record, two records in the local collection and
    // the remote collection made of them.
    window->Edit1->setText("Mickiewicz");
    click(window->Button2);
    window->ComboBox1->setEditText("A1");
    session::zuva_files& files = *window->Session();
    for (const char* id : {"A1", "A2"})
      window->LocalCollection()->Add(files.RecordNumberToId(files.DisplayToRecordNumber(id)));
    window->Tabs().OdswiezPrzegladarki();
    QAction* toRemote = entry({"Zapytanie", "Skopiuj kolekcję", "Lokalną do zdalnej"});
    ASSERT_NE(toRemote, nullptr);
    choose(toRemote);
    ASSERT_NE(files.RemoteCollection(), 0);
    ASSERT_EQ(shown.boxes, std::vector<std::string>{"Kolekcja zdalna zawiera 2 rekordów"_cp});
    shown.boxes.clear();
    ASSERT_TRUE(shown.boxes.empty()) << platform::cp1250ToUtf8(shown.boxes.front());
    ASSERT_TRUE(shown.plain.empty()) << platform::cp1250ToUtf8(shown.plain.front());
  }

  // The menu entry at the end of the path of captions from the menu bar (UTF-8, "&" left out).
  QAction* entry(const std::vector<std::string>& path) {
    QList<QAction*> actions = window->menuBar()->actions();
    QAction* found = nullptr;
    for (const std::string& caption : path) {
      found = nullptr;
      for (QAction* a : actions)
        if (entryText(a) == caption) found = a;
      if (!found) return nullptr;
      if (found->menu()) actions = found->menu()->actions();
    }
    return found;
  }
  void TearDown() override {
    window.reset();
  }

  session::TZuvaClient& client() { return window->Session()->Client(); }

  // Runs what the user does; expects exactly one box with the connection's text, no window shown
  // after it and nothing changed.
  void expectOneBoxAndNothingElse(const std::string& what, const std::function<void()>& act) {
    SCOPED_TRACE(what);
    shown.boxes.clear();
    shown.plain.clear();
    const Seen before = seen(*window);
    {
      zuva_test::NoDialogs noDialogs;
      act();
      for (int i = 0; i < 3; ++i) QApplication::processEvents();
    }
    expectOneBoxSince(before);
    for (QWidget* w : seen(*window).windows)
      if (!before.windows.count(w)) w->close();
  }

  // Exactly one box, with the connection's text, and no list, collection or window changed since
  // before.
  void expectOneBoxSince(const Seen& before) {
    ASSERT_TRUE(client().Broken());
    EXPECT_EQ(shown.boxes, std::vector<std::string>{client().ErrorText()});
    EXPECT_EQ(shown.plain, std::vector<std::string>{});
    const Seen after = seen(*window);
    EXPECT_TRUE(after.tabs == before.tabs) << "a list changed";
    EXPECT_TRUE(after.local == before.local) << "the local collection changed";
    EXPECT_TRUE(after.windows == before.windows) << "a window opened or closed";
  }
};

// Every entry of the menus, walked from the menu bar: the path of captions and the entry.
void everyEntry(QMenu* menu, const std::string& path, std::vector<std::pair<std::string, QAction*>>& out) {
  for (QAction* a : menu->actions()) {
    if (a->isSeparator() || !a->isVisible()) continue;
    const std::string name = path + " > " + entryText(a);
    if (a->menu()) everyEntry(a->menu(), name, out);
    else out.push_back({name, a});
  }
}

TEST_F(StoppedServer, EveryActionThatNeedsTheServerSaysSoOnceAndChangesNothing) {
  // The first action meets the stopped server and breaks the connection.
  server.stop();
  expectOneBoxAndNothingElse("Szukaj on the connection that breaks", [&] { click(window->Button2); });

  std::vector<std::pair<std::string, QAction*>> entries;
  for (QAction* top : window->menuBar()->actions()) {
    // "Katalog" connects anew: the way back to a server.
    if (!top->isVisible() || top->menu() == window->KatalogMenu) continue;
    if (top->menu()) everyEntry(top->menu(), entryText(top), entries);
    else entries.push_back({entryText(top), top});
  }
  // Entries that do not talk to the catalogue server.
  const std::set<std::string> local = {
      "Indeks > Autor",  // the tab shown already
      "Rekord > Pobierz > Protokół Z3950",  // the Z39.50 window, on its targets
      "Rekord > Pobierz > Systemy ZUVA",  // the import window, on its own servers
      "Zapytanie > Zachowaj kolekcję > Lokalną",  // the local collection's numbers to a file
      "Zapytanie > Skasuj kolekcję > Lokalną",
      "Ustawienia > Znaki diakrytyczne",
      "Ustawienia > Czcionka > Ekran",
      "Ustawienia > Czcionka > Zestawienia",
      "Ustawienia > Programy zewnętrzne",
      "Ustawienia > Rezerwacje (rewersy) > Drukuj rewersy",
      "Ustawienia > Rezerwacje (rewersy) > Drukarka rewersów",
      "Pomoc > Podstawy użytkowania",
      "Pomoc > O programie...",
  };
  std::vector<std::string> run;
  for (const auto& [name, action] : entries) {
    if (local.count(name) || !action->isEnabled()) continue;
    run.push_back(name);
    QPointer<QAction> a = action;
    expectOneBoxAndNothingElse(name, [&] {
      if (a) choose(a);
    });
  }
  // The walk reached the server's own menus: the operations and the reports among them.
  EXPECT_NE(std::find(run.begin(), run.end(), "Operacja > Przelicz egzemplarze > rekordy kolekcji zdalnej"), run.end());
  EXPECT_NE(std::find(run.begin(), run.end(), "Konto"), run.end());
}

// The main window's own controls, the rows' links and the list's buttons, on the broken
// connection: each gives the one box and changes nothing.
TEST_F(StoppedServer, EveryButtonKeyAndLinkThatNeedsTheServerSaysSoOnceAndChangesNothing) {
  // The full format, whose rows hold the links.
  QAction* full = entry({"Format", "Pełny"});
  ASSERT_NE(full, nullptr);
  choose(full);
  my_sheet* first = window->Tabs().Sheets().front();
  ASSERT_TRUE(first->built());
  const QList<forms::LMlink*> links = first->panel()->findChildren<forms::LMlink*>();
  std::set<std::string> linkActions;
  // Every kind of link but "@", which starts a program of the computer.
  for (forms::LMlink* l : links)
    if (l->action.rfind("@", 0) != 0) linkActions.insert(l->action);
  ASSERT_FALSE(linkActions.empty());

  server.stop();
  expectOneBoxAndNothingElse("Szukaj on the connection that breaks", [&] { click(window->Button2); });
  // The search again by its key, and the other buttons of the window.
  expectOneBoxAndNothingElse("Enter in the search field", [&] { QTest::keyClick(window->Edit1, Qt::Key_Return); });
  expectOneBoxAndNothingElse("Enter in the identifier box",
                             [&] { QTest::keyClick(window->ComboBox1->lineEdit(), Qt::Key_Return); });
  struct Row {
    const char* what;
    QAbstractButton* button;
  };
  const std::vector<Row> rows = {
      {"Idź do", window->Button1},       {"Szukaj", window->Button2},
      {"Otwórz", window->OtworzButton},
      {"Usuń", window->UsunButton},       {"Powiąż", window->PowiazButton},
      {"Załączniki", window->BlobButton}, {"Zaloguj", window->LoginButton},
      {"Wyloguj", window->LogoutButton},  {"Większe wiersze", window->Button3},
      {"Mniejsze wiersze", window->Button4},
  };
  for (const Row& r : rows) {
    ASSERT_TRUE(r.button->isEnabled()) << r.what;
    expectOneBoxAndNothingElse(r.what, [&] { click(r.button); });
  }
  for (const char* name : {"LMtoselect", "LMhome", "LMpgup", "LMgora", "LMdol", "LMpgdn", "LMend"}) {
    auto* b = first->panel()->findChild<forms::LMbutton*>(name);
    ASSERT_NE(b, nullptr) << name;
    expectOneBoxAndNothingElse(std::string("the list's ") + name, [&] {
      QTest::mousePress(b, Qt::LeftButton);
      QTest::mouseRelease(b, Qt::LeftButton);
    });
  }
  // "?" beside "Szukaj" on a tab with its authority file (the tab is not built on the broken
  // connection: the change of tab says so).
  QTabBar* tabBar = window->PageControl1->tabBar();
  int subjects = -1;
  for (int i = 0; i < tabBar->count(); ++i)
    if (tabBar->tabText(i) == QString::fromUtf8("Hasło przedmiotowe")) subjects = i;
  ASSERT_GE(subjects, 0);
  expectOneBoxAndNothingElse("the tab Hasło przedmiotowe", [&] { click(tabBar, tabBar->tabRect(subjects).center()); });
  ASSERT_EQ(window->PageControl1->currentIndex(), subjects);
  expectOneBoxAndNothingElse("? beside Szukaj", [&] { click(window->SpeedButton1); });
  expectOneBoxAndNothingElse("the tab Autor", [&] { click(tabBar, tabBar->tabRect(0).center()); });
  for (const std::string& action : linkActions) {
    forms::LMlink* link = nullptr;
    for (forms::LMlink* l : first->panel()->findChildren<forms::LMlink*>())
      if (l->action == action) link = l;
    ASSERT_NE(link, nullptr) << action;
    expectOneBoxAndNothingElse("the row link " + platform::cp1250ToUtf8(action), [&] { click(link, {2, 2}); });
  }
}

// An action that keeps its own rule for the whole of a modal window it opened (ErrorsOnce) leaves
// each click in that window its own box, and says nothing more itself once the window is gone.
TEST_F(StoppedServer, AnActionsOwnScopeLeavesItsModalWindowsActionsTheirBoxes) {
  server.stop();
  expectOneBoxAndNothingElse("Szukaj on the connection that breaks", [&] { click(window->Button2); });
  shown.boxes.clear();
  QPushButton outer("Konto");
  QDialog dialog;
  QPushButton inner("Prolonguj", &dialog);
  QObject::connect(&inner, &QPushButton::clicked, [&] { client().SayIfBroken(); });
  QObject::connect(&outer, &QPushButton::clicked, [&] {
    ErrorsOnce once(client());
    EXPECT_TRUE(once.broken());
    QTimer::singleShot(0, &dialog, [&] {
      click(&inner);
      click(&inner);
      dialog.reject();
    });
    dialog.exec();
    EXPECT_TRUE(once.broken());
  });
  click(&outer);
  EXPECT_EQ(shown.boxes, std::vector<std::string>(3, client().ErrorText()));
}

// An action whose request meets the stopped server and so breaks the connection: the same one
// box, no window after it, nothing changed.
struct Breaking {
  const char* what;
  std::function<void(StoppedServer&)> prepare;  // on the running server
  std::function<void(StoppedServer&)> act;
};
void PrintTo(const Breaking& b, std::ostream* os) { *os << b.what; }

std::function<void(StoppedServer&)> chooseEntry(std::vector<std::string> path) {
  return [path](StoppedServer& fx) {
    QAction* a = fx.entry(path);
    ASSERT_NE(a, nullptr);
    choose(a);
  };
}

// The tab of that caption chosen with the mouse.
void chooseTab(StoppedServer& fx, const QString& caption) {
  QTabBar* bar = fx.window->PageControl1->tabBar();
  for (int i = 0; i < bar->count(); ++i)
    if (bar->tabText(i) == caption) return click(bar, bar->tabRect(i).center());
  ADD_FAILURE() << "no tab " << caption.toStdString();
}

class ActionThatBreaksTheConnection : public StoppedServer, public ::testing::WithParamInterface<Breaking> {
};

const Breaking kBreaking[] = {
    {"Przelicz egzemplarze > rekordy kolekcji zdalnej", {},
     chooseEntry({"Operacja", "Przelicz egzemplarze", "rekordy kolekcji zdalnej"})},
    {"? beside Szukaj", [](StoppedServer& fx) { chooseTab(fx, QString::fromUtf8("Hasło przedmiotowe")); },
     [](StoppedServer& fx) { click(fx.window->SpeedButton1); }},
    {"Zapytanie > Podstawowe", {}, chooseEntry({"Zapytanie", "Podstawowe"})},
    {"Zapytanie > Ustaw filtr", {}, chooseEntry({"Zapytanie", "Ustaw filtr"})},
    {"Format > Pełny", {}, chooseEntry({"Format", "Pełny"})},
    {"Indeks > Tytuł", {}, chooseEntry({"Indeks", "Tytuł"})},
    {"Skopiuj kolekcję > Zdalną do lokalnej", {}, chooseEntry({"Zapytanie", "Skopiuj kolekcję", "Zdalną do lokalnej"})},
    {"Skopiuj kolekcję > Lokalną do zdalnej", {}, chooseEntry({"Zapytanie", "Skopiuj kolekcję", "Lokalną do zdalnej"})},
    {"Idź do", {}, [](StoppedServer& fx) { click(fx.window->Button1); }},
    {"the list's last page", {},
     [](StoppedServer& fx) {
       auto* b = fx.window->Tabs().Sheets().front()->panel()->findChild<forms::LMbutton*>("LMend");
       ASSERT_NE(b, nullptr);
       QTest::mousePress(b, Qt::LeftButton);
       QTest::mouseRelease(b, Qt::LeftButton);
     }},
    {"a reservation link", chooseEntry({"Format", "Pełny"}),
     [](StoppedServer& fx) {
       forms::LMlink* link = nullptr;
       for (forms::LMlink* l : fx.window->Tabs().Sheets().front()->panel()->findChildren<forms::LMlink*>())
         if (l->action.rfind("&op=R", 0) == 0) link = l;
       ASSERT_NE(link, nullptr);
       click(link, {2, 2});
     }},
};

TEST_P(ActionThatBreaksTheConnection, SaysSoOnceAndChangesNothing) {
  const Breaking& b = GetParam();
  if (b.prepare) b.prepare(*this);
  ASSERT_FALSE(HasFatalFailure());
  shown.boxes.clear();
  server.stop();
  expectOneBoxAndNothingElse(b.what, [&] { b.act(*this); });
}

INSTANTIATE_TEST_SUITE_P(MainWindow, ActionThatBreaksTheConnection, ::testing::ValuesIn(kBreaking));

// The first link of a list whose action begins with the text.
forms::LMlink* linkOf(QWidget* panel, const std::string& actionStart) {
  for (forms::LMlink* link : panel->findChildren<forms::LMlink*>())
    if (link->action.rfind(actionStart, 0) == 0) return link;
  return nullptr;
}

// The keys of the entries a list browser shows.
std::vector<std::string> keysOf(forms::LMBrowser* b) {
  std::vector<std::string> keys;
  if (b)
    for (forms::LMklatka* cell : b->cells())
      if (!cell->key().empty()) keys.push_back(cell->key());
  return keys;
}

// "Konto" for Kowalska: the account window, with fn run in it from its own loop.
void inKowalskasAccount(StoppedServer& fx, const std::function<void(TOknoKont&)>& fn) {
  TOknoKont& account = fx.app.Readers().account();
  zuva_test::DialogAnswer answers;
  answers
      .then<TOknoZamawiania>([](TOknoZamawiania& d) {
        d.Nazwisko->setText(platform::toQt("Kowalska, Anna"));
        d.Haslo->setText("anna01");
        click(d.Button1);
      })
      .then<TOknoKont>([&](TOknoKont& w) {
        EXPECT_EQ(&w, &account);
        fn(w);
        w.reject();
      });
  choose(fx.window->Zamawianie1);
  answers.expectAllAnswered();
}

// In the account window, after "Prolonguj" met the stopped server, each later action says the
// connection's text once by itself: "Usuń zamówienie" (no question, no request, the order stays),
// "Zmień hasło" (no password asked for) and the lists' buttons; no list shows less than before.
TEST_F(StoppedServer, EachActionOfTheAccountWindowSaysItsOwnFailure) {
  inKowalskasAccount(*this, [&](TOknoKont& account) {
    const std::vector<std::string> orders = keysOf(account.browser(1));
    const std::vector<std::string> loans = keysOf(account.browser(2));
    ASSERT_FALSE(orders.empty());
    ASSERT_FALSE(loans.empty());
    QTabBar* tabs = account.PageControl1->tabBar();
    click(tabs, tabs->tabRect(2).center());
    forms::LMlink* prolong = linkOf(account.panel_wypozyczenia, "prolongata");
    ASSERT_NE(prolong, nullptr);
    server.stop();
    expectOneBoxAndNothingElse("Prolonguj", [&] { click(prolong, {2, 2}); });
    EXPECT_EQ(keysOf(account.browser(2)), loans);

    click(tabs, tabs->tabRect(1).center());
    forms::LMlink* remove = linkOf(account.panel_zamowienia, "usuwanie");
    ASSERT_NE(remove, nullptr);
    expectOneBoxAndNothingElse("Usuń zamówienie", [&] { click(remove, {2, 2}); });
    EXPECT_EQ(keysOf(account.browser(1)), orders);
    expectOneBoxAndNothingElse("Zmień hasło of the reader", [&] {
      click(account.MainMenu, account.MainMenu->actionGeometry(account.Zmienhaslo1).center());
    });
    for (const char* name : {"LMhome", "LMdol", "LMend"}) {
      auto* b = account.panel_zamowienia->findChild<forms::LMbutton*>(name);
      ASSERT_NE(b, nullptr) << name;
      expectOneBoxAndNothingElse(std::string("the orders' ") + name, [&] {
        QTest::mousePress(b, Qt::LeftButton);
        QTest::mouseRelease(b, Qt::LeftButton);
      });
    }
    EXPECT_EQ(keysOf(account.browser(1)), orders);
    EXPECT_EQ(keysOf(account.browser(2)), loans);
    shown.boxes.clear();
  });
  // "Konto" itself opened its window on a sound connection and says nothing more.
  EXPECT_EQ(shown.boxes, std::vector<std::string>{});
}

// "Usuń zamówienie" answered "Tak" meets the stopped server: the connection's text once, and the
// order's row stays (the lists are not read again on the broken connection).
TEST_F(StoppedServer, ADeletionThatMeetsTheStoppedServerLeavesTheOrderShown) {
  inKowalskasAccount(*this, [&](TOknoKont& account) {
    const std::vector<std::string> orders = keysOf(account.browser(1));
    const std::vector<std::string> reservations = keysOf(account.browser(0));
    ASSERT_FALSE(orders.empty());
    QTabBar* tabs = account.PageControl1->tabBar();
    click(tabs, tabs->tabRect(1).center());
    forms::LMlink* remove = linkOf(account.panel_zamowienia, "usuwanie");
    ASSERT_NE(remove, nullptr);
    server.stop();
    shown.boxes.clear();
    shown.answer = session::ID_YES;
    click(remove, {2, 2});
    QApplication::processEvents();
    ASSERT_TRUE(client().Broken());
    EXPECT_EQ(shown.boxes, (std::vector<std::string>{"Czy rzeczywiście chcesz usunąć ten wiersz?"_cp,
                                                     client().ErrorText()}));
    EXPECT_EQ(keysOf(account.browser(1)), orders);
    EXPECT_EQ(keysOf(account.browser(0)), reservations);
    shown.boxes.clear();
  });
}

}  // namespace

namespace {

// What the links window shows: the tree's captions, depth first, and the record view's lines.
struct LinksShown {
  std::vector<std::string> tree;
  std::vector<std::string> lines;
  bool operator==(const LinksShown& o) const { return tree == o.tree && lines == o.lines; }
};

LinksShown linksShown(TOknoPowiazan& links) {
  LinksShown s;
  std::function<void(QTreeWidgetItem*, int)> walk = [&](QTreeWidgetItem* item, int depth) {
    s.tree.push_back(std::string(depth, ' ') + item->text(0).toStdString());
    for (int i = 0; i < item->childCount(); ++i) walk(item->child(i), depth + 1);
  };
  for (int i = 0; i < links.TreeView1->topLevelItemCount(); ++i) walk(links.TreeView1->topLevelItem(i), 0);
  s.lines = links.Logic().Lines();
  return s;
}

// The links window of the highlighted record, open when the server stops: every action of it that
// needs the server gives the one box, opens nothing, and leaves the tree and the record view as
// they were (a record that could not be read is not shown empty).
TEST_F(StoppedServer, EveryActionOfTheOpenLinksWindowSaysSoOnceAndChangesNothing) {
  click(window->PowiazButton);
  TOknoPowiazan& links = app.OknoPowiazan();
  ASSERT_TRUE(links.isVisible());
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&links));
  ASSERT_GE(links.TreeView1->topLevelItemCount(), 1);
  ASSERT_FALSE(links.Logic().Lines().empty());
  std::set<std::string> linkActions;
  for (forms::LMlink* l : links.ScrollBox1->findChildren<forms::LMlink*>())
    if (l->action.rfind("@", 0) != 0) linkActions.insert(l->action);
  ASSERT_TRUE(shown.boxes.empty());

  server.stop();
  expectOneBoxAndNothingElse("Szukaj on the connection that breaks", [&] { click(window->Button2); });

  auto inLinks = [&](const std::string& what, const std::function<void()>& act) {
    const LinksShown before = linksShown(links);
    expectOneBoxAndNothingElse("links window: " + what, act);
    EXPECT_TRUE(linksShown(links) == before) << what << ": the tree or the record view changed";
    ASSERT_TRUE(links.isVisible()) << what;
  };
  auto menuEntry = [&](QMenu* menu, QAction* a) {
    menu->popup(links.mapToGlobal(QPoint(10, 10)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
    click(menu, menu->actionGeometry(a).center());
  };
  inLinks("Idź do", [&] { click(links.IdzButton); });
  links.Edit2->setText(links.TreeView1->topLevelItem(0)->text(0).left(3));
  inLinks("Wyszukaj", [&] { click(links.SzukajButton); });
  inLinks("Enter in the search field", [&] { QTest::keyClick(links.Edit2, Qt::Key_Return); });
  for (QPushButton* b : {links.OtworzButton, links.UsunButton, links.DodajButton}) {
    ASSERT_TRUE(b->isVisible() && b->isEnabled()) << b->objectName().toStdString();
    inLinks(b->text().toStdString(), [&] { click(b); });
  }
  for (QAction* a : {links.Otworz1, links.Dodaj1, links.Usun1})
    inLinks("Rekord > " + entryText(a), [&] { menuEntry(links.RekordMenu, a); });
  for (QAction* a : links.StrukturaMenu->actions())
    if (!a->menu() && a->isEnabled() && links.StrukturaMenu->menuAction()->isVisible())
      inLinks("Struktura > " + entryText(a), [&] { menuEntry(links.StrukturaMenu, a); });
  QTreeWidgetItem* root = links.TreeView1->topLevelItem(0);
  QTreeWidgetItem* other = root->childCount() ? root->child(0) : root;
  links.TreeView1->expandAll();
  const QRect at = links.TreeView1->visualItemRect(other);
  ASSERT_FALSE(at.isEmpty());
  inLinks("a click on a record of the tree", [&] { click(links.TreeView1->viewport(), at.center()); });
  inLinks("the right button on the tree", [&] {
    QTest::mouseClick(links.TreeView1->viewport(), Qt::RightButton, Qt::NoModifier, at.center());
  });
  for (const std::string& action : linkActions) {
    forms::LMlink* link = linkOf(links.ScrollBox1, action);
    ASSERT_NE(link, nullptr) << action;
    inLinks("the record view's link " + platform::cp1250ToUtf8(action), [&] { click(link, {2, 2}); });
  }
}

// The main window's report buttons (the class has no meta-object of its own: told by its type).
QList<ZestButton*> reportButtons(QWidget* window) {
  QList<ZestButton*> out;
  for (QToolButton* b : window->findChildren<QToolButton*>())
    if (auto* z = dynamic_cast<ZestButton*>(b)) out << z;
  return out;
}

// The report buttons of the tool bar: a report with a parameter form runs at once; one without
// pops up its scopes, each chosen with the mouse from the menu while it is shown.
TEST_F(StoppedServer, EveryReportButtonAndEachOfItsScopesSaysSoOnceAndChangesNothing) {
  const qsizetype before = reportButtons(window.get()).size();
  ASSERT_GT(before, 0);
  server.stop();
  expectOneBoxAndNothingElse("Szukaj on the connection that breaks", [&] { click(window->Button2); });
  const QList<ZestButton*> buttons = reportButtons(window.get());
  ASSERT_EQ(buttons.size(), before);
  int scopes = 0;
  for (ZestButton* button : buttons) {
    ASSERT_TRUE(button->isVisible()) << button->report.nam;
    const std::string name = platform::cp1250ToUtf8(button->report.nam);
    if (!button->report.noParameterForm) {
      expectOneBoxAndNothingElse("the report button " + name, [&] { click(button); });
      continue;
    }
    // The scopes the button offers, read from the menu it pops up.
    click(button);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr) << name;
    QStringList captions;
    for (QAction* a : menu->actions())
      if (!a->isSeparator() && a->isVisible() && a->isEnabled()) captions << a->text();
    menu->close();
    ASSERT_FALSE(captions.isEmpty()) << name;
    for (const QString& caption : captions) {
      ++scopes;
      expectOneBoxAndNothingElse("the report button " + name + " > " + caption.toStdString(), [&] {
        click(button);
        auto* shownMenu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(shownMenu, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(shownMenu));
        for (QAction* a : shownMenu->actions())
          if (a->text() == caption) return click(shownMenu, shownMenu->actionGeometry(a).center());
        ADD_FAILURE() << "no scope " << caption.toStdString();
      });
    }
  }
  EXPECT_GT(scopes, 0) << "no report button offered its scopes";
}

// Drives the authority window shown (the search dialog or the authority file's window) once the
// server has stopped: typing (with the window's delayed seek), the list's keys and buttons, its
// tabs and a chosen heading each give the one box and leave the list as it was; then closes it.
void driveStoppedAuthorityWindow(StoppedServer& fx, QWidget* w) {
  auto* dialog = qobject_cast<QDialog*>(w);
  ASSERT_NE(dialog, nullptr);
  auto* file = qobject_cast<TOknoKHWNowe*>(w);
  auto* search = qobject_cast<TOknoKHW*>(w);
  ASSERT_TRUE(file || search) << w->metaObject()->className();
  QLineEdit* edit = file ? file->Edit1 : search->Edit1;
  forms::LMBrowser* list = file ? file->browser() : search->browser();
  ASSERT_NE(list, nullptr);
  const std::vector<std::string> rows = keysOf(list);
  ASSERT_FALSE(rows.empty());
  fx.server.stop();
  auto inDialog = [&](const std::string& what, const std::function<void()>& act) {
    fx.expectOneBoxAndNothingElse(std::string(w->metaObject()->className()) + ": " + what, act);
    EXPECT_EQ(keysOf(list), rows) << what << ": the list changed";
    ASSERT_TRUE(dialog->isVisible()) << what;
  };
  inDialog("typing in the search field", [&] {
    QTest::keyClick(edit, Qt::Key_Z);
    // The delayed seek of the type-ahead, when the window has one.
    if (file) QTRY_VERIFY_WITH_TIMEOUT(!file->Timer1->isActive(), 5000);
  });
  if (file) {
    // Several keys before the delayed seek: the seek says it once.
    inDialog("typing two letters", [&] {
      QTest::keyClicks(edit, "xy");
      QTRY_VERIFY_WITH_TIMEOUT(!file->Timer1->isActive(), 5000);
    });
  }
  for (Qt::Key key : {Qt::Key_PageDown, Qt::Key_Down, Qt::Key_PageUp, Qt::Key_Up})
    inDialog("key " + QKeySequence(key).toString().toStdString(), [&] { QTest::keyClick(edit, key); });
  for (const char* name : {"LMdol", "LMpgdn", "LMend", "LMhome"}) {
    auto* b = dialog->findChild<forms::LMbutton*>(name);
    if (!b) continue;
    inDialog(std::string("the list's ") + name, [&] {
      QTest::mousePress(b, Qt::LeftButton);
      QTest::mouseRelease(b, Qt::LeftButton);
    });
  }
  if (file && file->PageControl1->count() > 1)
    inDialog("another tab", [&] {
      QTabBar* tabs = file->PageControl1;
      click(tabs, tabs->tabRect(1).center());
    });
  // A click on a heading of the list chooses it.
  forms::LMlink* heading = nullptr;
  for (forms::LMlink* l : list->findChildren<forms::LMlink*>())
    if (l->action.rfind("!", 0) == 0 || l->action.rfind("*", 0) == 0) heading = l;
  if (heading) inDialog("a heading of the list", [&] { click(heading, {2, 2}); });
  dialog->reject();
}

// "?" beside "Szukaj" on the tab "Hasło przedmiotowe": its search window open when the server
// stops.
TEST_F(StoppedServer, EveryActionOfTheOpenAuthoritySearchWindowSaysSoOnceAndChangesNothing) {
  chooseTab(*this, QString::fromUtf8("Hasło przedmiotowe"));
  ASSERT_TRUE(shown.boxes.empty());
  bool ran = false;
  zuva_test::whenModalShown([&](QWidget* w) {
    ran = true;
    driveStoppedAuthorityWindow(*this, w);
  });
  expectOneBoxAndNothingElse("? beside Szukaj, on the connection that breaks while it is open",
                             [&] { click(window->SpeedButton1); });
  EXPECT_TRUE(ran);
}

// The authority file's window "Kartoteka wzorcowa", opened by a button as a form's field opens it,
// open when the server stops.
TEST_F(StoppedServer, EveryActionOfTheOpenAuthorityFileWindowSaysSoOnceAndChangesNothing) {
  session::zuva_files& files = *window->Session();
  ASSERT_FALSE(files.AuthorityFiles().empty());
  const session::zuva_KHW khw = files.AuthorityFiles().front();
  QPushButton opener("Kartoteka");
  QObject::connect(&opener, &QPushButton::clicked, [&] {
    EXPECT_EQ(khw_file_dialog(files, khw, 'K', "", KhwRecordCalls{}), "");
  });
  bool ran = false;
  zuva_test::whenModalShown([&](QWidget* w) {
    ran = true;
    driveStoppedAuthorityWindow(*this, w);
  });
  expectOneBoxAndNothingElse("Kartoteka wzorcowa, on the connection that breaks while it is open",
                             [&] { click(&opener); });
  EXPECT_TRUE(ran);
}

// "Wybierz rekord", opened by a button as a form's field opens it, open when the server stops: its
// search, Enter, tabs, list buttons and row links each give the one box, keep the window open over
// the list as it was (under its own tab), and open nothing.
TEST_F(StoppedServer, EveryActionOfTheOpenRecordPickerSaysSoOnceAndChangesNothing) {
  session::zuva_files& files = *window->Session();
  QPushButton opener("Wybierz");
  std::string picked = "-";
  QObject::connect(&opener, &QPushButton::clicked, [&] { picked = app.SmallBrowser().pickRecord(files, "A1"); });
  bool ran = false;
  zuva_test::whenModalShown([&](QWidget* w) {
    ran = true;
    auto* picker = qobject_cast<TSmallBrowser*>(w);
    ASSERT_NE(picker, nullptr) << w->metaObject()->className();
    ASSERT_NE(picker->Browser(), nullptr);
    const std::vector<std::string> rows = keysOf(picker->Browser());
    ASSERT_FALSE(rows.empty());
    std::set<std::string> rowActions;
    for (forms::LMlink* l : picker->BrowserPanel->findChildren<forms::LMlink*>())
      if (l->action.rfind("@", 0) != 0) rowActions.insert(l->action);
    server.stop();
    auto inPicker = [&](const std::string& what, const std::function<void()>& act) {
      expectOneBoxAndNothingElse("Wybierz rekord: " + what, act);
      ASSERT_TRUE(picker->isVisible()) << what;
      EXPECT_EQ(keysOf(picker->Browser()), rows) << what << ": the list changed";
    };
    picker->SearchField->setText("Mick");
    inPicker("Szukaj", [&] { click(picker->SzukajButton); });
    inPicker("Enter in the search field", [&] { QTest::keyClick(picker->SearchField, Qt::Key_Return); });
    if (picker->BrowserTabs->count() > 1)
      inPicker("another tab", [&] { click(picker->BrowserTabs, picker->BrowserTabs->tabRect(1).center()); });
    for (const char* name : {"LMdol", "LMpgdn", "LMend", "LMhome"}) {
      auto* b = picker->BrowserPanel->findChild<forms::LMbutton*>(name);
      if (!b) continue;
      inPicker(std::string("the list's ") + name, [&] {
        QTest::mousePress(b, Qt::LeftButton);
        QTest::mouseRelease(b, Qt::LeftButton);
      });
    }
    for (const std::string& action : rowActions) {
      forms::LMlink* link = linkOf(picker->BrowserPanel, action);
      if (!link) continue;
      inPicker("the row link " + platform::cp1250ToUtf8(action), [&] { click(link, {2, 2}); });
    }
    ASSERT_EQ(picker->BrowserTabs->currentIndex(), 0) << "the tab left the list shown";
    picker->reject();
  });
  expectOneBoxAndNothingElse("Wybierz rekord, on the connection that breaks while it is open", [&] { click(&opener); });
  EXPECT_TRUE(ran);
  // Nothing chosen: the start text comes back.
  EXPECT_EQ(picked, "A1");
}

// The link choice window, opened from a row of "Wybierz rekord" while the server runs, open when it
// stops: its search, a click on the tree and the record view's links each give the one box, and
// leave the tree and the record view as they were.
TEST_F(StoppedServer, EveryActionOfTheOpenLinkChoiceWindowSaysSoOnceAndChangesNothing) {
  session::zuva_files& files = *window->Session();
  const std::int32_t shownFormat = files.PresentationFormat();
  files.SetPresentationFormat(2);  // "Pełny": the rows carry their links
  QPushButton opener("Wybierz");
  QObject::connect(&opener, &QPushButton::clicked, [&] { app.SmallBrowser().pickRecord(files, "A1"); });
  bool ran = false;
  zuva_test::whenModalShown([&](QWidget* w) {
    ran = true;
    auto* picker = qobject_cast<TSmallBrowser*>(w);
    ASSERT_NE(picker, nullptr);
    TWyborPowiazan& choice = app.WyborPowiazan();
    const std::string key = picker->Browser()->SelectedKey;
    ASSERT_FALSE(key.empty());
    forms::LMlink* open = nullptr;
    for (forms::LMklatka* cell : picker->Browser()->cells())
      if (cell->key() == key)
        for (forms::LMlink* l : cell->findChildren<forms::LMlink*>())
          if (l->action == "powiazania") {
            open = l;
            cell->ensureWidgetVisible(l);
          }
    ASSERT_NE(open, nullptr) << "no links in the selected row";
    click(open, {2, 2});
    QTRY_VERIFY_WITH_TIMEOUT(choice.isVisible(), 5000);
    ASSERT_TRUE(shown.boxes.empty());
    ASSERT_GE(choice.Powiazania->topLevelItemCount(), 1);
    ASSERT_FALSE(choice.Logic().Lines().empty());
    std::set<std::string> viewActions;
    for (forms::LMlink* l : choice.ScrollBox1->findChildren<forms::LMlink*>())
      if (l->action.rfind("@", 0) != 0) viewActions.insert(l->action);
    auto tree = [&] {
      std::vector<std::string> captions;
      for (QTreeWidgetItemIterator it(choice.Powiazania); *it; ++it) captions.push_back((*it)->text(0).toStdString());
      return captions;
    };
    server.stop();
    auto inChoice = [&](const std::string& what, const std::function<void()>& act) {
      const std::vector<std::string> captions = tree();
      const std::vector<std::string> lines = choice.Logic().Lines();
      expectOneBoxAndNothingElse("link choice: " + what, act);
      ASSERT_TRUE(choice.isVisible()) << what;
      EXPECT_EQ(tree(), captions) << what << ": the tree changed";
      EXPECT_EQ(choice.Logic().Lines(), lines) << what << ": the record view changed";
    };
    choice.Edit2->setText(choice.Powiazania->topLevelItem(0)->text(0).left(3));
    inChoice("Szukaj", [&] { click(choice.SzukajButton); });
    inChoice("Enter in the search field", [&] { QTest::keyClick(choice.Edit2, Qt::Key_Return); });
    choice.Powiazania->expandAll();
    QTreeWidgetItem* root = choice.Powiazania->topLevelItem(0);
    QTreeWidgetItem* other = root->childCount() ? root->child(0) : root;
    const QRect at = choice.Powiazania->visualItemRect(other);
    ASSERT_FALSE(at.isEmpty());
    inChoice("a click on a record of the tree", [&] { click(choice.Powiazania->viewport(), at.center()); });
    for (const std::string& action : viewActions) {
      forms::LMlink* link = linkOf(choice.ScrollBox1, action);
      ASSERT_NE(link, nullptr) << action;
      inChoice("the record view's link " + platform::cp1250ToUtf8(action), [&] { click(link, {2, 2}); });
    }
    choice.CloseWindow();
    picker->reject();
  });
  click(&opener);
  EXPECT_TRUE(ran);
  files.SetPresentationFormat(shownFormat);
}

// Actions whose request follows a dialog the librarian fills in: the server stops while the dialog
// is open; after OK, one box with the connection's text, nothing changed, no window after it and
// no file written as if it had worked.
struct AfterDialog {
  const char* what;
  std::vector<std::string> entry;  // the menu entry that opens the dialog
  std::function<void(StoppedServer&, zuva_test::DialogAnswer&, const std::string& file)> answer;
};
void PrintTo(const AfterDialog& a, std::ostream* os) { *os << a.what; }

class ActionAfterADialog : public StoppedServer, public ::testing::WithParamInterface<AfterDialog> {};

const AfterDialog kAfterDialog[] = {
    {"Zachowaj kolekcję > Zdalną", {"Zapytanie", "Zachowaj kolekcję", "Zdalną"},
     [](StoppedServer& fx, zuva_test::DialogAnswer& answers, const std::string& file) {
       answers.then<QFileDialog>([&fx, file](QFileDialog& d) {
         fx.server.stop();
         auto* edit = d.findChild<QLineEdit*>("fileNameEdit");
         ASSERT_NE(edit, nullptr);
         edit->setText(QString::fromStdString(file));
         static_cast<QDialog&>(d).accept();
       });
     }},
    {"Logowanie > Zmień hasło", {"Logowanie", "Zmień hasło"},
     [](StoppedServer& fx, zuva_test::DialogAnswer& answers, const std::string&) {
       auto type = [](QDialog& d) {
         auto* edit = d.findChild<QLineEdit*>();
         ASSERT_NE(edit, nullptr);
         QTest::keyClicks(edit, "Nowe-haslo2");
         QTest::keyClick(edit, Qt::Key_Return);
       };
       answers.then<QDialog>([&fx, type](QDialog& d) {
         fx.server.stop();
         type(d);
       });
       answers.then<QDialog>(type);
     }},
    {"Program (administrator) > Modyfikuj rekordy kolekcji lokalnej",
     {"Operacja", "Program (administrator)", "Modyfikuj rekordy kolekcji lokalnej"},
     [](StoppedServer& fx, zuva_test::DialogAnswer& answers, const std::string&) {
       answers.then<TOknoGlobalne>([&fx](TOknoGlobalne& d) {
         d.Memo1->setPlainText("100 a=x");
         fx.server.stop();
         click(d.WykonajButton);
         // The window stays after the failure, as after a refusal; the librarian leaves it.
         EXPECT_TRUE(d.isVisible());
         d.reject();
       });
     }},
};

TEST_P(ActionAfterADialog, SaysSoOnceAndChangesNothing) {
  const AfterDialog& a = GetParam();
  // A new file: the dialog's replace question aside, what a failed save leaves is plain to see.
  const std::string file = folder.file("zdalna.txt");
  ASSERT_FALSE(QFileInfo::exists(QString::fromStdString(file)));
  QAction* action = entry(a.entry);
  ASSERT_NE(action, nullptr);
  ASSERT_TRUE(action->isEnabled() && action->isVisible());
  shown.boxes.clear();
  shown.plain.clear();
  const Seen before = seen(*window);
  zuva_test::DialogAnswer answers;
  a.answer(*this, answers, file);
  choose(action);
  for (int i = 0; i < 3; ++i) QApplication::processEvents();
  answers.expectAllAnswered();
  expectOneBoxSince(before);
  EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(file))) << "a file was written as if it had worked";
}

INSTANTIATE_TEST_SUITE_P(MainWindow, ActionAfterADialog, ::testing::ValuesIn(kAfterDialog));

// The structure picker, open when the server stops: another tab, the search and the list's buttons
// each give the one box and leave the structure tree, the history and the list as they were.
TEST_F(StoppedServer, EveryActionOfTheOpenStructurePickerSaysSoOnceAndChangesNothing) {
  session::zuva_files& files = *window->Session();
  QPushButton opener("Struktura");
  QObject::connect(&opener, &QPushButton::clicked, [&] { app.SmallBrowser().pickStructureNode(files, "spis", "A1"); });
  bool ran = false;
  zuva_test::whenModalShown([&](QWidget* w) {
    ran = true;
    auto* picker = qobject_cast<TSmallBrowser*>(w);
    ASSERT_NE(picker, nullptr);
    // However the checks end, the picker closes.
    struct Closes {
      QDialog* d;
      ~Closes() { d->reject(); }
    } closes{picker};
    ASSERT_TRUE(picker->StructureTree->isVisible());
    auto structure = [&] {
      std::vector<std::string> captions;
      for (QTreeWidgetItemIterator it(picker->StructureTree); *it; ++it) captions.push_back((*it)->text(0).toStdString());
      return captions;
    };
    const std::vector<std::string> rows = keysOf(picker->Browser());
    ASSERT_GE(rows.size(), 2u);
    server.stop();
    auto inPicker = [&](const std::string& what, const std::function<void()>& act) {
      const std::vector<std::string> tree = structure();
      const QString history = picker->History->currentText();
      expectOneBoxAndNothingElse("structure picker: " + what, act);
      ASSERT_TRUE(picker->isVisible()) << what;
      EXPECT_EQ(structure(), tree) << what << ": the structure tree changed";
      EXPECT_EQ(picker->History->currentText(), history) << what << ": the history moved";
      EXPECT_EQ(keysOf(picker->Browser()), rows) << what << ": the list changed";
    };
    // The first action after the stop meets it: another index read anew.
    ASSERT_GT(picker->BrowserTabs->count(), 1);
    inPicker("another tab", [&] { click(picker->BrowserTabs, picker->BrowserTabs->tabRect(1).center()); });
    EXPECT_EQ(picker->BrowserTabs->currentIndex(), 0) << "the tab left the list shown";
    picker->SearchField->setText("Mick");
    inPicker("Szukaj", [&] { click(picker->SzukajButton); });
    for (const char* name : {"LMdol", "LMend"}) {
      auto* b = picker->BrowserPanel->findChild<forms::LMbutton*>(name);
      if (!b) continue;
      inPicker(std::string("the list's ") + name, [&] {
        QTest::mousePress(b, Qt::LeftButton);
        QTest::mouseRelease(b, Qt::LeftButton);
      });
    }
  });
  click(&opener);
  EXPECT_TRUE(ran);
}

}  // namespace
