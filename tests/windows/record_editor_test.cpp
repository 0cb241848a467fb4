// The record editor against the test catalogue server, driven through its entry calls and its
// window's commands: opening, changing and saving records, new records from templates, refused
// saves and checks, releasing locks, broken connections and the end of an editing session.
#include "common/test_support.h"
#include "windows/editor/record_editor.h"
#include "windows/application.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <deque>
#include <sstream>

#include "common/message_capture.h"
#include "common/server_waits.h"
#include "common/test_server.h"
#include "forms/actions.h"
#include "platform/codepage.h"
#include "platform/message_dialog.h"
#include "session/message_boxes.h"
#include "session/zuva_files.h"
#include "windows/editor/edit_forms_setup.h"

using namespace windows;
using platform::literals::operator""_cp;
using session::my_record;
using session::MessageKind;
using zuva_test::TestServer;

namespace {

session::ConnectionWaits testWaits() { return zuva_test::serverWaits(2000, 10); }

// The real loader, appending the extra actions to every action file.
forms::action_list loadWithExtras(const std::string& file, const session::ErrorCallback& hook,
                                  const std::string& extraActions) {
  forms::action_list actions = forms::load_action_file(file, hook);
  std::istringstream extra(extraActions);
  for (auto& a : forms::load_actions(extra, "extra", hook)) actions.push_back(std::move(a));
  return actions;
}

using zuva_test::Box;

// A logged-in editing session over a fresh server, the editor loaded with its forms; boxes are
// recorded and answered from a queue (Tak for questions when it is empty).
class Editor : public ::testing::Test, protected zuva_test::MessageCapture<Box> {
 protected:
  explicit Editor(std::vector<std::string> serverArgs = {}) : server(std::move(serverArgs)) {
    answer = session::ID_YES;  // a question the queue does not answer
  }

  void SetUp() override {
    ASSERT_TRUE(server.started());
    auto files = std::make_unique<session::zuva_files>(
        "127.0.0.1", server.port(), [this](const std::string& t) { connectionErrors.push_back(t); },
        true, testWaits());
    ASSERT_TRUE(files->Opened());
    app.AdoptCatalogue(std::make_unique<Catalogue>(std::move(files)));
    db = app.Session();
    ASSERT_EQ(app.CurrentCatalogue()->LoginForEditing("anna", "Tajne-hasło1"_cp), "");
    App()->OknoEdycji().load_forms(*app.CurrentCatalogue(), QDir(work.path()).absolutePath().toStdString() + "/",
               [this](const std::string& o, const std::string& n) { changes.emplace_back(o, n); },
               [this](const std::string& file, const session::ErrorCallback& hook) {
                 return loadWithExtras(file, hook, extraActions);
               });
  }

  void TearDown() override {
    TOknoEdycji& w = App()->OknoEdycji();
    answers.assign(64, session::ID_NO);
    while (w.count() > 0) {
      const int before = w.count();
      w.close_record();
      if (w.count() == before) break;
    }
    App()->OknoEdycji().end_edit_session();
    app.CloseCatalogue();
  }

  TOknoEdycji& window() { return App()->OknoEdycji(); }
  edit_sheet* sheet() { return window().active(); }
  QLineEdit* edit(const char* name) { return sheet()->findChild<QLineEdit*>(name); }
  void click(const char* button) {
    auto* b = window().findChild<QToolButton*>(button);
    ASSERT_NE(b, nullptr) << button;
    b->click();
  }
  // A record as another connection of the server sees it now (opened and released again).
  std::unique_ptr<my_record> serverCopy(const std::string& id) {
    session::TZuvaClient other("127.0.0.1", server.port(), {}, testWaits());
    TEdycja edycja(other);
    std::string result;
    edycja.login_with_right("ewa", "ewa-haslo", result);
    auto r = edycja.edit_request_open(id);
    if (r) edycja.edit_request_close(id, platform::showPlainMessage);
    return r;
  }
  std::vector<std::string> memoLines(QPlainTextEdit* memo) {
    std::vector<std::string> out;
    for (const QString& l : memo->toPlainText().split('\n')) out.push_back(platform::fromQt(l));
    return out;
  }

  TestServer server;
  QTemporaryDir work;
  Application app;
  session::zuva_files* db = nullptr;  // the application's current session
  std::vector<std::string> connectionErrors;
  std::vector<std::pair<std::string, std::string>> changes;
  std::string extraActions;  // actions hung on the forms after the server's own
};

}  // namespace

TEST_F(Editor, OpenChangeAndSaveAnExistingRecord) {
  EXPECT_TRUE(App()->OknoEdycji().has_form("a"));
  EXPECT_FALSE(App()->OknoEdycji().has_form("C"));
  App()->OknoEdycji().open_record_of_form("A", "A1");
  ASSERT_EQ(window().count(), 1);
  EXPECT_TRUE(window().isVisible());
  EXPECT_EQ(window().pages()->tabText(0), "Rekord \"A1\"");
  EXPECT_EQ(edit("DOK_ID")->text(), "A1");
  edit("SYGNATURA")->setText("II-2001");

  click("ZapiszButton");
  EXPECT_EQ(boxes, (std::vector<Box>{{MessageKind::Info, "Rekord został zapisany.\n\rA1"_cp}}));
  EXPECT_EQ(window().count(), 0);
  EXPECT_FALSE(window().isVisible());
  EXPECT_EQ(changes, (std::vector<std::pair<std::string, std::string>>{{"A1", "A1"}}));
  EXPECT_EQ(window().recentlyOpened(), std::vector<std::string>{"A1"});
  EXPECT_EQ(window().recentlySaved(), std::vector<std::string>{"A1"});
  auto stored = serverCopy("A1");  // the save released the lock, so another user may open it
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(stored->GetValue("SYGNATURA"), "II-2001");
}

TEST_F(Editor, NewRecordFromATemplateGetsItsIdentifierFromTheServer) {
  my_record given;
  given.AddField("AUTOR", "Prus, Bolesław"_cp);
  given.AddField("TYTUL", "Lalka");
  given.AddField("ROK", "1890");
  given.AddField("DOK_TYP", "X");  // read-only in the template: the value comes, the flag stays
  App()->OknoEdycji().new_record_of_form("A", &given);
  ASSERT_EQ(window().count(), 1);
  EXPECT_EQ(window().pages()->tabText(0), "Nowy \"A\"");
  EXPECT_EQ(sheet()->key(), "A");
  EXPECT_EQ(platform::fromQt(edit("AUTOR")->text()), "Prus, Bolesław"_cp);
  EXPECT_EQ(sheet()->record().GetValue("TYTUL"), "Lalka");
  EXPECT_EQ(sheet()->record().GetValue("JEZYK"), "pol");  // from the template
  EXPECT_EQ(sheet()->record().GetFlag("DOK_TYP"), 1);
  ASSERT_EQ(given.fields.size(), 4u);  // the caller's record is left alone

  window().save_record();
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(changes[0].first, "");
  const std::string id = changes[0].second;
  EXPECT_EQ(id.substr(0, 1), "A");
  EXPECT_EQ(boxes, (std::vector<Box>{{MessageKind::Info, "Rekord został zapisany.\n\r"_cp + id}}));
  EXPECT_EQ(window().count(), 0);
  auto stored = serverCopy(id);
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(stored->GetValue("TYTUL"), "Lalka");
  EXPECT_EQ(stored->GetValue("AUTOR"), "Prus, Bolesław"_cp);
}

TEST_F(Editor, RefusedSaveKeepsTheTabTheEditsAndShowsEachErrorOnItsLine) {
  App()->OknoEdycji().open_record_of_form("A", "A1");
  edit("ISBN")->setText("123");
  edit("E.1")->setText("zle");
  window().save_record();
  ASSERT_EQ(window().count(), 1);
  EXPECT_EQ(boxes, (std::vector<Box>{{MessageKind::Error,
                                      "Rekord zawiera błędy i nie został zapisany"_cp}}));
  EXPECT_TRUE(changes.empty());
  EXPECT_FALSE(sheet()->errorsMemo()->isHidden());
  EXPECT_EQ(memoLines(sheet()->errorsMemo()),
            (std::vector<std::string>{
                "Błędny numer ISBN"_cp,
                "Egzemplarz: numer inwentarzowy (6 cyfr), filia (G lub C) i rok wpływu"_cp}));
  EXPECT_EQ(edit("ISBN")->text(), "123");
  EXPECT_EQ(sheet()->record().GetValue("ISBN"), "123");
  EXPECT_EQ(sheet()->record().GetValue("E.1"), "zle");

  // Mended and saved again, the errors go with the tab.
  edit("ISBN")->setText("8304049752");
  edit("E.1")->setText("000100 G 1999");
  window().save_record();
  EXPECT_EQ(window().count(), 0);
  EXPECT_EQ(serverCopy("A1")->GetValue("ISBN"), "8304049752");
}

TEST_F(Editor, AnErrorMessageIsCutAtItsFirstEscape) {
  // A copy of A1 as a new record: the server names the duplicate after an ESC.
  auto a1 = serverCopy("A1");
  ASSERT_NE(a1, nullptr);
  my_record given;
  for (const char* name : {"AUTOR", "TYTUL", "ROK"}) given.AddField(name, a1->GetValue(name));
  App()->OknoEdycji().new_record_of_form("A", &given);
  window().save_record();
  ASSERT_EQ(window().count(), 1);
  ASSERT_EQ(sheet()->record().errors.size(), 1u);
  EXPECT_NE(sheet()->record().errors[0]->message.find('\x1b'), std::string::npos);
  EXPECT_EQ(memoLines(sheet()->errorsMemo()),
            std::vector<std::string>{"Taki rekord już jest w katalogu"_cp});

  // "Usuń" on a new record's tab closes it without a question or a request.
  boxes.clear();
  const std::string before = server.trace();
  window().delete_record();
  EXPECT_EQ(window().count(), 0);
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(server.trace(), before);
}

TEST_F(Editor, ClosingWithoutSavingReleasesTheLock) {
  App()->OknoEdycji().open_record_of_form("A", "A2");
  EXPECT_EQ(serverCopy("A2"), nullptr);  // locked while the tab is open
  edit("MIEJSCE")->setText(platform::toQt("Tarnów"_cp));

  answers = {session::ID_CANCEL};  // "Zrezygnuj": nothing happens
  window().close_record();
  ASSERT_EQ(window().count(), 1);
  EXPECT_EQ(boxes.back().kind, MessageKind::YesNoCancel);
  EXPECT_EQ(boxes.back().text, "Rekord \"A2\" był poprawiany.\r\rCzy zapisać zmiany?"_cp);

  answers = {session::ID_NO};  // "Nie": released unsaved
  window().close_record();
  EXPECT_EQ(window().count(), 0);
  EXPECT_NE(server.trace().find("200 X A2"), std::string::npos);
  auto stored = serverCopy("A2");
  ASSERT_NE(stored, nullptr);
  EXPECT_NE(stored->GetValue("MIEJSCE"), "Tarnów"_cp);
  EXPECT_TRUE(changes.empty());
}

TEST_F(Editor, ASaveOnABrokenConnectionLosesNoEditAndSaysSo) {
  App()->OknoEdycji().open_record_of_form("A", "A3");
  edit("SYGNATURA")->setText("III-77");
  server.stop();
  window().save_record();
  ASSERT_EQ(window().count(), 1);
  ASSERT_TRUE(db->Client().Broken());
  const std::string broken = db->Client().ErrorText();
  ASSERT_FALSE(broken.empty());
  // Said once: by the connection's error routine, where it broke, and not again by the save.
  EXPECT_EQ(connectionErrors, std::vector<std::string>{broken});
  EXPECT_TRUE(boxes.empty()) << ::testing::PrintToString(boxes);
  EXPECT_EQ(memoLines(sheet()->errorsMemo()), std::vector<std::string>{broken});
  EXPECT_EQ(sheet()->record().GetValue("SYGNATURA"), "III-77");
  EXPECT_EQ(edit("SYGNATURA")->text(), "III-77");
  EXPECT_TRUE(changes.empty());
  EXPECT_EQ(sheet()->key(), "A3");
  // A save on the connection broken before sends nothing and says why once, through the
  // connection's error routine as every action on a broken connection does.
  window().save_record();
  EXPECT_EQ(connectionErrors, (std::vector<std::string>{broken, broken}));
  EXPECT_TRUE(boxes.empty()) << ::testing::PrintToString(boxes);
  EXPECT_EQ(window().count(), 1);
}

TEST_F(Editor, TheSessionCannotEndWhileRecordsAreOpen) {
  App()->OknoEdycji().open_record_of_form("A", "A1");
  EXPECT_FALSE(App()->OknoEdycji().end_edit_session());
  EXPECT_EQ(boxes, (std::vector<Box>{{MessageKind::Error,
                                      "Najpierw należy zamknąć otwarte rekordy!"_cp}}));
  EXPECT_NE(App()->OknoEdycji().EditClient(), nullptr);
  EXPECT_TRUE(App()->OknoEdycji().has_form("A"));

  window().close_record();
  EXPECT_TRUE(App()->OknoEdycji().end_edit_session());
  EXPECT_EQ(App()->OknoEdycji().EditClient(), nullptr);
  EXPECT_EQ(app.CurrentCatalogue()->EditClient(), nullptr);
  EXPECT_FALSE(App()->OknoEdycji().has_form("A"));
  EXPECT_TRUE(window().newRecordMenu()->actions().isEmpty());
  App()->OknoEdycji().open_record_of_form("A", "A1");  // logged out: nothing happens
  EXPECT_EQ(window().count(), 0);
}

namespace {

using zuva_test::waitFor;

// Actions of the tests: a command that sends itself back forever, and the function keys.
const char* kTestActions =
    "[HELP PETLA]\n"
    "BEGIN\n"
    "  PRINT('krok|*')\n"
    "  PRINT('|PETLA')\n"
    "END\n"
    "[HELP #F7_<P>]\n"
    "BEGIN\n"
    "  PRINT('F7 w ' + P + '|' + P)\n"
    "END\n"
    "[HELP #CTRLF7_<P>]\n"
    "BEGIN\n"
    "  PRINT('Ctrl+F7 w ' + P + '|' + P)\n"
    "END\n"
    // Leaving WYDAWCA rewrites it; leaving SYGNATURA rewrites it and rejects it.
    "[EXIT WYDAWCA]\n"
    "BEGIN\n"
    "  POZYCJA = 'WYDAWCA'\n"
    "  POLE = UP(POLE)\n"
    "  PRINT('WYDAWCA')\n"
    "END\n"
    "[EXIT SYGNATURA]\n"
    "BEGIN\n"
    "  POZYCJA = 'SYGNATURA'\n"
    "  POLE = TRIM(POLE)\n"
    "  PRINT('SYGNATURA')\n"
    "  PRINT('Zla sygnatura|SYGNATURA')\n"
    "END\n"
    // The server's version, asked of the catalogue the editor edits, filed as an error.
    "[HELP WERSJA]\n"
    "BEGIN\n"
    "  PRINT('Serwer ' + CFG('wersja') + '|WERSJA')\n"
    "END\n";

class EditorWithActions : public Editor {
 protected:
  EditorWithActions() { extraActions = kTestActions; }
};

// The fifth editing request of the session (after F, A, F, A at login) is answered without strings.
class EditorEmptyAnswer : public Editor {
 protected:
  EditorEmptyAnswer() : Editor({"--answer-count", "200#5:0"}) {}
};

}  // namespace

TEST_F(EditorWithActions, CommandsSentBackByOutputStopAtTheDepthBound) {
  App()->OknoEdycji().open_record_of_form("A", "A1");
  sheet()->command("PETLA");
  EXPECT_EQ(int(sheet()->record().errors.size()), edit_sheet::kMaxCommandDepth);
  EXPECT_EQ(boxes, (std::vector<Box>{{MessageKind::Error,
                                      "Zbyt głęboko zagnieżdżone polecenia formularza: PETLA"_cp}}));
  EXPECT_FALSE(sheet()->errorsMemo()->isHidden());
  // The next command chain is bounded and reported again.
  sheet()->command("PETLA");
  EXPECT_EQ(int(sheet()->record().errors.size()), 2 * edit_sheet::kMaxCommandDepth);
  EXPECT_EQ(boxes.size(), 2u);
}

TEST_F(EditorWithActions, ScriptsAskTheCatalogueTheEditorEdits) {
  App()->OknoEdycji().open_record_of_form("A", "A1");
  sheet()->command("WERSJA");
  ASSERT_EQ(sheet()->record().errors.size(), 1u);
  EXPECT_EQ(sheet()->record().errors[0]->message, "Serwer 2010.01.01");
  EXPECT_EQ(sheet()->record().errors[0]->fields, "WERSJA");
}

TEST_F(EditorWithActions, FunctionKeysSendTheirCommandsForTheCurrentField) {
  App()->OknoEdycji().open_record_of_form("A", "A1");
  window().activateWindow();
  ASSERT_TRUE(waitFor([&] { return QApplication::activeWindow() == &window(); }));
  edit("ISBN")->setFocus();
  ASSERT_TRUE(waitFor([&] { return sheet()->currentField() == "ISBN"; }));

  QKeyEvent f7(QEvent::KeyPress, Qt::Key_F7, Qt::NoModifier);
  QApplication::sendEvent(edit("ISBN"), &f7);
  QKeyEvent ctrlF7(QEvent::KeyPress, Qt::Key_F7, Qt::ControlModifier);
  QApplication::sendEvent(edit("ISBN"), &ctrlF7);
  EXPECT_EQ(error_lines(sheet()->record()),
            (std::vector<std::string>{"F7 w ISBN", "Ctrl+F7 w ISBN"}));
  EXPECT_EQ(memoLines(sheet()->errorsMemo()),
            (std::vector<std::string>{"F7 w ISBN", "Ctrl+F7 w ISBN"}));

  // Alt+T lists the changed fields; F1 asks the server's help for the field.
  edit("ISBN")->setText("123");
  QKeyEvent altT(QEvent::KeyPress, Qt::Key_T, Qt::AltModifier);
  QApplication::sendEvent(edit("ISBN"), &altT);
  EXPECT_EQ(plain, std::vector<std::string>{"Zmieniono pola: ISBN"});
  QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
  QApplication::sendEvent(edit("ISBN"), &f1);
  EXPECT_FALSE(sheet()->helpMemo()->isHidden());
  EXPECT_EQ(memoLines(sheet()->helpMemo()).front().substr(0, 5), "ISBN:");
}

// Alt and a letter never types into a field: the editor's menus carry mnemonics, each opens its
// menu through the real shortcut path, and an Alt+letter that opens nothing is swallowed.
TEST_F(Editor, AltLettersOpenTheMenusAndNeverTypeIntoAField) {
  App()->OknoEdycji().open_record_of_form("A", "A1");
  window().activateWindow();
  ASSERT_TRUE(waitFor([&] { return QApplication::activeWindow() == &window(); }));
  QLineEdit* author = edit("AUTOR");
  ASSERT_NE(author, nullptr);
  author->setFocus();
  ASSERT_TRUE(waitFor([&] { return author->hasFocus(); }));
  const QString before = author->text();

  struct Row {
    char letter;
    const char* menu;  // objectName of the menu it opens
  };
  for (const Row& row : {Row{'r', "RekordMenu"}, Row{'u', "UstawieniaMenu"}}) {
    auto* menu = window().findChild<QMenu*>(row.menu);
    ASSERT_NE(menu, nullptr) << row.menu;
    QTest::keyClick(author, row.letter, Qt::AltModifier);
    EXPECT_TRUE(waitFor([&] { return menu->isVisible(); })) << "Alt+" << row.letter;
    menu->close();
    author->setFocus();
    EXPECT_TRUE(waitFor([&] { return author->hasFocus(); }));
  }
  // "Pomocy" is a command on the menu bar: Alt+P sends the field's help request.
  auto* help = window().findChild<QAction*>("PomocyAction");
  ASSERT_NE(help, nullptr);
  int helped = 0;
  QObject::connect(help, &QAction::triggered, [&] { ++helped; });
  QTest::keyClick(author, 'p', Qt::AltModifier);
  EXPECT_EQ(helped, 1);

  // Letters no menu carries, and a digit: nothing opens and nothing is typed.
  author->setFocus();
  ASSERT_TRUE(waitFor([&] { return author->hasFocus(); }));
  for (char c : {'k', 'x', '7'}) QTest::keyClick(author, c, Qt::AltModifier);
  EXPECT_EQ(author->text(), before);
  EXPECT_FALSE(sheet()->record().Modified());
  EXPECT_TRUE(boxes.empty());
  // Plain typing still types.
  QTest::keyClick(author, 'r');
  EXPECT_EQ(author->text(), before + "r");
}

// Typing goes where the user sent the focus: a leave script that rewrote the field left behind
// does not pull the focus back, unless it rejected that field.
TEST_F(EditorWithActions, TheFocusStaysWhereTheUserClickedUnlessTheScriptRejectedTheField) {
  App()->OknoEdycji().open_record_of_form("A", "A1");
  window().raise();
  window().activateWindow();
  QApplication::setActiveWindow(&window());
  ASSERT_TRUE(waitFor([&] { return QApplication::activeWindow() == &window(); }));
  edit("WYDAWCA")->setFocus();
  ASSERT_TRUE(waitFor([&] { return sheet()->currentField() == "WYDAWCA"; }));
  edit("WYDAWCA")->setText("Gebethner i Wolff");
  edit("MIEJSCE")->setFocus();
  ASSERT_TRUE(waitFor([&] { return sheet()->currentField() == "MIEJSCE"; }));
  EXPECT_EQ(edit("WYDAWCA")->text(), "GEBETHNER I WOLFF");
  QApplication::processEvents();
  EXPECT_TRUE(edit("MIEJSCE")->hasFocus());
  EXPECT_EQ(QApplication::focusWidget(), edit("MIEJSCE"));

  edit("SYGNATURA")->setFocus();
  ASSERT_TRUE(waitFor([&] { return sheet()->currentField() == "SYGNATURA"; }));
  edit("SYGNATURA")->setText("  II-1000 ");
  edit("UKD")->setFocus();
  QApplication::processEvents();
  EXPECT_EQ(edit("SYGNATURA")->text(), "II-1000");
  EXPECT_EQ(QApplication::focusWidget(), edit("SYGNATURA"));
  EXPECT_EQ(memoLines(sheet()->errorsMemo()), std::vector<std::string>{"Zla sygnatura"});
}

// "Zweryfikuj rekord" on a connection that breaks: the session's error routine said it; the
// check does not say it again. On a connection already broken the check says it once, through
// the same routine.
TEST_F(Editor, ACheckOnABrokenConnectionSaysItOnce) {
  App()->OknoEdycji().open_record_of_form("A", "A3");
  server.stop();
  window().check_record();
  ASSERT_TRUE(db->Client().Broken());
  const std::string broken = db->Client().ErrorText();
  EXPECT_EQ(connectionErrors, std::vector<std::string>{broken});
  EXPECT_TRUE(boxes.empty());
  window().check_record();
  EXPECT_EQ(connectionErrors, (std::vector<std::string>{broken, broken}));
  EXPECT_TRUE(boxes.empty()) << ::testing::PrintToString(boxes);
}

TEST_F(Editor, ACheckRefusedWithoutFieldErrorsShowsTheServersMessage) {
  // A tab over A1 that holds no lock (an import whose caption is its key), while ewa locks A1.
  session::TZuvaClient other("127.0.0.1", server.port(), {}, testWaits());
  TEdycja ewa(other);
  std::string result;
  ewa.login_with_right("ewa", "ewa-haslo", result);
  ASSERT_NE(ewa.edit_request_open("A1"), nullptr);
  my_record given;
  given.AddField("ISBN", "123");
  App()->OknoEdycji().import_record("A1", "A1", given);
  ASSERT_EQ(window().count(), 1);
  EXPECT_FALSE(sheet()->isNew());
  EXPECT_EQ(window().pages()->tabText(0), "Rekord \"A1\"");

  click("ZweryfikujButton");
  EXPECT_EQ(boxes, (std::vector<Box>{{MessageKind::Error,
                                      "Rekord jest zablokowany przez innego użytkownika"_cp}}));
  EXPECT_TRUE(sheet()->errorsMemo()->isHidden());
  ewa.edit_request_close("A1", platform::showPlainMessage);

  // A check with field errors shows them only; a passing check hides the memo.
  boxes.clear();
  window().check_record();
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(memoLines(sheet()->errorsMemo()), std::vector<std::string>{"Błędny numer ISBN"_cp});
  sheet()->record().SetValue("ISBN", "");
  window().check_record();
  EXPECT_TRUE(boxes.empty());
  EXPECT_TRUE(sheet()->errorsMemo()->isHidden());
}

TEST_F(EditorEmptyAnswer, ARefusedTemplateOpensNoTab) {
  App()->OknoEdycji().new_record_of_form("A", nullptr);
  EXPECT_EQ(window().count(), 0);
  EXPECT_EQ(boxes, (std::vector<Box>{{MessageKind::Error, "Bład odpowiedzi"_cp}}));
  App()->OknoEdycji().new_record_of_form("Z", nullptr);  // no such form: nothing at all
  EXPECT_EQ(boxes.size(), 1u);
}

TEST_F(Editor, ImportedRecordsTakeLinkedIdentifiersAndReportTheirCaptionOnSave) {
  my_record given;
  given.AddField("TYTUL", "Nowa książka"_cp);
  given.AddField("ROK", "2020");
  given.AddField("DOK_IDO", "ZUVA #1");
  given.AddError("z importu", "ROK");
  App()->OknoEdycji().import_record("ZUVA #2", "A", given);
  ASSERT_EQ(window().count(), 1);
  EXPECT_EQ(window().pages()->tabText(0), "Import \"ZUVA #2\"");
  EXPECT_EQ(sheet()->key(), "A");
  EXPECT_TRUE(sheet()->isNew());
  EXPECT_EQ(memoLines(sheet()->errorsMemo()), std::vector<std::string>{"z importu"});
  App()->OknoEdycji().import_record("ZUVA #3", "Q", given);  // no such form
  EXPECT_EQ(window().count(), 1);

  App()->OknoEdycji().replace_field_value("DOK_IDO", "ZUVA #*", "A9");
  EXPECT_EQ(sheet()->record().GetValue("DOK_IDO"), "A9");
  App()->OknoEdycji().replace_field_value("DOK_IDO", "ZUVA #*", "A10");  // no longer matches
  EXPECT_EQ(sheet()->record().GetValue("DOK_IDO"), "A9");

  sheet()->record().SetValue("DOK_IDO", "");  // a field the server does not know
  window().save_record();
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(changes[0].first, "ZUVA #2");
  EXPECT_EQ(window().count(), 0);
}

TEST_F(Editor, DeletingAnExistingRecordAsksFirst) {
  App()->OknoEdycji().open_record_of_form("B", "B1");
  ASSERT_EQ(window().count(), 1);
  answers = {session::ID_NO};
  window().delete_record();
  EXPECT_EQ(window().count(), 1);
  EXPECT_EQ(boxes.back(), (Box{MessageKind::YesNoDefault,
                               "Nastąpi bezpowrotne usunięcie rekordu.\r\rCzy jesteś pewien?"_cp}));
  boxes.clear();
  window().delete_record();  // "Tak"
  EXPECT_EQ(window().count(), 0);
  EXPECT_EQ(changes, (std::vector<std::pair<std::string, std::string>>{{"B1", ""}}));
  EXPECT_EQ(boxes.back(), (Box{MessageKind::Info, "Rekord został usunięty"_cp}));
  EXPECT_EQ(serverCopy("B1"), nullptr);

  // A refusal keeps the tab.
  App()->OknoEdycji().open_record_of_form("A", "A1");  // it has copies
  boxes.clear();
  window().delete_record();
  EXPECT_EQ(window().count(), 1);
  EXPECT_EQ(boxes.back(), (Box{MessageKind::Error,
                               "Nie można usunąć rekordu, do którego należą egzemplarze"_cp}));
}

TEST_F(Editor, ClosingTheWindowHandlesEveryTab) {
  App()->OknoEdycji().open_record_of_form("A", "A1");
  App()->OknoEdycji().open_record_of_form("A", "A2");
  ASSERT_EQ(window().count(), 2);
  window().sheet(0)->record().SetValue("SYGNATURA", "X-1");

  answers = {session::ID_CANCEL};  // "Zrezygnuj" on the changed first tab
  EXPECT_FALSE(window().close());
  EXPECT_EQ(window().count(), 2);
  EXPECT_TRUE(window().isVisible());

  // "Tak" on a record that carries errors: not saved, the window maximised and told so.
  window().sheet(0)->record().AddError("błąd"_cp, "SYGNATURA");
  answers = {session::ID_YES};
  boxes.clear();
  EXPECT_FALSE(window().close());
  EXPECT_EQ(window().count(), 2);
  EXPECT_TRUE(window().isMaximized());
  EXPECT_EQ(boxes.back(), (Box{MessageKind::Error, "Przed zapisaniem należy poprawić błędy"_cp}));

  // "Nie": released; the unchanged second tab closes without a question.
  answers = {session::ID_NO};
  boxes.clear();
  EXPECT_TRUE(window().close());
  EXPECT_EQ(window().count(), 0);
  EXPECT_EQ(boxes.size(), 1u);
  EXPECT_NE(server.trace().find("200 X A1"), std::string::npos);
  EXPECT_NE(server.trace().find("200 X A2"), std::string::npos);
}

TEST_F(Editor, TheScaleMenuRebuildsOpenFormsAndKeepsTheirValues) {
  App()->OknoEdycji().open_record_of_form("A", "A1");
  edit("SYGNATURA")->setText("II-5");
  const int width = edit("SYGNATURA")->width();
  QList<QAction*> entries = window().scaleMenu()->actions();
  ASSERT_EQ(entries.size(), 4);
  EXPECT_EQ(entries[1]->text(), "125%");
  entries[1]->trigger();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // the old controls go
  EXPECT_DOUBLE_EQ(forms::form_settings().scale, 1.24);
  EXPECT_EQ(edit("SYGNATURA")->text(), "II-5");
  EXPECT_GT(edit("SYGNATURA")->width(), width);
  entries[0]->trigger();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_DOUBLE_EQ(forms::form_settings().scale, 1.0);
  EXPECT_EQ(edit("SYGNATURA")->width(), width);
}

// A form whose edges lie far off (here: a scale far past the menu's) keeps the editor's scroll
// box to a few screens; the rest of the form scrolls into view.
TEST_F(Editor, AFormWithFarOffEdgesScrollsInsteadOfWideningTheWindow) {
  App()->OknoEdycji().open_record_of_form("A", "A1");
  auto* box = sheet()->findChild<QScrollArea*>("ScrollBox");
  ASSERT_NE(box, nullptr);
  const int normal = box->width();
  forms::form_settings().scale = 400.0;
  sheet()->repainteditor();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_GT(box->widget()->width(), 8192);
  EXPECT_LE(box->width(), 8192 + box->verticalScrollBar()->sizeHint().width());
  EXPECT_EQ(box->horizontalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
  forms::form_settings().scale = 1.0;
  sheet()->repainteditor();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(box->width(), normal);
  EXPECT_EQ(edit("DOK_ID")->text(), "A1");
}

TEST_F(Editor, LoginFillsTheNewRecordMenusAndTheEngineSettings) {
  QList<QAction*> items = window().newRecordMenu()->actions();
  ASSERT_EQ(items.size(), 2);
  EXPECT_EQ(platform::fromQt(items[0]->text()), "Książka"_cp);
  EXPECT_EQ(platform::fromQt(items[1]->text()), "Artykuł"_cp);
  EXPECT_EQ(window().addMenu()->actions().size(), 2);
  EXPECT_EQ(forms::form_settings().maxRows, 999);  // the test server is a ZUVA3 one
  EXPECT_EQ(forms::form_settings().decimalSeparator, ',');
  EXPECT_EQ(forms::form_settings().maskFont, "Courier New/-14/B");
  items[1]->trigger();
  ASSERT_EQ(window().count(), 1);
  EXPECT_EQ(window().pages()->tabText(0), "Nowy \"B\"");
}

// Saves a picture of a record open in the editor when ZUVA_EDITOR_SHOT names a file.
TEST_F(Editor, Screenshot) {
  const QByteArray path = qgetenv("ZUVA_EDITOR_SHOT");
  if (path.isEmpty()) GTEST_SKIP() << "ZUVA_EDITOR_SHOT not set";
  App()->OknoEdycji().open_record_of_form("A", "A1");
  edit("ISBN")->setText("12");
  window().save_record();
  ASSERT_EQ(window().count(), 1);
  window().resize(1000, 560);
  QApplication::processEvents();
  ASSERT_TRUE(window().grab().save(QString::fromLocal8Bit(path)));
}

// --- rules without a window ---

TEST(EditorRules, KeysCaptionsAndScales) {
  EXPECT_EQ(function_key_command(7, false, "245"), "#F7_245");
  EXPECT_EQ(function_key_command(7, true, "245"), "#CTRLF7_245");
  EXPECT_EQ(sheet_caption("A1", "A1"), "Rekord \"A1\"");
  EXPECT_EQ(sheet_caption("A", ""), "Nowy \"A\"");
  EXPECT_EQ(sheet_caption("A", "ZUVA #1"), "Import \"ZUVA #1\"");
  EXPECT_FALSE(is_new_record("A1", "A1"));
  EXPECT_TRUE(is_new_record("A", ""));
  EXPECT_TRUE(is_new_record("A", "ZUVA #1"));
  std::vector<double> scales;
  for (const ScaleEntry& e : scale_entries()) scales.push_back(e.scale);
  EXPECT_EQ(scales, (std::vector<double>{1.0, 1.24, 1.36, 1.75}));
  std::vector<std::string> recent{"A1", "A2", "A3"};
  move_to_end(recent, "A1");
  move_to_end(recent, "A4");
  EXPECT_EQ(recent, (std::vector<std::string>{"A2", "A3", "A1", "A4"}));
}

TEST(EditorRules, OutputLinesRefreshCommandOrAddErrors) {
  my_record r;
  std::vector<std::string> refreshed, commands;
  apply_output_lines({"ROK", "|#F2_ROK", "Zły rok|ROK|ISBN", "x|"}, r,
                     [&](const std::string& n) { refreshed.push_back(n); },
                     [&](const std::string& c) { commands.push_back(c); });
  EXPECT_EQ(refreshed, std::vector<std::string>{"ROK"});
  EXPECT_EQ(commands, std::vector<std::string>{"#F2_ROK"});
  ASSERT_EQ(r.errors.size(), 2u);
  EXPECT_EQ(r.errors[0]->message, "Zły rok");
  EXPECT_EQ(r.errors[0]->fields, "ROK|ISBN");
  EXPECT_EQ(r.errors[1]->fields, "");
  r.AddError("Taki rekord\x1b" "DA7", "*");
  EXPECT_EQ(error_lines(r), (std::vector<std::string>{"Zły rok", "x", "Taki rekord"}));
}

TEST(EditorRules, MergingKeepsTheTemplatesReadOnlyFieldsAndTakesTheGivenErrors) {
  my_record target, given;
  target.AddField("DOK_TYP", "A", 1);
  target.AddField("JEZYK", "pol");
  target.AddError("stary", "*");
  given.AddField("DOK_TYP", "B", 0);
  given.AddField("AUTOR", "X", 1);
  given.AddError("nowy", "AUTOR");
  merge_record(target, given);
  EXPECT_EQ(target.GetValue("DOK_TYP"), "B");
  EXPECT_EQ(target.GetFlag("DOK_TYP"), 1);
  EXPECT_EQ(target.GetValue("AUTOR"), "X");
  EXPECT_EQ(target.GetFlag("AUTOR"), 1);
  EXPECT_EQ(target.GetValue("JEZYK"), "pol");
  ASSERT_EQ(target.errors.size(), 1u);
  EXPECT_EQ(target.errors[0]->message, "nowy");
  EXPECT_EQ(changed_fields_note(target), "Zmieniono pola: DOK_TYP, AUTOR");
  my_record plain;
  EXPECT_EQ(changed_fields_note(plain), "Rekord nie został zmodyfikowany"_cp);
}

TEST(EditorRules, EngineSettingsFollowTheDatabaseKind) {
  struct Row {
    session::DatabaseKind kind;
    const char* wersja;
    int rows;
    char separator;
    const char* maskFont;
  };
  for (const Row& r : {Row{session::DatabaseKind::Zuva1, "2003.10.14", 999, '.', ""},
                       Row{session::DatabaseKind::Zuva1, "2003.10.15", 999, '.', "Courier New/-14/B"},
                       Row{session::DatabaseKind::Zuva2, "", 200, ',', "Courier New/-14/B"},
                       Row{session::DatabaseKind::Zuva3, "", 999, ',', "Courier New/-14/B"}}) {
    apply_form_settings(r.kind, r.wersja);
    EXPECT_EQ(forms::form_settings().maxRows, r.rows) << r.wersja;
    EXPECT_EQ(forms::form_settings().decimalSeparator, r.separator);
    EXPECT_EQ(forms::form_settings().maskFont, r.maskFont);
  }
}
