// Alt with a letter never types into a field, in any window the librarian reaches from the main
// window or the record editor, while AltGr with a letter (as X delivers it on the Polish layout)
// types its Polish letter there, and the mnemonics still answer. Offscreen, through the real
// windows of zuva_tcp over the demo catalogue.
#include <QComboBox>
#include <QApplication>
#include <QGuiApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/dialog_answer.h"
#include "common/typing_keys.h"
#include "common/message_capture.h"
#include "common/test_server.h"
#include "common/test_support.h"
#include "forms/param_dialog.h"
#include "platform/alt_characters.h"
#include "platform/codepage.h"
#include "common/startup_test_util.h"
#include "windows/application.h"
#include "windows/editor/record_editor.h"
#include "windows/links/links_window.h"
#include "windows/lookups/authority_windows.h"
#include "windows/lookups/picker_windows.h"
#include "windows/main/login_dialog.h"
#include "windows/main/main_window.h"

using namespace windows;
using platform::literals::operator""_cp;

namespace {

// zuva_tcp over the demo catalogue (a letter-typed server), started as the program starts.
struct Program : zuva_test::MessageCapture<> {
  Program() : MessageCapture(zuva_test::Texts::Utf8), server({"--kind", "ZUVA3"}) {
    startup_test::writeSettings(folder.file("ZUVA_TCP.INI"),
                                "[KOLEKCJA]\nścieżka=.\\\n[KATALOG1]\nnazwa=Demo\nip=127.0.0.1\nport=" +
                                    std::to_string(server.port()) + "\nuser=anna\n");
    folder.CopyBitmaps();
    window = StartZuvaTcp(app, {}, folder.path);
    answer = session::ID_NO;  // "był poprawiany": not saved
  }
  ~Program() {
    TOknoEdycji& editor = app.OknoEdycji();
    while (editor.count() > 0) {
      const int before = editor.count();
      editor.close_record();
      if (editor.count() == before) break;
    }
  }
  void inDialog(const std::string& where, const std::function<void()>& open,
                const std::function<void(QWidget*)>& extra = {}) {
    zuva_test::checkDialog(where, open, tried, extra);
  }
  void login() {
    inDialog("Logowanie", [&] { window->LoginButton->click(); }, [](QWidget* w) {
      auto* d = qobject_cast<TOknoLogowania*>(w);
      ASSERT_NE(d, nullptr);
      d->Edit2->setText(platform::toQt("Tajne-hasło1"_cp));
      d->Button1->click();
    });
  }
  QAction* operation(const char* caption) {
    for (QAction* a : window->OperacjaMenu->actions())
      if (a->text() == QString::fromUtf8(caption)) return a;
    return nullptr;
  }

  zuva_test::TestServer server;
  startup_test::Folder folder;
  Application app;
  std::unique_ptr<TForm1> window;
  std::vector<std::vector<std::string>> tried;  // per window, the fields checked
};

}  // namespace

// The rule by what a key event carries, as X and Windows deliver them.
TEST(AltCharacterRule, TellsAltLettersFromAltGrLetters) {
  struct Row {
    Qt::KeyboardModifiers modifiers;
    const char* text;
    bool alt;
  };
  const Row rows[] = {
      {Qt::AltModifier, "r", true},
      {Qt::AltModifier | Qt::ShiftModifier, "R", true},
      {Qt::AltModifier, "7", true},
      {Qt::GroupSwitchModifier, "ą", false},                        // AltGr+a, X, Polish layout
      {Qt::GroupSwitchModifier | Qt::ShiftModifier, "Ą", false},    // AltGr+Shift+a
      {Qt::AltModifier | Qt::GroupSwitchModifier, "ą", false},      // Alt held with AltGr
      {Qt::ControlModifier | Qt::AltModifier, "ą", false},          // AltGr as Ctrl+Alt
      {Qt::ControlModifier | Qt::AltModifier, "\x01", false},       // Ctrl+Alt+a on X
      {Qt::NoModifier, "r", false},
      {Qt::AltModifier, "", false},                                 // Alt+F4, Alt+Down
      {Qt::AltModifier, "\t", false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.text) + " " + std::to_string(int(r.modifiers)));
    EXPECT_EQ(platform::isAltCharacter(r.modifiers, QString::fromUtf8(r.text)), r.alt);
  }
}

// The incident: in record A1 the subject-heading lookup opened beside "Poezja polska" took Alt+R,
// Alt+K and Alt+X as letters typed into its search field, moved its list and wrote another
// heading over the record's on OK. Now the field, the list and the record stay as they were,
// and AltGr+a types "ą" there.
TEST(AltLetters, TheSubjectLookupOfTheEditorKeepsItsSearchAndTheRecordItsHeading) {
  Program p;
  ASSERT_TRUE(p.server.started());
  p.login();
  TOknoEdycji& editor = p.app.OknoEdycji();
  editor.open_record_of_form("A", "A1");
  ASSERT_EQ(editor.count(), 1);
  auto* heading = editor.active()->findChild<QLineEdit*>("H.1");
  auto* lookup = editor.active()->findChild<QToolButton*>("H.1_lookup");
  ASSERT_NE(heading, nullptr);
  ASSERT_NE(lookup, nullptr);
  ASSERT_EQ(heading->text(), QString::fromUtf8("Poezja polska"));

  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    bool shown = false;
    zuva_test::whenShown<TOknoKHWNowe>([&](TOknoKHWNowe& d) {
      shown = true;
      ASSERT_EQ(d.Edit1->text(), QString::fromUtf8("Poezja polska"));
      const QString found = d.Edit2->text();
      d.Edit1->setFocus();
      for (char c : {'r', 'k', 'x'}) QTest::keyClick(d.Edit1, c, Qt::AltModifier);
      EXPECT_EQ(d.Edit1->text(), QString::fromUtf8("Poezja polska"));
      EXPECT_FALSE(d.Timer1->isActive());  // no look-up of another text is on its way
      EXPECT_EQ(d.Edit2->text(), found);
      if (round == 0) {
        d.findChild<QPushButton*>("Button1")->click();  // OK
        return;
      }
      d.Edit1->end(false);
      zuva_test::sendXKey(d.Edit1, zuva_test::kAltGrA);
      zuva_test::sendXKey(d.Edit1, zuva_test::kAltGrShiftA);
      EXPECT_EQ(d.Edit1->text(), QString::fromUtf8("Poezja polskaąĄ"));
      d.reject();
    });
    lookup->click();
    EXPECT_TRUE(shown);
    EXPECT_EQ(heading->text(), QString::fromUtf8("Poezja polska"));
    EXPECT_EQ(editor.active()->record().GetValue("H.1"), "Poezja polska"_cp);
  }
  EXPECT_EQ(p.boxes, std::vector<std::string>{});
}

// Every window with a field the librarian reaches from the main window and the record editor:
// no Alt+letter types, AltGr+a and AltGr+Shift+a type "ą" and "Ą".
TEST(AltLetters, NoWindowTypesThemAndEveryWindowTypesPolishLetters) {
  Program p;
  ASSERT_TRUE(p.server.started());
  p.tried.push_back(zuva_test::checkFields(p.window.get(), "TForm1"));
  p.login();
  session::zuva_files& files = *p.app.Session();

  struct Row {
    const char* where;
    std::function<void()> open;
  };
  const std::vector<Row> dialogs = {
      {"Podstawowe", [&] { p.window->Uproszczone1->trigger(); }},
      {"Złożone", [&] { p.window->Zoone1->trigger(); }},
      {"Konto", [&] { p.window->Zamawianie1->trigger(); }},
      {"Zmiana hasła", [&] { p.window->Zmiehas1->trigger(); }},
      {"Wyszukaj w kartotece", [&] {
         p.window->Edit1->setText("Mick");
         p.window->SpeedButton1->click();
       }},
      {"Powiąż (parametry)", [&] {
         QAction* link = p.operation("Powiąż z rekordem nadrzędnym");
         ASSERT_NE(link, nullptr);
         link->trigger();
       }},
      {"Wybór rekordu", [&] { p.app.SmallBrowser().pickRecord(files, "A"); }},
  };
  for (const Row& row : dialogs) {
    SCOPED_TRACE(row.where);
    p.inDialog(row.where, row.open);
  }
  // The elementary queries of the menu ("Nowości" asks nothing: it runs at once).
  for (QAction* a : p.window->ElementarneMenu->actions()) {
    if (a->isSeparator() || a->menu() || a->text() == QString::fromUtf8("Nowości")) continue;
    p.inDialog("Elementarne " + a->text().toStdString(), [a] { a->trigger(); });
  }

  // The links window.
  p.window->ComboBox1->setEditText("A1");
  p.window->PowiazButton->click();
  QWidget& links = p.app.OknoPowiazan();
  ASSERT_TRUE(links.isVisible());
  p.tried.push_back(zuva_test::checkFields(&links, "TOknoPowiazan"));
  links.close();

  // The record editor and the look-ups of its fields.
  TOknoEdycji& editor = p.app.OknoEdycji();
  editor.open_record_of_form("A", "A1");
  ASSERT_EQ(editor.count(), 1);
  p.tried.push_back(zuva_test::checkFields(&editor, "Tokno_edycji"));
  // The form's other pages (copies, notes).
  for (QTabWidget* pages : editor.active()->findChildren<QTabWidget*>()) {
    for (int i = 1; i < pages->count(); ++i) {
      pages->setCurrentIndex(i);
      p.tried.push_back(zuva_test::checkFields(pages->currentWidget(), "Tokno_edycji/" + pages->tabText(i).toStdString()));
    }
    pages->setCurrentIndex(0);
  }
  for (const char* field : {"AUTOR", "H.1"}) {
    auto* lookup = editor.active()->findChild<QToolButton*>(QString(field) + "_lookup");
    ASSERT_NE(lookup, nullptr) << field;
    p.inDialog(std::string("Tokno_edycji/") + field, [lookup] { lookup->click(); });
  }

  zuva_test::expectFieldsInEach(p.tried);
}

// A mnemonic still answers Alt and its letter in a dialog, and the window's own Alt command of the
// record editor (Alt+T, the changed fields) still runs, with the rule installed.
TEST(AltLetters, MnemonicsAndTheEditorsOwnAltCommandStillWork) {
  QDialog d;
  auto* field = new QLineEdit(&d);
  auto* button = new QPushButton("&Rezygnuj", &d);
  int pressed = 0;
  QObject::connect(button, &QPushButton::clicked, [&] { ++pressed; });
  d.show();
  d.activateWindow();
  ASSERT_TRUE(zuva_test::waitFor([&] { return QGuiApplication::focusWindow() == d.windowHandle(); }));
  field->setFocus();
  QTest::keyClick(field, 'r', Qt::AltModifier);
  EXPECT_TRUE(zuva_test::waitFor([&] { return pressed == 1; }));  // a mnemonic clicks as the mouse does
  EXPECT_EQ(field->text(), "");
  QTest::keyClick(field, 'k', Qt::AltModifier);
  EXPECT_EQ(field->text(), "");
  EXPECT_EQ(pressed, 1);

  Program p;
  ASSERT_TRUE(p.server.started());
  p.login();
  TOknoEdycji& editor = p.app.OknoEdycji();
  editor.open_record_of_form("A", "A1");
  auto* place = editor.active()->findChild<QLineEdit*>("MIEJSCE");
  ASSERT_NE(place, nullptr);
  place->setFocus();
  QTest::keyClick(place, 'q');
  QTest::keyClick(place, 't', Qt::AltModifier);
  EXPECT_EQ(p.plain, std::vector<std::string>{"Zmieniono pola: MIEJSCE"});
  EXPECT_EQ(place->text(), QString::fromUtf8("Wrocławq"));
}
// The main window's menus by their mnemonics: logged out, "&Rekord" is hidden, so Alt+R opens
// nothing and the search field keeps the keyboard (the hidden entry's mnemonic used to take it
// into the menu bar and lose what was typed next); Alt+K opens "&Katalog"; logged in, Alt+R opens
// "&Rekord".
TEST(AltLetters, TheMainWindowsMenusOpenByTheirShownMnemonicsOnly) {
  Program p;
  ASSERT_TRUE(p.server.started());
  p.window->show();
  p.window->activateWindow();
  ASSERT_TRUE(zuva_test::waitFor([&] { return QGuiApplication::focusWindow() == p.window->windowHandle(); }));
  QLineEdit* search = p.window->Edit1;
  search->setFocus();
  ASSERT_FALSE(p.window->RekordMenu->menuAction()->isVisible());
  QTest::keyClick(search, 'r', Qt::AltModifier);
  EXPECT_EQ(QApplication::focusWidget(), search);
  QTest::keyClick(QApplication::focusWidget(), 'q');
  EXPECT_EQ(search->text(), "q");

  QTest::keyClick(search, 'k', Qt::AltModifier);
  EXPECT_TRUE(zuva_test::waitFor([&] { return p.window->KatalogMenu->isVisible(); }));
  p.window->KatalogMenu->close();

  p.login();
  p.window->activateWindow();
  ASSERT_TRUE(zuva_test::waitFor([&] { return QGuiApplication::focusWindow() == p.window->windowHandle(); }));
  ASSERT_TRUE(p.window->RekordMenu->menuAction()->isVisible());
  search->setFocus();
  QTest::keyClick(search, 'r', Qt::AltModifier);
  EXPECT_TRUE(zuva_test::waitFor([&] { return p.window->RekordMenu->isVisible(); }));
  p.window->RekordMenu->close();
  EXPECT_EQ(search->text(), "q");
}
