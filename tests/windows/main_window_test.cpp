// The main window's start-up against the test catalogue server: the first catalogue and the
// access state its user value gives, unconnected starts, catalogue switching, login and logout,
// and closing with the settings write-back.
#include "windows/main/main_window.h"
#include "windows/application.h"
#include "windows/editor/edit_forms_setup.h"
#include "windows/editor/record_editor.h"

#include <algorithm>
#include <sstream>
#include <QFile>
#include <QLineEdit>
#include <QDir>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <gtest/gtest.h>
#include "common/server_waits.h"
#include "windows/links/links_window.h"
#include <functional>
#include <QApplication>
#include <QKeyEvent>
#include <QElapsedTimer>
#include <QTimer>
#include <QTest>

#include "common/message_capture.h"
#include "common/test_server.h"
#include "common/test_support.h"
#include "common/yaz_ztest.h"
#include "common/z3950_target.h"
#include "windows/import/kdz_window.h"
#include "forms/param_dialog.h"
#include "windows/queries/compound_query.h"
#include "windows/queries/filter_window.h"
#include "windows/queries/z3950_window.h"
#include "platform/message_dialog.h"
#include "session/collection.h"
#include "session/ini_file.h"
#include "session/lm_socket.h"
#include "session/message_boxes.h"
#include "session/zuva_files.h"
#include "common/startup_test_util.h"
#include "windows/main/login_dialog.h"
#include "catalogue/catalogue.h"
#include "catalogue/settings_loader.h"
#include "windows/tabs/tab_layer.h"
#include "forms/lm_browser.h"
#include <QCheckBox>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QTabWidget>

using namespace windows;
using platform::literals::operator""_cp;
using startup_test::Folder;
using startup_test::writeSettings;
using zuva_test::TestServer;

namespace {

using zuva_test::countLines;

// Logs in through the login dialog with anna's password.
void loginAsAnna(TForm1& window);

// A record open in the editor for a scope (taken over without a request, so the server has
// nothing to release), which makes the editor refuse to end the editing session; the record is
// closed unsaved and the editing session ended at the end of the scope.
struct RecordHeldOpen {
  // answer is what the test's message boxes answer; the close question is answered "Nie".
  RecordHeldOpen(TForm1& window, int& answer) : answer_(answer) {
    loginAsAnna(window);
    session::my_record record;
    record.AddField("TYTUL", "Otwarty");
    App()->OknoEdycji().import_record(App()->OknoEdycji().import_caption(), "A", record);
    EXPECT_EQ(App()->OknoEdycji().count(), 1);
  }
  ~RecordHeldOpen() {
    TOknoEdycji& w = App()->OknoEdycji();
    const int was = answer_;
    answer_ = session::ID_NO;
    while (w.count() > 0) {
      const int before = w.count();
      w.close_record();
      if (w.count() == before) break;
    }
    answer_ = was;
    App()->OknoEdycji().end_edit_session();
  }
  int& answer_;
};

// Message boxes and plain messages are recorded; the boxes answer with answer.
class MainWindowTest : public ::testing::Test, protected zuva_test::MessageCapture<> {
 protected:
  void TearDown() override { window.reset(); }
  std::string catalogue(int n, int port, const std::string& user, const std::string& name = "") {
    return "[KATALOG" + std::to_string(n) + "]\nnazwa=" +
           (name.empty() ? "&Katalog " + std::to_string(n) : name) +
           "\nip=127.0.0.1\nport=" + std::to_string(port) + "\nuser=" + user + "\n";
  }
  // Starts the program over a settings file of that text in the folder.
  void start(const std::string& utf8, const std::vector<std::string>& args = {}) {
    folder.CopyBitmaps();
    writeSettings(folder.file(args.empty() ? "ZUVA_TCP.INI" : args[0] + ".INI"),
                  "[KOLEKCJA]\nścieżka=.\\\n" + utf8);
    window = StartZuvaTcp(app, args, folder.path);
  }
  std::vector<std::string> list() const {
    std::vector<std::string> out;
    for (const QString& n : QDir(QString::fromStdString(folder.path)).entryList({"*.KOL"}))
      out.push_back(n.toStdString());
    return out;
  }
  TestServer server{{"--message", "Witamy w katalogu"}};
  Folder folder;
  Application app;
  std::unique_ptr<TForm1> window;
};

TEST_F(MainWindowTest, StartsOnTheFirstCatalogueAndWritesItsSettingsAtExit) {
  ASSERT_TRUE(server.started());
  start(catalogue(1, server.port(), "anna") + catalogue(2, 1, "x") + "[LISTA]\nwysokość=5\n"
        "[PLIKI]\n*.pdf=cat\n[KRYTERIA]\nTytuł=x\n[Z3950]\nquestion=1\n[KDZ]\naktualizuj=a\n");
  ASSERT_TRUE(window->isVisible());
  EXPECT_TRUE(window->isMaximized());
  EXPECT_EQ(window->windowTitle(), "Katalog 1");
  ASSERT_NE(window->Session(), nullptr);
  EXPECT_TRUE(window->Session()->Opened());
  EXPECT_EQ(windows::CurrentFiles(), window->Session());
  EXPECT_EQ(window->AccessState(), kLoggedOut);
  EXPECT_TRUE(window->AccountOffered());
  EXPECT_EQ(App()->OknoLogowania().presetName, "anna");
  EXPECT_TRUE(window->EditButtonsShown());
  EXPECT_FALSE(window->LogoutButton->isEnabled());
  EXPECT_TRUE(window->LogowanieMenu->menuAction()->isVisible());
  EXPECT_FALSE(window->Wyloguj1->isEnabled());
  EXPECT_EQ(window->KatalogMenu->actions().size(), 2);
  // The server's message is shown in the error box as the connection opens.
  EXPECT_EQ(boxes, std::vector<std::string>{"Witamy w katalogu"});
  EXPECT_TRUE(plain.empty()) << (plain.empty() ? "" : plain.front());
  ASSERT_NE(window->LocalCollection(), nullptr);
  EXPECT_EQ(list(), std::vector<std::string>{window->LocalCollection()->FileName()});
  EXPECT_EQ(Settings().rowHeight, 10);  // raised at the connection

  EXPECT_TRUE(window->close());
  EXPECT_EQ(windows::CurrentFiles(), nullptr);
  EXPECT_EQ(window->Session(), nullptr);
  EXPECT_TRUE(list().empty());  // the local collection's file is gone
  const std::string text = startup_test::readBytes(folder.file("ZUVA_TCP.INI"));
  session::IniFile written(folder.file("ZUVA_TCP.INI"));
  EXPECT_EQ(written.ReadInteger("LISTA", "wysokość"_cp, 0), 10);
  EXPECT_EQ(written.ReadString("PLIKI", "*.pdf", ""), "cat");  // the external-program table, read and written back
  EXPECT_EQ(written.ReadString("KRYTERIA", "Tytuł"_cp, ""), "x");
  EXPECT_EQ(written.ReadString("KDZ", "aktualizuj", ""), "a");
  EXPECT_EQ(written.ReadString("KATALOG1", "user", ""), "anna");
  EXPECT_TRUE(written.ValueExists("REZERWACJA", "drukuj"));
  EXPECT_TRUE(plain.empty());
}

// The first tab is built at the size the window system gives the maximised window and is not laid
// out again afterwards: its first page is asked for once, one request per row.
TEST_F(MainWindowTest, StartUpAsksForTheFirstPageOnce) {
  ASSERT_TRUE(server.started());
  start(catalogue(1, server.port(), "anna"));
  ASSERT_FALSE(window->Tabs().Sheets().empty());
  my_sheet* first = window->Tabs().Sheets().front();
  ASSERT_TRUE(first->built());
  // What the start left queued (layouts, paints, a resize burst's layout) has run.
  for (int i = 0; i < 3; ++i) QApplication::processEvents();
  ASSERT_TRUE(zuva_test::waitFor([&] {
    for (my_sheet* s : window->Tabs().Sheets())
      if (s->layoutPending()) return false;
    return true;
  }));
  EXPECT_EQ(first->panel()->size(), first->size());
  std::vector<std::string> requests;  // the index requests: first, next, prior, last, seek
  std::istringstream lines(server.trace());
  for (std::string line; std::getline(lines, line);)
    if (line.size() > 3 && line[0] == '5' && line[2] == ' ') requests.push_back(line);
  const int rows = first->browser()->cellCount();
  EXPECT_GE(rows, 5);
  EXPECT_EQ(int(requests.size()), rows) << server.trace();
  std::vector<std::string> sorted = requests;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_TRUE(std::adjacent_find(sorted.begin(), sorted.end()) == sorted.end()) << server.trace();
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
    App()->OknoLogowania().presetName = "?";
    start(catalogue(1, server.port(), row.user));
    EXPECT_EQ(window->AccessState(), row.state) << row.user;
    EXPECT_EQ(window->AccountOffered(), row.account) << row.user;
    EXPECT_EQ(window->EditButtonsShown(), row.state != kSearchOnly) << row.user;
    if (row.state == kLoggedOut) {
      EXPECT_EQ(App()->OknoLogowania().presetName, row.user);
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

  // An editor that refuses to shut down (a record is open) keeps the catalogue.
  {
    RecordHeldOpen held(*window, answer);
    group->actions()[0]->trigger();
    EXPECT_EQ(window->Session()->Port(), server.port());
    EXPECT_EQ(boxes.back(), "Najpierw należy zamknąć otwarte rekordy!"_cp);
  }

  window->ComboBox1->addItem("A17");
  group->actions()[0]->trigger();
  EXPECT_EQ(window->windowTitle(), "Filia B");
  // The identifier history is emptied and the tabs are the new catalogue's.
  EXPECT_EQ(window->ComboBox1->count(), 0);
  ASSERT_FALSE(window->Tabs().Sheets().empty());
  EXPECT_EQ(window->Tabs().Sheets().size(), std::size_t(window->PageControl1->count()));
  EXPECT_EQ(window->Tabs().Sheets().back()->caption(), "Kolekcja lokalna");
  EXPECT_TRUE(window->Tabs().CurrentSheet()->built());
  EXPECT_TRUE(window->IndeksMenu->menuAction()->isVisible());
  ASSERT_NE(window->Session(), nullptr);
  EXPECT_EQ(window->Session()->Port(), other.port());
  EXPECT_EQ(window->Session()->Kind(), session::DatabaseKind::Zuva1);
  EXPECT_EQ(window->AccessState(), kSearchOnly);
  EXPECT_EQ(list(), std::vector<std::string>{window->LocalCollection()->FileName()});
}

TEST_F(MainWindowTest, LoginAndLogout) {
  ASSERT_TRUE(server.started());
  // As the program does: the real form compiler, and the editor deciding when editing ends.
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
  ASSERT_NE(app.CurrentCatalogue()->EditClient(), nullptr);
  EXPECT_EQ(App()->OknoEdycji().EditClient(), app.CurrentCatalogue()->EditClient());
  // The login fetched and compiled the editing forms of the catalogue's record kinds.
  EXPECT_TRUE(App()->OknoEdycji().has_form("A"));
  EXPECT_TRUE(App()->OknoEdycji().has_form("B"));

  window->Wyloguj1->trigger();
  EXPECT_EQ(window->AccessState(), kLoggedOut);
  EXPECT_EQ(app.CurrentCatalogue()->EditClient(), nullptr);
  EXPECT_EQ(App()->OknoEdycji().EditClient(), nullptr);
  EXPECT_FALSE(App()->OknoEdycji().has_form("A"));
  EXPECT_EQ(window->Session()->Profile(), "");
  EXPECT_EQ(countLines(server.trace(), "128 user="), 1);

  // A cancelled login stays logged out.
  zuva_test::whenModalShown([](QWidget* w) { static_cast<QDialog*>(w)->reject(); });
  window->Zaloguj1->trigger();
  EXPECT_EQ(window->AccessState(), kLoggedOut);
}

TEST_F(MainWindowTest, ClosingIsRefusedWhileTheEditorRefuses) {
  ASSERT_TRUE(server.started());
  start(catalogue(1, server.port(), "anna") + "[LISTA]\nwysokość=5\n", {"inne"});
  const std::string before = startup_test::readBytes(folder.file("inne.INI"));
  {
    RecordHeldOpen held(*window, answer);
    EXPECT_FALSE(window->close());
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(startup_test::readBytes(folder.file("inne.INI")), before);  // nothing written
  }
  EXPECT_TRUE(window->close());
  session::IniFile written(folder.file("inne.INI"));
  EXPECT_EQ(written.ReadInteger("LISTA", "wysokość"_cp, 0), 10);
}


// Logs in through the login dialog with anna's password.
void loginAsAnna(TForm1& window) {
  zuva_test::whenModalShown([](QWidget* w) {
    auto* d = qobject_cast<TOknoLogowania*>(w);
    ASSERT_NE(d, nullptr);
    d->Edit2->setText(platform::toQt("Tajne-hasło1"_cp));
    d->Button1->click();
  });
  window.LoginButton->click();
}

bool shown(QMenu* menu) { return menu->menuAction()->isVisible(); }
bool shown(QWidget* w) { return !w->isHidden(); }

// The window shows what the access table gives for its state and server, logged out and logged
// in (the table itself is tested on its own).
TEST(MainWindowStates, EachAccessStateShowsItsMenusAndButtons) {
  TestServer server{{"--kind", "ZUVA1", "--wersja", "2004.01.01"}};
  ASSERT_TRUE(server.started());
  zuva_test::MessageCapture<> shownMessages;
  Folder folder;
  folder.CopyBitmaps();
  writeSettings(folder.file("ZUVA_TCP.INI"),
                "[KOLEKCJA]\nścieżka=.\\\n[KATALOG1]\nnazwa=Demo\nip=127.0.0.1\nport=" +
                    std::to_string(server.port()) + "\nuser=anna\n");
  Application app;
  auto window = StartZuvaTcp(app, {}, folder.path);
  const auto expectShown = [&](Dostep state) {
    SCOPED_TRACE(state);
    ASSERT_EQ(window->AccessState(), state);
    session::TZuvaClient& client = window->Session()->Client();
    const AccessView v = AccessViewOf(state, client.ServerInfo("wersja"), client.ServerInfo("blob") == "T", false);
    EXPECT_EQ(shown(window->EditButtons), v.editButtons);
    EXPECT_EQ(shown(window->LogowanieMenu), v.loginMenu);
    EXPECT_EQ(shown(window->RekordMenu), v.recordMenu);
    EXPECT_EQ(shown(window->OperacjaMenu), v.operationMenu);
    for (QAction* a : {window->Wyloguj1, window->Zmiehas1}) EXPECT_EQ(a->isEnabled(), v.logoutEnabled);
    EXPECT_EQ(window->LogoutButton->isEnabled(), v.logoutEnabled);
    for (QWidget* b : {window->OtworzButton, window->NowyButton, window->PokazButton, window->UsunButton})
      EXPECT_EQ(shown(b), v.recordButtons) << b->objectName().toStdString();
    EXPECT_EQ(shown(window->PowiazButton), v.linkButton);
    EXPECT_EQ(shown(window->BlobButton), v.blobButton);
    EXPECT_EQ(shown(window->ImportButton), v.importButton);
    // The server's menus do not depend on the state.
    EXPECT_TRUE(shown(window->FormatMenu) && shown(window->ZapytanieMenu) && shown(window->ZestawienieMenu));
    EXPECT_TRUE(shown(window->IndeksMenu));
  };
  expectShown(kLoggedOut);
  EXPECT_TRUE(shown(window->LoginButton) && window->Zaloguj1->isEnabled());

  loginAsAnna(*window);
  expectShown(kLoggedInClassic);
  // The new-record entries of the server's forms.
  EXPECT_FALSE(window->NowyMenu->actions().isEmpty());
  EXPECT_EQ(window->NowyMenu->actions().size(), window->DodajMenu->actions().size());

  window->LogoutButton->click();
  expectShown(kLoggedOut);
  window->close();
}

TEST_F(MainWindowTest, SearchOnlyCataloguesShowNoLoginAndOldServersRefuseThePasswordChange) {
  ASSERT_TRUE(server.started());
  start(catalogue(1, server.port(), "-"));
  EXPECT_EQ(window->AccessState(), kSearchOnly);
  EXPECT_FALSE(shown(window->EditButtons));
  EXPECT_FALSE(shown(window->LogowanieMenu) || shown(window->RekordMenu) || shown(window->OperacjaMenu));
  // Tabs and server menus come with the connection all the same.
  EXPECT_GT(window->PageControl1->count(), 0);
  window.reset();

  TestServer old{{"--wersja", "2003.01.01"}};
  ASSERT_TRUE(old.started());
  start(catalogue(1, old.port(), "anna"));
  window->Zmiehas1->setEnabled(true);
  window->Zmiehas1->trigger();
  EXPECT_EQ(plain.back(), "Operacja nie jest dostępna dla tej wersji serwera"_cp);
}

TEST_F(MainWindowTest, TheSettingsDecideTheLoanSlipMenus) {
  struct Case {
    std::string settings;
    bool visible, enabled, print;
  } cases[] = {
      {"[REZERWACJA]\nkwit=rewers.txt\ndrukuj=1\n", true, true, true},
      {"[REZERWACJA]\nkwit=rewers.txt\n[ZESTAWIENIA]\nzapis=N\n", true, false, false},
      {"[REZERWACJA]\ndrukuj=1\n", false, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.settings);
    start(c.settings);
    EXPECT_EQ(window->RezerwacjeMenu->menuAction()->isVisible(), c.visible);
    EXPECT_EQ(window->RezerwacjeMenu->menuAction()->isEnabled(), c.visible && c.enabled);  // hidden counts as disabled
    EXPECT_EQ(window->Dukujrewersy1->isChecked(), c.print);
    EXPECT_EQ(window->Drukarkarewersw1->isEnabled(), c.print);
    // Without Z39.50 or import sources there is nothing to fetch from.
    EXPECT_FALSE(window->PobierzMenu->menuAction()->isVisible());
    window->Dukujrewersy1->trigger();
    EXPECT_EQ(window->Dukujrewersy1->isChecked(), !c.print);
    EXPECT_EQ(window->Drukarkarewersw1->isEnabled(), !c.print);
    EXPECT_EQ(Settings().printSlips, !c.print);
    window.reset();
  }
}

TEST_F(MainWindowTest, LogoutClosesTheZ39WindowAndTheImportWindow) {
  ASSERT_TRUE(server.started());
  zuva_test::Z3950Target target;
  start(catalogue(1, server.port(), "anna") + "[Z3950_KATALOG1]\nnazwa=Cel\nip=127.0.0.1\nport=" +
        std::to_string(target.port()) + "\n[KDZ_KATALOG1]\nnazwa=Źródło\nip=127.0.0.1\nport=" +
        std::to_string(server.port()) + "\n");
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    loginAsAnna(*window);
    window->ProtokZ39501->trigger();
    window->SystemyZUVA1->trigger();
    TOknoKDZ& kdz = App()->OknoKDZ();
    ASSERT_FALSE(kdz.settings()->sources.empty());
    kdz.Polacz(*kdz.settings()->sources.front());
    ASSERT_NE(kdz.sourceSession(), nullptr);
    ASSERT_TRUE(App()->OknoZ3950().isVisible());
    ASSERT_TRUE(kdz.isVisible());

    window->LogoutButton->click();
    EXPECT_EQ(window->AccessState(), kLoggedOut);
    EXPECT_FALSE(App()->OknoZ3950().isVisible());
    EXPECT_FALSE(kdz.isVisible());
    EXPECT_EQ(kdz.sourceSession(), nullptr);
    // The catalogue stays connected for the next login.
    EXPECT_NE(window->Session(), nullptr);
  }
}

TEST_F(MainWindowTest, TheArrowsAppearOnlyWhenTheButtonsDoNotFit) {
  ASSERT_TRUE(server.started());
  start(catalogue(1, server.port(), "anna"));
  loginAsAnna(*window);
  window->resize(2400, 600);
  QApplication::processEvents();
  window->UstawStrzalki();
  EXPECT_FALSE(shown(window->LeftSpeedButton));
  window->ButtonSpace->setFixedWidth(60);
  QApplication::processEvents();
  window->UstawStrzalki();
  EXPECT_TRUE(shown(window->LeftSpeedButton) && shown(window->RightSpeedButton));
  window->LeftSpeedButton->click();  // at the left end: nothing
  EXPECT_EQ(window->EditButtons->x(), 0);
  window->RightSpeedButton->click();
  EXPECT_EQ(window->EditButtons->x(), -10);
  window->LeftSpeedButton->click();
  EXPECT_EQ(window->EditButtons->x(), 0);
}

// The librarian's road: a key typed into the search field and "Szukaj" on an index tab, the entry
// selected, "Otwórz", a field changed, saved; the server holds the new value and every index tab
// shows the record with it.
TEST_F(MainWindowTest, SearchOpenChangeSaveAndEveryTabFollows) {
  ASSERT_TRUE(server.started());
  start(catalogue(1, server.port(), "anna"));
  loginAsAnna(*window);
  ASSERT_EQ(window->AccessState(), kLoggedInTyped);
  Zakladki& tabs = window->Tabs();
  ASSERT_FALSE(tabs.Sheets().empty());
  my_sheet* author = tabs.Sheets().front();
  ASSERT_EQ(author->caption(), "Autor");
  ASSERT_EQ(tabs.CurrentSheet(), author);

  window->Edit1->setText("Prus");
  window->Button2->click();
  ASSERT_NE(author->browser(), nullptr);
  const std::string key = author->browser()->SelectedKey;
  ASSERT_FALSE(key.empty());
  auto lines = author->server()->rows(key);
  ASSERT_TRUE(lines.has_value());
  EXPECT_NE(lines->front().find("Prus"), std::string::npos) << lines->front();
  // Selecting the entry put its identifier into the identifier history.
  const std::string id = platform::fromQt(window->ComboBox1->currentText());
  ASSERT_FALSE(id.empty());
  EXPECT_EQ(id[0], 'A');

  window->OtworzButton->click();
  TOknoEdycji& editor = App()->OknoEdycji();
  ASSERT_EQ(editor.count(), 1);
  auto* year = editor.active()->findChild<QLineEdit*>("ROK");
  ASSERT_NE(year, nullptr);
  year->setText("1877");
  editor.save_record();
  ASSERT_EQ(editor.count(), 0) << (boxes.empty() ? std::string() : boxes.back());

  // Every index tab that lists the book, shown, has the record selected and shows the new year.
  const std::vector<std::string> bookIndexes = {"Autor", "Tytuł"_cp, "Hasło przedmiotowe"_cp,
                                                "Rok wydania", "Wydawca"};
  int checked = 0;
  for (my_sheet* sheet : tabs.Sheets()) {
    if (std::find(bookIndexes.begin(), bookIndexes.end(), sheet->caption()) == bookIndexes.end()) continue;
    ++checked;
    SCOPED_TRACE(sheet->caption());
    window->PageControl1->setCurrentWidget(sheet);
    ASSERT_TRUE(sheet->built());
    const std::string selected = sheet->browser()->SelectedKey;
    ASSERT_FALSE(selected.empty());
    auto rows = sheet->server()->rows(selected);
    ASSERT_TRUE(rows.has_value());
    EXPECT_NE(rows->front().find("1877"), std::string::npos) << rows->front();
  }
  EXPECT_EQ(checked, int(bookIndexes.size()));
  App()->OknoEdycji().end_edit_session();
}

// A query run from the menus shows its result set in this window's "Kolekcja zdalna" tab: an
// elementary question, the compound query, and the last query run again after a filter change.
TEST_F(MainWindowTest, TheMenusQueriesShowTheirResultSetInTheRemoteTab) {
  ASSERT_TRUE(server.started());
  start(catalogue(1, server.port(), "anna"));
  Zakladki& tabs = window->Tabs();
  ASSERT_FALSE(tabs.Sheets().empty());
  my_sheet* first = tabs.Sheets().front();
  const QueryHistory& history = App()->CurrentCatalogue()->History();
  // The remote tab is current and shows the newest result set of the history.
  auto expectShown = [&](const std::string& where) {
    SCOPED_TRACE(where);
    ASSERT_FALSE(history.numbers.empty());
    ASSERT_NE(tabs.CurrentSheet(), nullptr);
    EXPECT_EQ(tabs.CurrentSheet()->caption(), "Kolekcja zdalna");
    EXPECT_EQ(window->Session()->RemoteCollection(), std::stoi(history.numbers.back()));
    window->PageControl1->setCurrentWidget(first);
  };

  // "Nowości" asks nothing: it runs at once.
  QAction* nowosci = nullptr;
  for (QAction* a : window->ElementarneMenu->actions())
    if (a->text() == QString::fromUtf8("Nowości")) nowosci = a;
  ASSERT_NE(nowosci, nullptr);
  nowosci->trigger();
  expectShown("Nowości");
  EXPECT_EQ(history.numbers.size(), 1u);

  zuva_test::whenShown<TOknoZlozone>([](TOknoZlozone& d) {
    d.Edit1->setText(platform::toQt("\"Autor\" POCZĄTEK \"prus\""_cp));
    d.Button1->click();
  });
  window->Zoone1->trigger();
  expectShown("Złożone");
  EXPECT_EQ(history.numbers.size(), 2u);

  const std::string before = history.numbers.back();
  zuva_test::whenShown<TOknoFiltrow>([](TOknoFiltrow& d) {
    ASSERT_FALSE(d.Boxes().empty());
    d.Boxes().front()->setChecked(true);
    d.Button1->click();
  });
  window->Filtr1->trigger();
  expectShown("Filtry");
  EXPECT_EQ(history.numbers.size(), 2u);
  EXPECT_NE(history.numbers.back(), before);  // the last query ran again in its place
  EXPECT_TRUE(plain.empty()) << (plain.empty() ? "" : plain.front());
}

// "Idź do" sends what was typed: "A1" with "A12" in the history asks for A1, not A12.
TEST_F(MainWindowTest, IdzDoGoesToTheIdentifierTypedNotOneFromTheHistory) {
  ASSERT_TRUE(server.started());
  start(catalogue(1, server.port(), "anna"));
  window->show();
  window->activateWindow();
  ASSERT_TRUE(zuva_test::waitFor([&] { return QApplication::activeWindow() == window.get(); }));
  window->Tabs().PushIdentifier("A12");
  QLineEdit* box = window->ComboBox1->lineEdit();
  box->clear();
  box->setFocus();
  ASSERT_TRUE(zuva_test::waitFor([&] { return box->hasFocus(); }));
  const std::size_t before = server.trace().size();
  QTest::keyClicks(box, "A1");
  EXPECT_EQ(box->text(), "A1");
  QTest::keyClick(box, Qt::Key_Return);
  EXPECT_EQ(platform::fromQt(window->ComboBox1->currentText()), "A1");
  const std::string requests = server.trace().substr(before);
  session::zuva_files* files = app.Session();
  ASSERT_NE(files, nullptr);
  // The author tab seeks the record by its number followed by "X" and the tab's prefix.
  EXPECT_NE(requests.find("'" + files->DisplayToRecordNumber("A1") + "X"), std::string::npos) << requests;
  EXPECT_EQ(requests.find("'" + files->DisplayToRecordNumber("A12") + "X"), std::string::npos) << requests;
  // The history is still offered in the drop-down list.
  EXPECT_EQ(window->ComboBox1->itemText(0), "A12");
}

// Pobierz takes the selected Z39.50 record into a tab of the form U; saved, it is a book the main
// window finds. The catalogue's "format" value keeps 1XX fields under their own tags.
TEST_F(MainWindowTest, PobierzTakesAZ3950RecordIntoTheMarcFormAndSavesABook) {
  if (!zuva_test::YazZtest::available()) GTEST_SKIP() << "yaz-ztest is not available";
  zuva_test::YazZtest target;
  ASSERT_TRUE(target.started());
  struct Case {
    std::vector<std::string> serverArgs;
    std::string realTag;  // "100R.1.1.1.1" of the editor's record
  };
  for (const Case& c : {Case{{"--marc-form"}, "100"}, Case{{"--marc-form", "--config", "format=X"}, ""}}) {
    SCOPED_TRACE(c.serverArgs.back());
    boxes.clear();
    TestServer marc(c.serverArgs);
    ASSERT_TRUE(marc.started());
    start(catalogue(1, marc.port(), "anna") + "[Z3950]\nquestion=Q.1|@|T.1|5|\n[Z3950_KATALOG1]\nnazwa=Ztest\n"
          "ip=127.0.0.1\nport=" + std::to_string(target.port()) + "\nbaza=Default\nv=0\nq=0\n"
          "[Z3950_FORMAT1]\nnazwa=Opis\nU=" + zuva_test::fixture("z3950/U.scr") + "\n");
    loginAsAnna(*window);
    ASSERT_EQ(window->AccessState(), kLoggedInTyped);
    TOknoZ3950& z = App()->OknoZ3950();
    App()->OknoZ3950().Pokaz();
    EXPECT_FALSE(z.fetchButton()->isEnabled());  // no hits yet
    zuva_test::whenModalShown([](QWidget*) { forms::TOknoParametrow::instance().executeButton()->click(); });
    z.ZapytanieClick();
    ASSERT_NE(z.browser(), nullptr) << (boxes.empty() ? std::string() : boxes.back());
    ASSERT_TRUE(z.fetchButton()->isEnabled());
    // The librarian clicks the first hit.
    ASSERT_FALSE(z.browser()->cells().empty());
    z.browser()->cells().front()->LMclick();
    ASSERT_FALSE(z.browser()->SelectedKey.empty());

    z.fetchButton()->click();
    TOknoEdycji& editor = App()->OknoEdycji();
    ASSERT_EQ(editor.count(), 1) << (boxes.empty() ? std::string() : boxes.back());
    const edit_sheet* sheet = editor.active();
    EXPECT_EQ(sheet->formName(), "U");
    EXPECT_EQ(sheet->record().GetValue("100R.1.1.1.1"), c.realTag);
    const std::string author = sheet->record().GetValue("100Z.1.1.1.1");
    ASSERT_EQ(author.rfind("^a", 0), 0u) << author;
    const std::string surname = author.substr(2, author.find_first_of(", ", 2) - 2);
    // The target's record has no year, which a book needs: the server refuses it until the
    // librarian adds one.
    EXPECT_EQ(sheet->record().GetValue("260Z.1.1.1.1"), "^aPenguin");
    editor.save_record();
    ASSERT_EQ(editor.count(), 1);
    EXPECT_EQ(sheet->errorsMemo()->toPlainText(), "Rok wydania jest wymagany");
    auto* publication = sheet->findChild<QLineEdit*>("260Z.1.1.1.1");
    ASSERT_NE(publication, nullptr);
    publication->setText("^aLondyn ^bPenguin ^c1987");
    boxes.clear();
    editor.save_record();
    ASSERT_EQ(editor.count(), 0) << platform::cp1250ToUtf8(boxes.empty() ? std::string() : boxes.back());

    // The main window's author index lists the new book.
    window->Edit1->setText(platform::toQt(surname));
    window->Button2->click();
    my_sheet* authors = window->Tabs().CurrentSheet();
    ASSERT_NE(authors->browser(), nullptr);
    auto rows = authors->server()->rows(authors->browser()->SelectedKey);
    ASSERT_TRUE(rows.has_value());
    EXPECT_NE(rows->front().find(surname), std::string::npos) << rows->front();

    // Taken over again, it is the same book: refused as a duplicate.
    z.fetchButton()->click();
    ASSERT_EQ(editor.count(), 1);
    editor.active()->findChild<QLineEdit*>("260Z.1.1.1.1")->setText("^aLondyn ^bPenguin ^c1987");
    editor.save_record();
    ASSERT_EQ(editor.count(), 1);
    EXPECT_EQ(editor.active()->errorsMemo()->toPlainText().toStdString().rfind("Taki rekord", 0), 0u)
        << editor.active()->errorsMemo()->toPlainText().toStdString();
    answer = session::ID_NO;
    editor.close_record();
    answer = session::ID_OK;
    ASSERT_EQ(editor.count(), 0);
    z.hide();
    App()->OknoEdycji().end_edit_session();
    window.reset();
  }
}

// The program ends when its main window closes, whatever other windows are open: the links
// window does not keep a process without its session alive.
TEST_F(MainWindowTest, ClosingTheMainWindowEndsTheProgramWithTheLinksWindowOpen) {
  ASSERT_TRUE(server.started());
  start(catalogue(1, server.port(), "anna"));
  session::zuva_files* s = window->Session();
  ASSERT_NE(s, nullptr);
  App()->OknoPowiazan().ShowLinks(*App()->CurrentCatalogue(), s->DisplayToRecordNumber("A1"), "struktura");
  TOknoPowiazan& links = App()->OknoPowiazan();
  ASSERT_TRUE(links.isVisible());

  bool timedOut = false;
  QTimer::singleShot(0, window.get(), [this] { window->close(); });
  QTimer guard;
  guard.setSingleShot(true);
  QObject::connect(&guard, &QTimer::timeout, [&] {
    timedOut = true;
    QCoreApplication::exit(1);
  });
  guard.start(10000);
  EXPECT_EQ(QCoreApplication::exec(), 0);
  EXPECT_FALSE(timedOut);
  EXPECT_FALSE(window->isVisible());
  EXPECT_FALSE(links.isVisible());
  EXPECT_EQ(windows::CurrentFiles(), nullptr);
}

// Sends typed characters to whatever control has the keyboard focus, as the keyboard does.
void typeText(const QString& text) {
  for (const QChar c : text) {
    QWidget* target = QApplication::focusWidget();
    ASSERT_NE(target, nullptr);
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
    QApplication::sendEvent(target, &release);
  }
}

// The classic road: a classic server's single form (the empty name) opens the record chosen in
// the main window; the librarian types the author as "first name surname", clicks the place and
// types it; the form's leave script turns the author round and the place gets the typing; the
// record is saved.
TEST_F(MainWindowTest, AClassicRecordIsOpenedEditedAndSavedThroughTheMainWindow) {
  TestServer classic({"--kind", "ZUVA1"});
  ASSERT_TRUE(classic.started());
  start(catalogue(1, classic.port(), "anna"));
  loginAsAnna(*window);
  ASSERT_EQ(window->AccessState(), kLoggedInClassic);
  ASSERT_TRUE(App()->OknoEdycji().has_form(""));

  // Whatever happens below, no record stays open for the tests after this one.
  struct CloseRecords {
    ~CloseRecords() {
      TOknoEdycji& w = App()->OknoEdycji();
      const session::ScopedMessageBoxHook no([](session::MessageKind, const std::string&) { return session::ID_NO; });
      while (w.count() > 0) {
        const int before = w.count();
        w.close_record();
        if (w.count() == before) break;
      }
      App()->OknoEdycji().end_edit_session();
    }
  } closeRecords;

  // "Lalka" by Prus is record 5 of the classic catalogue.
  const std::string id = "5";
  window->ComboBox1->setEditText(QString::fromStdString(id));
  window->Button1->click();
  EXPECT_EQ(platform::fromQt(window->ComboBox1->currentText()), id);

  window->OtworzButton->click();
  TOknoEdycji& editor = App()->OknoEdycji();
  ASSERT_EQ(editor.count(), 1) << (boxes.empty() ? std::string() : boxes.back());
  edit_sheet* sheet = editor.active();
  auto* author = sheet->findChild<QLineEdit*>("AUTOR");
  auto* place = sheet->findChild<QLineEdit*>("MIEJSCE");
  ASSERT_NE(author, nullptr);
  ASSERT_NE(place, nullptr);
  editor.raise();
  editor.activateWindow();
  QApplication::setActiveWindow(&editor);
  ASSERT_TRUE(zuva_test::waitFor([&] { return QApplication::activeWindow() == &editor; }));

  author->setFocus();
  ASSERT_TRUE(zuva_test::waitFor([&] { return sheet->currentField() == "AUTOR"; }));
  author->selectAll();
  typeText(QString::fromUtf8("Halina Poświatowska"));
  place->setFocus();
  ASSERT_TRUE(zuva_test::waitFor([&] { return sheet->currentField() == "MIEJSCE"; }));
  place->selectAll();
  typeText(QString::fromUtf8("Kraków"));
  EXPECT_EQ(author->text(), QString::fromUtf8("Poświatowska, Halina"));
  EXPECT_EQ(place->text(), QString::fromUtf8("Kraków"));

  editor.save_record();
  ASSERT_EQ(editor.count(), 0) << (boxes.empty() ? std::string() : boxes.back());
  session::TZuvaClient other("127.0.0.1", classic.port(), {}, zuva_test::serverWaits(2000, 10));
  TEdycja ewa(other);
  std::string result;
  ewa.login_with_right("ewa", "ewa-haslo", result);
  auto stored = ewa.edit_request_open(id);
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(stored->GetValue("AUTOR"), "Poświatowska, Halina"_cp);
  EXPECT_EQ(stored->GetValue("MIEJSCE"), "Kraków"_cp);
  ewa.edit_request_close(id, platform::showPlainMessage);
}

}  // namespace
