/*
 * Drives two Qt editing widgets by sending them key, context-menu and input-method events.
 * TLRichEdit is a text edit with its own edit menu, clipboard keys, and line-break and length
 * rules. TSMemo shows a marker value with its display texts and treats each display text as one
 * unit when editing. The helpers send press and release pairs, type text one character at a time,
 * find a menu action by caption, and reach the application clipboard. Memo tests check both
 * value() and the shown plain text, because the two differ.
 */
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QTest>
#include <QTextBlock>
#include <gtest/gtest.h>

#include "common/typing_keys.h"
#include "forms/marker_memo.h"
#include "forms/rich_memo.h"
#include "platform/codepage.h"

using namespace forms;
using namespace platform::literals;

namespace {

// sendEvent delivers both events directly and synchronously, so the widget has handled them when
// the function returns.
void press(QWidget* w, int key, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString& text = {}) {
  QKeyEvent down(QEvent::KeyPress, key, mods, text);
  QApplication::sendEvent(w, &down);
  QKeyEvent up(QEvent::KeyRelease, key, mods, text);
  QApplication::sendEvent(w, &up);
}

void type(QWidget* w, const QString& text) {
  // Each character goes as a key event with key code 0 and the character as its text.
  for (QChar c : text) press(w, 0, Qt::NoModifier, QString(c));
}

QAction* menuItem(TLRichEdit& e, const QString& caption) {
  for (QAction* a : e.menu()->actions())
    if (a->text() == caption) return a;
  return nullptr;
}

void setClipboard(const QString& text) { QApplication::clipboard()->setText(text); }
QString clipboard() { return QApplication::clipboard()->text(); }

TEST(TLRichEdit, EditMenuItemsAndTheirStates) {
  TLRichEdit e;
  e.setText("Ala ma kota");
  QStringList captions;
  for (QAction* a : e.menu()->actions()) captions << (a->isSeparator() ? "-" : a->text());
  // Separators are recorded as "-", so their places in the menu are checked as well.
  EXPECT_EQ(captions, (QStringList{"Cofnij", "-", "Wytnij", "Kopiuj", "Wklej", "Usuń", "-",
                                   "Zaznacz wszystko"}));

  struct Row {
    bool readOnly, selected;
    QStringList enabled;
  };
  // With nothing selected, paste, delete and select-all stay enabled. When read-only, only copy
  // and select-all do.
  const std::vector<Row> rows = {
      {false, false, {"Wklej", "Usuń", "Zaznacz wszystko"}},
      {false, true, {"Wytnij", "Kopiuj", "Wklej", "Usuń", "Zaznacz wszystko"}},
      {true, true, {"Kopiuj", "Zaznacz wszystko"}},
  };
  for (const Row& r : rows) {
    e.setReadOnly(r.readOnly);
    QTextCursor c = e.textCursor();
    c.setPosition(0);
    if (r.selected) c.setPosition(3, QTextCursor::KeepAnchor);
    e.setTextCursor(c);
    // The item states are read after the context-menu event, and the menu is closed before the
    // next row.
    QContextMenuEvent ev(QContextMenuEvent::Keyboard, QPoint(1, 1), e.mapToGlobal(QPoint(1, 1)));
    QApplication::sendEvent(&e, &ev);
    QStringList enabled;
    for (QAction* a : e.menu()->actions())
      if (!a->isSeparator() && a->isEnabled()) enabled << a->text();
    e.menu()->close();
    EXPECT_EQ(enabled, r.enabled) << r.readOnly << r.selected;
  }
}

TEST(TLRichEdit, ClipboardKeysAndTheirLettersTyped) {
  TLRichEdit e;
  e.setText("abc");
  e.selectAll();
  press(&e, Qt::Key_C, Qt::ControlModifier, "\x03");
  EXPECT_EQ(clipboard(), "abc");
  EXPECT_EQ(e.text(), "abc");

  e.moveCursor(QTextCursor::End);
  // The C, V and X key-downs are consumed, but the letters they type still arrive.
  press(&e, Qt::Key_C, Qt::NoModifier, "c");
  press(&e, Qt::Key_V, Qt::ShiftModifier, "V");
  press(&e, Qt::Key_X, Qt::NoModifier, "x");
  EXPECT_EQ(e.text(), "abccVx");
  press(&e, Qt::Key_V, Qt::ControlModifier, "\x16");
  // Ctrl+V pastes the clipboard's "abc" at the caret, which is at the end.
  EXPECT_EQ(e.text(), "abccVxabc");
  e.selectAll();
  press(&e, Qt::Key_X, Qt::ControlModifier, "\x18");
  EXPECT_EQ(e.text(), "");
  EXPECT_EQ(clipboard(), "abccVxabc");
  // AltGr reported as Ctrl+Alt types its letter and is no clipboard key.
  press(&e, Qt::Key_C, Qt::ControlModifier | Qt::AltModifier, "ć");
  EXPECT_EQ(e.text(), "ć"_cp);
}

TEST(TLRichEdit, PastedLineBreaks) {
  struct Row {
    bool accepts;
    QString clip;
    std::string text;
  };
  // Without line breaks, each CR LF or LF becomes one blank. With them, a lone LF is stored as CR
  // LF.
  const std::vector<Row> rows = {
      {false, "l1\r\nl2\nl3", "l1 l2 l3"},
      {true, "l1\r\nl2\nl3", "l1\r\nl2\r\nl3"},
  };
  for (const Row& r : rows) {
    TLRichEdit e;
    e.setAcceptsLineBreaks(r.accepts);
    setClipboard(r.clip);
    e.Paste();
    EXPECT_EQ(e.text(), r.text) << r.accepts;
  }
}

TEST(TLRichEdit, ReadOnlyCopiesOnlyAndTheLengthLimitHolds) {
  TLRichEdit e;
  e.setText("abc");
  e.setReadOnly(true);
  e.selectAll();
  setClipboard("zzz");
  press(&e, Qt::Key_V, Qt::ControlModifier, "\x16");
  press(&e, Qt::Key_X, Qt::ControlModifier, "\x18");
  type(&e, "q");
  EXPECT_EQ(e.text(), "abc");
  press(&e, Qt::Key_C, Qt::ControlModifier, "\x03");
  EXPECT_EQ(clipboard(), "abc");

  TLRichEdit limited;
  limited.setMaxLength(5);
  type(&limited, "abcd");
  setClipboard("xyz");
  limited.Paste();
  type(&limited, "q");
  // The limit of 5 lets in only "x" of the pasted "xyz", and the typed "q" is refused.
  EXPECT_EQ(limited.text(), "abcdx");
}

TEST(TLRichEdit, EnterGoesToTheWindowUnlessLineBreaksAreAccepted) {
  TLRichEdit e;
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r");
  QApplication::sendEvent(&e, &enter);
  // The event is left unaccepted, so it travels on to the parent window.
  EXPECT_FALSE(enter.isAccepted());
  EXPECT_EQ(e.text(), "");
  e.setAcceptsLineBreaks(true);
  type(&e, "a");
  press(&e, Qt::Key_Return, Qt::NoModifier, "\r");
  type(&e, "b");
  // Once line breaks are accepted, Enter stores a CR LF pair.
  EXPECT_EQ(e.text(), "a\r\nb");
}

// A memo as the MARKERS element makes it: display texts two characters long show the unit rules.
struct MemoFixture : ::testing::Test {
  TSMemo memo;
  void SetUp() override {
    // Only two codes are defined here, so the subfield menu lists two items.
    memo.AddSequence('a', "$a", "Tytuł"_cp, false);
    memo.AddSequence('b', "$b", "Podtytuł"_cp, true);
    memo.resize(300, 60);
    memo.show();
  }
  void caretAt(int pos) {
    QTextCursor c = memo.textCursor();
    c.setPosition(pos);
    memo.setTextCursor(c);
  }
  QString shown() const { return memo.toPlainText(); }
};

TEST_F(MemoFixture, LoadShowsDisplayTextsInTheMarkerFont) {
  // 'x' is not defined, so its marker goes. "$b" is a separate red fragment between two black
  // plain fragments.
  memo.LoadValue("Pan^xTadeusz^bksięga"_cp);
  EXPECT_EQ(memo.value(), "PanTadeusz^bksięga"_cp);
  EXPECT_EQ(shown(), "PanTadeusz$bksięga");
  std::vector<std::pair<QString, QColor>> runs;
  // Walks the fragments of the first text block.
  for (auto it = memo.document()->begin().begin(); !it.atEnd(); ++it)
    runs.push_back({it.fragment().text(), it.fragment().charFormat().foreground().color()});
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(runs[1].first, "$b");
  EXPECT_EQ(runs[1].second, QColor(255, 0, 0));
  EXPECT_EQ(runs[0].second, QColor(Qt::black));
  EXPECT_EQ(memo.textCursor().position(), 0);
}

TEST_F(MemoFixture, CaretKeysAndBackspaceTreatADisplayTextAsOne) {
  memo.LoadValue("x^ay");
  press(&memo, Qt::Key_Right);
  // The first Right goes from 0 to 1. The second steps over "$a" to 3.
  press(&memo, Qt::Key_Right);
  EXPECT_EQ(memo.textCursor().position(), 3);
  press(&memo, Qt::Key_Left);
  // Left from 3 jumps back over the whole display text to 1.
  EXPECT_EQ(memo.textCursor().position(), 1);
  press(&memo, Qt::Key_Right, Qt::ShiftModifier);
  EXPECT_EQ(memo.textCursor().selectedText(), "$a");
  press(&memo, Qt::Key_C, Qt::ControlModifier, "\x03");
  // The clipboard gets value text, not the shown "$a".
  EXPECT_EQ(clipboard(), "^a");

  caretAt(3);
  // Backspace after the display text removes the whole subfield, and the caret goes to 1.
  press(&memo, Qt::Key_Backspace, Qt::NoModifier, "\b");
  EXPECT_EQ(memo.value(), "xy");
  EXPECT_EQ(shown(), "xy");
  EXPECT_EQ(memo.textCursor().position(), 1);
}

TEST_F(MemoFixture, TypingTheMarkerOpensTheSubfieldMenu) {
  memo.LoadValue("x");
  caretAt(1);
  type(&memo, "c");  // a consumed key-down still types its letter
  type(&memo, "^");
  SubfieldMenu* menu = memo.subfieldMenu();
  ASSERT_NE(menu, nullptr);
  ASSERT_EQ(menu->items().size(), 2u);
  // Each item shows the marker, a Qt mnemonic '&' before the code, and the description.
  EXPECT_EQ(menu->items()[0]->text(), "^&a :Tytuł");
  // Pressing the code letter in the menu inserts that subfield at the caret.
  press(menu, Qt::Key_A, Qt::NoModifier, "a");
  EXPECT_EQ(memo.value(), "xc^a");
  EXPECT_EQ(shown(), "xc$a");

  type(&memo, "^");
  menu->items()[0]->click();  // not repeatable and present: nothing happens
  EXPECT_EQ(memo.value(), "xc^a");
  type(&memo, "^");
  menu->items()[1]->click();
  // 'b' is repeatable, so two clicks give two subfields.
  menu->items()[1]->click();
  QInputMethodEvent composed;
  composed.setCommitString("ż");
  // Text committed by the input method is typed at the caret, after the second "^b".
  QApplication::sendEvent(&memo, &composed);
  EXPECT_EQ(memo.value(), "xc^a^b^bż"_cp);
  // The shown text "xc$a$b$bż" puts the caret after ż at 9.
  EXPECT_EQ(memo.textCursor().position(), 9);
}

// Under the program's rule for Alt: Alt and a letter types nothing into the memo, AltGr letters as
// X delivers them on the Polish layout type theirs, and the subfield menu still takes its letter.
TEST_F(MemoFixture, AltLettersTypeNothingAndAltGrLettersTheirPolishLetter) {
  memo.LoadValue("x");
  caretAt(1);
  QTest::keyClick(&memo, 'r', Qt::AltModifier);
  zuva_test::sendXKey(&memo, zuva_test::kAltR);
  // Neither Alt+r path changes the value.
  EXPECT_EQ(memo.value(), "x");
  zuva_test::sendXKey(&memo, zuva_test::kAltGrA);
  zuva_test::sendXKey(&memo, zuva_test::kAltGrShiftA);
  EXPECT_EQ(memo.value(), "xąĄ"_cp);
  type(&memo, "^");
  ASSERT_NE(memo.subfieldMenu(), nullptr);
  press(memo.subfieldMenu(), Qt::Key_A, Qt::NoModifier, "a");
  EXPECT_EQ(memo.value(), "xąĄ^a"_cp);
}

TEST_F(MemoFixture, SubfieldMenuColumnsOfTen) {
  // Eleven more codes, 'c' to 'm', make thirteen items in all.
  for (char c = 'c'; c <= 'm'; ++c) memo.AddSequence(c, std::string(1, c), "opis", true);
  memo.openSubfieldMenu();
  const auto& items = memo.subfieldMenu()->items();
  ASSERT_EQ(items.size(), 13u);
  // The tenth item is still in the first column. The eleventh starts a second column, level with
  // the first item.
  EXPECT_EQ(items[9]->x(), items[0]->x());
  EXPECT_GT(items[10]->x(), items[9]->x());
  EXPECT_EQ(items[10]->y(), items[0]->y());
  memo.subfieldMenu()->close();
}

TEST_F(MemoFixture, PasteAndDeleteKeys) {
  memo.LoadValue("x^ay");
  caretAt(4);
  setClipboard("p^aq^br\nn");
  // Shift+Insert pastes. The present 'a' is dropped, "^b" is kept and the LF becomes a blank.
  press(&memo, Qt::Key_Insert, Qt::ShiftModifier);
  EXPECT_EQ(memo.value(), "x^aypq^br n");
  EXPECT_EQ(shown(), "x$aypq$br n");

  caretAt(1);
  // Delete after "x" removes the whole "^a".
  press(&memo, Qt::Key_Delete);
  EXPECT_EQ(memo.value(), "xypq^br n");
  memo.selectAll();
  // Shift+Delete cuts: the clipboard gets the value text and the value is emptied.
  press(&memo, Qt::Key_Delete, Qt::ShiftModifier);
  EXPECT_EQ(clipboard(), "xypq^br n");
  EXPECT_EQ(memo.value(), "");
}

TEST_F(MemoFixture, ReadOnlyRefusesEditsButCopies) {
  memo.LoadValue("x^ay");
  memo.setReadOnly(true);
  caretAt(3);
  setClipboard("zz");
  // Typing "^" while read-only opens no subfield menu, as checked below.
  type(&memo, "q^");
  press(&memo, Qt::Key_Delete);
  press(&memo, Qt::Key_Backspace, Qt::NoModifier, "\b");
  press(&memo, Qt::Key_V, Qt::ControlModifier, "\x16");
  EXPECT_EQ(memo.value(), "x^ay");
  EXPECT_EQ(memo.subfieldMenu(), nullptr);
  // Backspace still stepped the caret left over the display text, which Shift+Right now selects.
  press(&memo, Qt::Key_Right, Qt::ShiftModifier);
  // Ctrl+Insert copies.
  press(&memo, Qt::Key_Insert, Qt::ControlModifier);
  EXPECT_EQ(clipboard(), "^a");
}

TEST_F(MemoFixture, MenuEditsAreTakenIntoTheValue) {
  memo.LoadValue("x^ay^bz");
  caretAt(1);
  press(&memo, Qt::Key_Right, Qt::ShiftModifier);
  menuItem(memo, "Usuń")->trigger();  // changes the visible text only
  EXPECT_EQ(memo.value(), "xy^bz");
  // Undo restores both the shown text and the value.
  menuItem(memo, "Cofnij")->trigger();
  EXPECT_EQ(shown(), "x$ay$bz");
  EXPECT_EQ(memo.value(), "x^ay^bz");
  caretAt(4);
  press(&memo, Qt::Key_Right, Qt::ShiftModifier);
  menuItem(memo, "Wytnij")->trigger();
  // Cutting "$b" puts its value text on the clipboard. The Q typed next goes where "^b" was.
  EXPECT_EQ(clipboard(), "^b");
  type(&memo, "Q");
  EXPECT_EQ(memo.value(), "x^ayQz");
}

TEST_F(MemoFixture, HeightNeverBelowOneLine) {
  memo.resize(200, 2);
  const int h = memo.fontMetrics().height();
  // The 2-pixel request is raised to this least height: four frame widths, one line of the memo's
  // font, and a quarter of the smaller of that line height and the application font's.
  const int least = 4 * memo.frameWidth() + h + std::min(h, QFontMetrics(QApplication::font()).height()) / 4;
  EXPECT_EQ(memo.height(), least);
}

}  // namespace
