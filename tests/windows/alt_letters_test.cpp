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
#include "common/message_capture.h"
#include "common/test_server.h"
#include "common/test_support.h"
#include "forms/param_dialog.h"
#include "platform/alt_characters.h"
#include "platform/codepage.h"
#include "startup_test_util.h"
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

// A key as X delivers it with the Polish layout (xkb "pl", seen under Xvfb): AltGr is the third
// level shift, so the press carries the group-switch modifier and the native Mod5 bit, never Alt;
// the key is the capital letter and the text the letter typed.
struct XKey {
  int key;
  Qt::KeyboardModifiers modifiers;
  quint32 scanCode, virtualKey, nativeModifiers;
  QString text;
};
const XKey kAltGrA{0x104, Qt::GroupSwitchModifier, 38, 0x1b1, 0x80, QString::fromUtf8("ą")};
const XKey kAltGrShiftA{0x104, Qt::GroupSwitchModifier | Qt::ShiftModifier, 38, 0x1a1, 0x81,
                        QString::fromUtf8("Ą")};
// Left Alt with r on the same layout: the Alt modifier and the plain letter.
const XKey kAltR{Qt::Key_R, Qt::AltModifier, 27, 0x72, 0x08, "r"};

// Sends the key to the widget the way the window hands it on: the shortcut check first, then
// the press (unless a shortcut took it) and the release.
void sendXKey(QWidget* w, const XKey& k) {
  QKeyEvent override(QEvent::ShortcutOverride, k.key, k.modifiers, k.scanCode, k.virtualKey,
                     k.nativeModifiers, k.text);
  QApplication::sendEvent(w, &override);
  QKeyEvent press(QEvent::KeyPress, k.key, k.modifiers, k.scanCode, k.virtualKey, k.nativeModifiers, k.text);
  QApplication::sendEvent(w, &press);
  QKeyEvent release(QEvent::KeyRelease, k.key, k.modifiers, k.scanCode, k.virtualKey, k.nativeModifiers, k.text);
  QApplication::sendEvent(w, &release);
}

QString fieldText(QWidget* w) {
  if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text();
  if (auto* e = qobject_cast<QTextEdit*>(w)) return e->toPlainText();
  if (auto* e = qobject_cast<QPlainTextEdit*>(w)) return e->toPlainText();
  return {};
}

void setFieldText(QWidget* w, const QString& text) {
  if (auto* e = qobject_cast<QLineEdit*>(w)) {
    e->setText(text);
    e->end(false);
  } else if (auto* e = qobject_cast<QTextEdit*>(w)) {
    e->setPlainText(text);
    e->moveCursor(QTextCursor::End);
  } else if (auto* e = qobject_cast<QPlainTextEdit*>(w)) {
    e->setPlainText(text);
    e->moveCursor(QTextCursor::End);
  }
}

// The fields of a window that take typing now: editable line and text edits (those of spin and
// combo boxes among them) that are shown, enabled and can hold the focus.
std::vector<QWidget*> typingFields(QWidget* window) {
  std::vector<QWidget*> out;
  for (QWidget* w : window->findChildren<QWidget*>()) {
    if (!w->isVisible() || !w->isEnabled() || w->focusPolicy() == Qt::NoFocus) continue;
    if (w->window() != window) continue;
    auto* line = qobject_cast<QLineEdit*>(w);
    auto* text = qobject_cast<QTextEdit*>(w);
    auto* plain = qobject_cast<QPlainTextEdit*>(w);
    if ((line && !line->isReadOnly()) || (text && !text->isReadOnly()) || (plain && !plain->isReadOnly()))
      out.push_back(w);
  }
  return out;
}

void closeMenus() {
  while (QWidget* popup = QApplication::activePopupWidget()) popup->close();
}

// The keys in every typing field of the window: Alt+R, Alt+K and Alt+X leave it as it was; where
// a plain "a" types, AltGr+a types "ą" and AltGr+Shift+a "Ą". Each field gets its text back.
// Returns the names of the fields tried.
std::vector<std::string> checkFields(QWidget* window, const std::string& where) {
  std::vector<std::string> tried;
  for (QWidget* f : typingFields(window)) {
    const std::string name = where + "/" + f->objectName().toStdString() + "(" + f->metaObject()->className() + ")";
    SCOPED_TRACE(name);
    tried.push_back(name);
    f->setFocus();
    const QString before = fieldText(f);
    for (char c : {'r', 'k', 'x'}) {
      QTest::keyClick(f, c, Qt::AltModifier);
      closeMenus();
    }
    sendXKey(f, kAltR);
    EXPECT_EQ(fieldText(f), before);

    setFieldText(f, "");
    QTest::keyClick(f, 'a');
    if (fieldText(f) == "a") {
      setFieldText(f, "");
      sendXKey(f, kAltGrA);
      sendXKey(f, kAltGrShiftA);
      EXPECT_EQ(fieldText(f), QString::fromUtf8("ąĄ"));
    }
    setFieldText(f, before);
  }
  return tried;
}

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
  // Opens a modal window with open, checks its fields, runs extra and closes it; the test fails
  // when no modal window came.
  void inDialog(const std::string& where, const std::function<void()>& open,
                const std::function<void(QWidget*)>& extra = {}) {
    zuva_test::Answer<QWidget> answer([&](QWidget& w) {
      tried.push_back(checkFields(&w, where));
      if (extra) extra(&w);
      if (auto* d = qobject_cast<QDialog*>(&w); d && d->isVisible()) d->reject();
      else if (w.isVisible()) w.close();
    });
    open();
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
      sendXKey(d.Edit1, kAltGrA);
      sendXKey(d.Edit1, kAltGrShiftA);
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
  p.tried.push_back(checkFields(p.window.get(), "TForm1"));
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
  p.tried.push_back(checkFields(&links, "TOknoPowiazan"));
  links.close();

  // The record editor and the look-ups of its fields.
  TOknoEdycji& editor = p.app.OknoEdycji();
  editor.open_record_of_form("A", "A1");
  ASSERT_EQ(editor.count(), 1);
  p.tried.push_back(checkFields(&editor, "Tokno_edycji"));
  for (const char* field : {"AUTOR", "H.1"}) {
    auto* lookup = editor.active()->findChild<QToolButton*>(QString(field) + "_lookup");
    ASSERT_NE(lookup, nullptr) << field;
    p.inDialog(std::string("Tokno_edycji/") + field, [lookup] { lookup->click(); });
  }

  // Each window was tried in at least one field.
  std::string all;
  for (const auto& fields : p.tried)
    for (const std::string& f : fields) all += f + "\n";
  for (const auto& fields : p.tried) EXPECT_FALSE(fields.empty()) << all;
  RecordProperty("fields", all);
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
