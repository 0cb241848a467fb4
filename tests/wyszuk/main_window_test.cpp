// wyszuk_tcp's main window through its settings file and its real widgets, against the test
// catalogue server (and yaz-ztest for the hits): the first destination with its login, the
// failures of a destination, switching and closing while records are open, the destination
// commands, the display formats, the results browser and the settings written back.
#include "wyszuk/main_window.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <memory>

#include "common/startup_test_util.h"
#include "common/dialog_answer.h"
#include "common/free_port.h"
#include "common/test_server.h"
#include "common/test_support.h"
#include "common/yaz_ztest.h"
#include "forms/form_engine.h"
#include "forms/lm_browser.h"
#include "platform/codepage.h"
#include "platform/message_dialog.h"
#include "retrieval/ala_coder.h"
#include "retrieval/marc_state.h"
#include "retrieval/z3950_client.h"
#include "retrieval/z3950_query.h"
#include "session/coder.h"
#include "session/ini_file.h"
#include "session/lm_socket.h"
#include "session/message_boxes.h"
#include "windows/application.h"
#include "windows/main/login_dialog.h"
#include "windows/queries/z3950_window.h"
#include "windows/editor/record_editor.h"
#include "catalogue/index_source.h"
#include "window_fixture.h"

using namespace wyszuk;
using platform::literals::operator""_cp;
using startup_test::Folder;
using startup_test::writeSettings;
using zuva_test::countLines;
using zuva_test::TestServer;

namespace {

const std::string kPassword = "Tajne-hasło1";  // anna's, UTF-8

// Answers the login dialog once: the password given (none cancels); a refused login is then
// cancelled. The preset name it showed is kept.
struct LoginAnswer {
  explicit LoginAnswer(std::string utf8Password) : password(std::move(utf8Password)) {
    zuva_test::whenModalShown([this](QWidget* w) {
      auto* d = qobject_cast<windows::TOknoLogowania*>(w);
      ASSERT_NE(d, nullptr);
      shown = true;
      preset = d->Edit1->text().toStdString();
      if (password.empty()) {
        d->reject();
        return;
      }
      d->Edit2->setText(QString::fromStdString(password));
      d->Button1->click();
      if (d->isVisible()) d->reject();
    });
  }
  std::string password;
  bool shown = false;
  std::string preset;
};

using NoDialog = zuva_test::NoDialogs;

std::vector<std::string> texts(QMenu* menu) {
  std::vector<std::string> out;
  for (QAction* a : menu->actions()) out.push_back(a->text().toStdString());
  return out;
}

std::string cellsText(QWidget* panel) {
  std::string out;
  for (QLabel* l : panel->findChildren<QLabel*>()) out += l->text().toStdString() + "\n";
  return out;
}

class WyszukWindowTest : public wyszuk_test::WyszukWindowFixture {
 protected:
  // A destination section on a port.
  static std::string wynik(int n, int port, const std::string& caption = "Katalog", const std::string& user = "anna") {
    return "[WYNIK" + std::to_string(n) + "]\nnazwa=" + caption + "\nIP=127.0.0.1\nport=" + std::to_string(port) +
           "\nuser=" + user + "\n";
  }
  // Starts the program over a settings file of that text (UTF-8) in the folder.
  void start(const std::string& utf8) {
    // No exchange log unless the test names one (in its own [Z3950] section).
    const std::string log = utf8.find("[Z3950]") == std::string::npos ? "[Z3950]\nlog=-\n" : "";
    startOver(log + utf8);
  }
  // Selects the destination's entry n (from the first) as a click does; its display identifier.
  std::string selectEntry(int n) {
    windows::zuva_serwer* source = window->destinationSource();
    std::string key = source->first();
    for (int i = 0; i < n; ++i) key = source->next(key);
    window->destinationBrowser()->SelectKey(key);
    return window->History2->currentText().toStdString();
  }
};

TEST_F(WyszukWindowTest, StartsOnTheFirstDestinationLogsInAndWritesItsSettingsBack) {
  TestServer server;
  ASSERT_TRUE(server.started());
  LoginAnswer login(kPassword);
  start("[ŹRÓDŁO1]\nnazwa=&Biblioteka\nip=127.0.0.1\nv=2\nq=1\n[Z3950]\nlog=-\nsource=0\nquestion=Q.1|\x1b" "1|\nsimple=%X%\n" +
        wynik(1, server.port()) + "[EDYCJA]\nskala=1,25\n");
  EXPECT_TRUE(login.shown);
  EXPECT_EQ(login.preset, "anna");
  EXPECT_EQ(window->windowTitle().toStdString(), "PRZENOSZENIE (protokół Z39.50): Biblioteka -> Katalog");
  EXPECT_EQ(window->Edit2->text().toStdString(), "&Biblioteka");
  EXPECT_EQ(window->RadioGroup1->checkedId(), 2);
  EXPECT_EQ(window->RadioGroup2->checkedId(), 1);
  EXPECT_EQ(window->marcState().charset, &session::utf_to_win());

  EXPECT_FALSE(window->EditButtons->isHidden());
  EXPECT_EQ(texts(window->NowyMenu), (std::vector<std::string>{"Książka", "Artykuł"}));
  const std::vector<std::string> indexes = texts(window->IndeksMenu);
  ASSERT_FALSE(indexes.empty());
  EXPECT_EQ(indexes.front(), "Autor");
  EXPECT_FALSE(window->PobierzButton->isEnabled());
  EXPECT_FALSE(window->KonwertujButton->isEnabled());
  EXPECT_FALSE(window->marcState().keep1xx);
  // The destination is the application's catalogue, browsed over index 0 on the right.
  ASSERT_NE(window->destination(), nullptr);
  EXPECT_EQ(app.CurrentCatalogue(), window->destination());
  ASSERT_NE(window->destinationBrowser(), nullptr);
  EXPECT_EQ(window->destinationBrowser()->panel(), window->Panel7);
  EXPECT_EQ(window->destinationBrowser()->cellHeight(), 90);
  EXPECT_NE(cellsText(window->Panel7), "");
  EXPECT_EQ(plain, std::vector<std::string>{});

  // The second index from its first entry.
  window->IndeksMenu->actions()[1]->trigger();
  EXPECT_EQ(window->destinationSource()->Cursor(), app.Session()->Indexes()[1].get());

  // The values are written back when the window closes: the queries as they were read, the
  // scale as set.
  forms::form_settings().scale = 1.5;
  EXPECT_TRUE(window->close());
  EXPECT_EQ(app.CurrentCatalogue(), nullptr);
  session::IniFile written(folder.file("WYSZUK_TCP.INI"));
  EXPECT_EQ(written.ReadString("Z3950", "question", ""), "Q.1|\x1b" "1|");
  EXPECT_EQ(written.ReadString("Z3950", "simple", ""), "%X%");
  EXPECT_EQ(written.ReadString("Z3950", "source", ""), "0");
  EXPECT_EQ(written.ReadString("EDYCJA", "skala", ""), "1,5");
  EXPECT_EQ(written.ReadString("Z3950", "log", ""), "-");
}

TEST_F(WyszukWindowTest, ARefusedLoginLeavesTheDestinationBrowsable) {
  TestServer server;
  ASSERT_TRUE(server.started());
  LoginAnswer login("zle-haslo");
  start(wynik(1, server.port()));
  EXPECT_TRUE(login.shown);
  ASSERT_EQ(plain.size(), 1u);  // the server's refusal
  EXPECT_TRUE(window->EditButtons->isHidden());
  ASSERT_NE(window->destinationBrowser(), nullptr);
  EXPECT_NE(cellsText(window->Panel7), "");
  EXPECT_EQ(app.CurrentCatalogue()->EditClient(), nullptr);
  // Without a login there is nothing to open.
  selectEntry(0);
  window->OtworzButtonClick();
  EXPECT_EQ(windows::App()->OknoEdycji().count(), 0);
}

TEST_F(WyszukWindowTest, TheServersConfigurationDecidesLoginAndTheMarcRule) {
  struct Case {
    const char* name;
    std::vector<std::string> serverArgs;
    bool login;
    bool keep1xx;
  };
  const std::vector<Case> cases = {
      {"no editing", {"--config", "edycja=0"}, false, false},
      {"a MARC format", {"--config", "format=MARC21"}, true, true},
      {"no format", {}, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestServer server(c.serverArgs);
    ASSERT_TRUE(server.started());
    std::unique_ptr<LoginAnswer> login;
    std::unique_ptr<NoDialog> none;
    if (c.login) login = std::make_unique<LoginAnswer>(kPassword);
    else none = std::make_unique<NoDialog>();
    start(wynik(1, server.port()));
    if (login) {
      EXPECT_TRUE(login->shown);
    }
    EXPECT_EQ(window->EditButtons->isHidden(), !c.login);
    EXPECT_NE(window->destinationBrowser(), nullptr);
    if (c.login) {
      EXPECT_EQ(window->marcState().keep1xx, c.keep1xx);
    }
    window.reset();
  }
}

TEST_F(WyszukWindowTest, StartsWithoutADestinationOrASource) {
  {
    SCOPED_TRACE("a closed port");
    NoDialog none;
    start("[ŹRÓDŁO1]\nnazwa=Jedno\n[Z3950]\nlog=-\nsource=7\n" + wynik(1, zuva_test::freeLoopbackPort(), "Nigdzie"));
    ASSERT_EQ(plain.size(), 1u);
    EXPECT_NE(plain[0], "");
    EXPECT_EQ(window->destinationBrowser(), nullptr);
    EXPECT_EQ(window->destination(), nullptr);
    EXPECT_EQ(app.CurrentCatalogue(), nullptr);
    EXPECT_TRUE(window->IndeksMenu->actions().isEmpty());
    EXPECT_TRUE(window->Panel7->findChildren<QLabel*>().isEmpty());
    // Source 7 does not exist: none is chosen.
    EXPECT_EQ(window->source(), nullptr);
    EXPECT_EQ(window->windowTitle().toStdString(), "PRZENOSZENIE (protokół Z39.50):  -> Nigdzie");
    // Nothing happens without a destination browser.
    window->History2->setEditText("A1");
    window->Button4Click();
    window->OtworzButtonClick();
    window->UsunButtonClick();
    window->Button5Click();
    EXPECT_TRUE(window->close());
    window.reset();
  }
  {
    SCOPED_TRACE("no destinations");
    plain.clear();
    NoDialog none;
    start("");
    EXPECT_EQ(plain, std::vector<std::string>{});
    EXPECT_EQ(window->windowTitle().toStdString(), "PRZENOSZENIE (protokół Z39.50):  -> ");
    EXPECT_TRUE(window->WynikMenu->actions().isEmpty());
  }
}

TEST_F(WyszukWindowTest, SwitchingAndClosingWaitForOpenRecords) {
  TestServer server;
  ASSERT_TRUE(server.started());
  auto login = std::make_unique<LoginAnswer>(kPassword);
  start(wynik(1, server.port(), "Pierwszy") + wynik(2, server.port(), "Drugi"));
  ASSERT_TRUE(login->shown);
  const std::string id = selectEntry(0);
  window->OtworzButton->click();
  ASSERT_EQ(windows::App()->OknoEdycji().count(), 1);
  windows::Catalogue* first = window->destination();
  const QString title = window->windowTitle();

  window->WynikMenu->actions()[1]->trigger();
  EXPECT_FALSE(window->close());
  EXPECT_EQ(boxes, (std::vector<std::string>(2, "Najpierw należy zamknąć otwarte rekordy!")));
  EXPECT_EQ(window->destination(), first);
  EXPECT_EQ(window->windowTitle(), title);
  EXPECT_EQ(windows::App()->OknoEdycji().count(), 1);
  EXPECT_EQ(countLines(server.trace(), "200 X " + id), 0);  // the lock is kept
  EXPECT_EQ(countLines(server.trace(), "128 user="), 0);
  EXPECT_EQ(window->History2->currentText().toStdString(), id);  // the refused switch keeps it

  // With nothing open the switch logs the editing client out before the new session.
  answer = session::ID_NO;
  windows::App()->OknoEdycji().close_record();
  ASSERT_EQ(windows::App()->OknoEdycji().count(), 0);
  login = std::make_unique<LoginAnswer>("");
  window->WynikMenu->actions()[1]->trigger();
  EXPECT_TRUE(login->shown);
  const std::string trace = server.trace();
  const std::size_t logout = trace.find("128 user=\n");
  ASSERT_NE(logout, std::string::npos);
  EXPECT_NE(trace.find("\n30\n", logout), std::string::npos);  // the new session after it
  EXPECT_EQ(window->windowTitle().toStdString(), "PRZENOSZENIE (protokół Z39.50):  -> Drugi");
  EXPECT_NE(window->destination(), nullptr);
  EXPECT_NE(window->destination(), first);
  EXPECT_TRUE(window->EditButtons->isHidden());
  EXPECT_FALSE(window->PobierzButton->isEnabled());
  EXPECT_FALSE(window->KonwertujButton->isEnabled());

  // The history named records of the first catalogue: none of them reaches the second one.
  EXPECT_EQ(window->History2->count(), 0);
  EXPECT_EQ(window->History2->currentText().toStdString(), "");
  boxes.clear();
  window->UsunButton->click();
  window->OtworzButton->click();
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(countLines(server.trace(), "200 D " + id), 0);
  EXPECT_EQ(countLines(server.trace(), "200 O " + id), 1);  // only the first catalogue's opening
}

TEST_F(WyszukWindowTest, DestinationCommands) {
  TestServer server;
  ASSERT_TRUE(server.started());
  LoginAnswer login(kPassword);
  start(wynik(1, server.port()));
  ASSERT_TRUE(login.shown);

  // The history: newest on top, a repeated selection not added again.
  const std::string a = selectEntry(0);
  const std::string b = selectEntry(1);
  ASSERT_NE(a, b);
  selectEntry(1);
  ASSERT_EQ(window->History2->count(), 2);
  EXPECT_EQ(window->History2->itemText(0).toStdString(), b);
  EXPECT_EQ(window->History2->itemText(1).toStdString(), a);

  // "Idź do" an unknown identifier shows the first entry.
  window->History2->setEditText("Z999999");
  window->Button4->click();
  forms::LMBrowser* browser = window->destinationBrowser();
  ASSERT_FALSE(browser->cells().empty());
  EXPECT_EQ(browser->cells().front()->key(), window->destinationSource()->first());

  // "Szukaj" selects the entry found (nothing selected before), and its identifier tops the history.
  browser->SelectedKey.clear();
  const int listed = window->History2->count();
  window->Edit4->setText("Z");
  window->Button5->click();
  EXPECT_FALSE(browser->SelectedKey.empty());
  EXPECT_EQ(window->History2->count(), listed + 1);

  // "Otwórz rekord" with the form of the identifier's letter.
  window->History2->setEditText(QString::fromStdString(a));
  window->OtworzButton->click();
  ASSERT_EQ(windows::App()->OknoEdycji().count(), 1);
  EXPECT_EQ(countLines(server.trace(), "200 O " + a), 1);

  // "Dodaj rekord": the popup's item starts a new record of its form.
  window->NowyButton->click();
  EXPECT_TRUE(window->NowyMenu->isVisible());
  window->NowyMenu->actions()[0]->trigger();
  window->NowyMenu->hide();
  EXPECT_EQ(windows::App()->OknoEdycji().count(), 2);

  // "Usuń rekord" after the question.
  window->History2->setEditText(QString::fromStdString(b));
  boxes.clear();
  window->UsunButton->click();
  ASSERT_FALSE(boxes.empty());
  EXPECT_NE(boxes.front().find(b), std::string::npos);
  EXPECT_EQ(countLines(server.trace(), "200 D " + b), 1);

  // Typed into the box, an identifier stays as typed: no completion from the history rewrites it,
  // so "Idź do" and the record commands take what the user sees.
  window->show();
  window->activateWindow();
  QLineEdit* box = window->History2->lineEdit();
  box->clear();
  box->setFocus();
  ASSERT_TRUE(zuva_test::waitFor([&] { return box->hasFocus(); }));
  const std::string typed = a.substr(0, a.size() - 1);
  QTest::keyClicks(box, QString::fromStdString(typed));
  EXPECT_EQ(box->text().toStdString(), typed);
  EXPECT_EQ(window->History2->currentText().toStdString(), typed);
}

TEST_F(WyszukWindowTest, AClassicDestinationOpensARecordWithItsOneForm) {
  TestServer server({"--kind", "ZUVA1"});
  ASSERT_TRUE(server.started());
  LoginAnswer login(kPassword);
  start(wynik(1, server.port()));
  ASSERT_TRUE(login.shown);
  const std::string id = selectEntry(0);
  ASSERT_FALSE(id.empty());
  ASSERT_TRUE(id[0] == ' ' || (id[0] >= '0' && id[0] <= '9')) << id;
  window->OtworzButton->click();
  EXPECT_EQ(windows::App()->OknoEdycji().count(), 1);
}

TEST_F(WyszukWindowTest, DisplayFormatsGoodFaultyAndMissing) {
  NoDialog none;
  const std::string good = zuva_test::fixture("z3950/U.scr");
  const std::string faulty = zuva_test::fixture("scripts/faulty.act");
  start("[FORMAT1]\nnazwa=Opis\nplik=" + good + "\nA=" + faulty + "\nC=brak.scr\n[FORMAT2]\nnazwa=Drugi\nU=" + good + "\n");
  const retrieval::MarcReaderState& state = window->marcState();
  EXPECT_NE(state.displayProgram('U'), nullptr);
  EXPECT_EQ(state.displayProgram('A'), nullptr);
  EXPECT_EQ(state.displayProgram('C'), nullptr);
  EXPECT_EQ(std::count(plain.begin(), plain.end(), "Brak pliku \"brak.scr\""), 1);
  EXPECT_GE(plain.size(), 2u);  // the compiler's own messages on the faulty file
  EXPECT_EQ(std::count_if(plain.begin(), plain.end(),
                          [](const std::string& t) { return t.rfind("Błąd kompilacji pliku", 0) == 0; }),
            0);
  const auto* first = state.displayProgram('U');
  plain.clear();
  window->FormatMenu->actions()[1]->trigger();
  EXPECT_EQ(plain, std::vector<std::string>{});
  EXPECT_NE(state.displayProgram('U'), nullptr);
  EXPECT_NE(state.displayProgram('U'), first);
  EXPECT_EQ(state.displayProgram('A'), nullptr);
}

TEST_F(WyszukWindowTest, TheApplicationsZ3950WindowReadsRecordsThroughAStateOfItsOwn) {
  NoDialog none;
  start("[ŹRÓDŁO1]\nnazwa=Jedno\nv=0\ndefault=C\n[FORMAT1]\nnazwa=Opis\nU=" + zuva_test::fixture("z3950/U.scr") +
        "\n");
  const retrieval::MarcReaderState& mine = window->marcState();
  windows::TOknoZ3950& other = windows::App()->OknoZ3950();
  const retrieval::MarcReaderState& theirs = other.marcState();
  EXPECT_EQ(mine.charset, &retrieval::plain_converter());
  EXPECT_EQ(mine.defaultKind, 'C');
  EXPECT_NE(mine.displayProgram('U'), nullptr);
  EXPECT_EQ(theirs.charset, &retrieval::ala_to_win());
  EXPECT_EQ(theirs.defaultKind, 'U');
  EXPECT_EQ(theirs.displayProgram('U'), nullptr);

  // A presentation chosen in one window is that window's alone, both ways.
  other.presentationGroup()->button(2)->click();
  EXPECT_EQ(theirs.charset, &session::utf_to_win());
  EXPECT_EQ(mine.charset, &retrieval::plain_converter());
  window->RadioGroup1->button(1)->click();
  EXPECT_EQ(mine.charset, &retrieval::ala_to_win());
  EXPECT_EQ(theirs.charset, &session::utf_to_win());

  // The window goes with its display programs; the other one's state is untouched by it.
  window.reset();
  EXPECT_EQ(theirs.charset, &session::utf_to_win());
  EXPECT_EQ(theirs.displayProgram('U'), nullptr);
  EXPECT_EQ(plain, std::vector<std::string>{});
}

TEST_F(WyszukWindowTest, TheHitsThroughTheSourcesPresentationAndCellHeight) {
  if (!zuva_test::YazZtest::available()) GTEST_SKIP() << "yaz-ztest is not installed";
  zuva_test::YazZtest target;
  ASSERT_TRUE(target.started());
  NoDialog none;
  start("[ŹRÓDŁO1]\nnazwa=Ztest\nip=127.0.0.1\nport=" + std::to_string(target.port()) +
        "\nbaza=Default\nv=0\ndefault=C\n[ŹRÓDŁO2]\nnazwa=Inne\nv=9\nq=7\n[FORMAT1]\nnazwa=Opis\nU=" +
        zuva_test::fixture("z3950/U.scr") + "\n");
  EXPECT_EQ(window->marcState().defaultKind, 'C');
  EXPECT_EQ(window->marcState().charset, &retrieval::plain_converter());
  retrieval::Z3950Client& client = window->client();
  ASSERT_TRUE(client.Connect("127.0.0.1", target.port(), "", ""));
  ASSERT_EQ(client.Search("Default", retrieval::EncodeTerm("5", retrieval::PrefixAttributes('!').value()), 7, 7), "");
  window->PokazWyniki();
  EXPECT_EQ(window->Edit3->text(), "5");
  forms::LMBrowser* hits = window->resultsBrowser();
  ASSERT_NE(hits, nullptr);
  EXPECT_EQ(hits->panel(), window->Panel5);
  EXPECT_NE(cellsText(window->Panel5), "");

  window->Button3->click();
  EXPECT_EQ(window->resultsBrowser()->cellHeight(), 112);
  window->Button2->click();
  EXPECT_EQ(window->resultsBrowser()->cellHeight(), 90);

  // The presentation choice changes the converter and keeps the hits.
  window->RadioGroup1->button(1)->click();
  EXPECT_EQ(window->marcState().charset, &retrieval::ala_to_win());
  EXPECT_NE(window->resultsBrowser(), nullptr);

  // Another source frees the hits and their count; its choices outside the groups leave them as
  // they are.
  window->ZrodloMenu->actions()[1]->trigger();
  EXPECT_EQ(window->resultsBrowser(), nullptr);
  EXPECT_EQ(window->Edit3->text(), "");
  EXPECT_EQ(window->RadioGroup1->checkedId(), 1);
  EXPECT_EQ(window->RadioGroup2->checkedId(), 0);
  EXPECT_EQ(window->windowTitle().toStdString(), "PRZENOSZENIE (protokół Z39.50): Inne -> ");
  EXPECT_EQ(plain, std::vector<std::string>{});
}

}  // namespace

// The destination server stops in the middle of a session: each action of the right half that
// talks to it (its indexes, both searches with their buttons and keys, opening and deleting a
// record, the list's buttons), clicked and typed as the user does, says the connection's text in
// one message, opens nothing and leaves the list as it was.
TEST_F(WyszukWindowTest, EachDestinationActionOnAStoppedServerSaysSoOnceAndChangesNothing) {
  TestServer server;
  ASSERT_TRUE(server.started());
  LoginAnswer login(kPassword);
  start(wynik(1, server.port()));
  ASSERT_NE(window->destinationBrowser(), nullptr);
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  selectEntry(1);
  window->Edit4->setText("Mickiewicz");
  auto keys = [&] {
    std::vector<std::string> out;
    for (forms::LMklatka* cell : window->destinationBrowser()->cells()) out.push_back(cell->key());
    return out;
  };
  session::TZuvaClient& client = window->destination()->Files()->Client();
  boxes.clear();
  plain.clear();
  server.stop();

  auto click = [](QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, w->rect().center()); };
  struct Row {
    std::string what;
    std::function<void()> act;
  };
  std::vector<Row> rows = {
      {"Szukaj by identifier", [&] { click(window->Button4); }},
      {"Enter in the identifier box", [&] { QTest::keyClick(window->History2->lineEdit(), Qt::Key_Return); }},
      {"Szukaj by text", [&] { click(window->Button5); }},
      {"Enter in the text field", [&] { QTest::keyClick(window->Edit4, Qt::Key_Return); }},
      {"Otwórz", [&] { click(window->OtworzButton); }},
      {"Usuń", [&] { click(window->UsunButton); }},
  };
  for (const char* name : {"LMhome", "LMpgdn", "LMend"})
    rows.push_back({std::string("the list's ") + name, [this, name] {
                      auto* b = window->Panel7->findChild<forms::LMbutton*>(name);
                      ASSERT_NE(b, nullptr);
                      QTest::mousePress(b, Qt::LeftButton);
                      QTest::mouseRelease(b, Qt::LeftButton);
                    }});
  for (QAction* a : window->IndeksMenu->actions())
    rows.push_back({"Indeks > " + a->text().toStdString(), [this, a] {
                      window->IndeksMenu->popup(QPoint(10, 10));
                      ASSERT_TRUE(QTest::qWaitForWindowExposed(window->IndeksMenu));
                      QTest::mouseClick(window->IndeksMenu, Qt::LeftButton, Qt::NoModifier,
                                        window->IndeksMenu->actionGeometry(a).center());
                    }});
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    boxes.clear();
    plain.clear();
    const std::vector<std::string> before = keys();
    {
      zuva_test::NoDialogs noDialogs;
      r.act();
      for (int i = 0; i < 3; ++i) QApplication::processEvents();
    }
    ASSERT_TRUE(client.Broken());
    EXPECT_EQ(plain.size() + boxes.size(), 1u);
    const std::string text = platform::cp1250ToUtf8(client.ErrorText());
    EXPECT_TRUE((plain == std::vector<std::string>{text}) || (boxes == std::vector<std::string>{text}))
        << (plain.empty() ? "" : plain.front()) << (boxes.empty() ? "" : boxes.front());
    EXPECT_EQ(keys(), before);
  }
}
