/*
 * Covers the single shared diacritics palette: where its keys stand, how a click types into
 * whatever edit has the focus in the window that was active before the palette, and how its timer
 * gives activation back to that window. Each test hides the palette again at its end, since the
 * instance outlives the test.
 */
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "common/test_support.h"
#include "forms/diacritics_palette.h"
#include "forms/marker_memo.h"
#include "platform/codepage.h"

using namespace forms;
using namespace platform::literals;

namespace {

using zuva_test::waitFor;

TEST(TOknoDiakrytyczne, KeysStandInPairsOneAboveTheOther) {
  auto& palette = TOknoDiakrytyczne::instance();
  EXPECT_EQ(palette.windowTitle(), "Znaki diakrytyczne");
  const auto& keys = palette.buttons();
  ASSERT_EQ(keys.size(), 67u);
  EXPECT_EQ(keys[0]->text(), "á");
  EXPECT_EQ(keys[1]->text(), "Á");
  EXPECT_EQ(keys[66]->text(), "ß");
  EXPECT_EQ(keys[64]->text(), "€");
  // Keys stand in pairs, key i at column i / 2 and row i % 2, each 14 by 14 pixels.
  EXPECT_EQ(keys[0]->geometry(), QRect(0, 0, 14, 14));
  EXPECT_EQ(keys[1]->geometry(), QRect(0, 14, 14, 14));
  EXPECT_EQ(keys[2]->geometry(), QRect(14, 0, 14, 14));
  EXPECT_EQ(keys[66]->geometry(), QRect(33 * 14, 0, 14, 14));  // alone in the 34th column
  // Sixty-seven keys fill 34 columns of two rows, so the palette is 34 * 14 by 2 * 14 pixels.
  EXPECT_EQ(palette.size(), QSize(34 * 14, 28));
  // No key takes the focus, so a click leaves the focus in the working window's edit that is to
  // receive the character.
  for (auto* k : keys) EXPECT_EQ(k->focusPolicy(), Qt::NoFocus);
}

// A window holding a line edit, a memo with one sequence and a loaded value, and a button, which
// is a focusable widget that takes no typing.
struct Working {
  QWidget window;
  QLineEdit* edit;
  TSMemo* memo;
  QPushButton* button;
  Working() {
    window.setObjectName("Working");
    auto* layout = new QVBoxLayout(&window);
    edit = new QLineEdit;
    memo = new TSMemo;
    memo->AddSequence('a', "a", "Tytuł"_cp, false);
    memo->LoadValue("x^a");
    button = new QPushButton("OK");
    layout->addWidget(edit);
    layout->addWidget(memo);
    layout->addWidget(button);
    window.show();
    window.activateWindow();
  }
};

// Looks a key up by the single code-page byte it types, giving nullptr when no key has it.
TExtraButton* key(char c) {
  for (TExtraButton* b : TOknoDiakrytyczne::instance().buttons())
    if (b->character() == c) return b;
  return nullptr;
}

TEST(TOknoDiakrytyczne, TypesIntoTheFocusedEditOfTheWorkingWindow) {
  Working w;
  auto& palette = TOknoDiakrytyczne::instance();
  ASSERT_TRUE(waitFor([&] { return QApplication::activeWindow() == &w.window; }));

  // The memo has the focus at its end: the key types there, through the memo's own typing.
  w.memo->setFocus();
  QTextCursor c = w.memo->textCursor();
  c.movePosition(QTextCursor::End);
  w.memo->setTextCursor(c);
  palette.show();
  palette.activateWindow();
  ASSERT_TRUE(waitFor([&] { return QApplication::activeWindow() == &palette; }));
  // The timer runs while the palette is the active window, and the palette remembers the window
  // that was active before it.
  EXPECT_TRUE(palette.Timer1->isActive());
  EXPECT_EQ(palette.workingWindow(), &w.window);
  key("á"_cp[0])->click();
  // The character goes in through the memo's own typing at its cursor, after the loaded value.
  EXPECT_EQ(w.memo->value(), "x^aá"_cp);
  ASSERT_TRUE(waitFor([&] { return QApplication::activeWindow() == &w.window; }));

  w.edit->setFocus();
  key("Ž"_cp[0])->click();  // the working window is active: it types at once
  key("€"_cp[0])->click();
  EXPECT_EQ(w.edit->text(), "Ž€");

  w.button->setFocus();
  key("ß"_cp[0])->click();  // a button gets nothing
  EXPECT_EQ(w.edit->text(), "Ž€");
  EXPECT_EQ(w.memo->value(), "x^aá"_cp);
  palette.hide();
}

// Calling Timer1Timer directly stands for one tick of the 100 ms timer: it stops the timer and
// activates the remembered working window again, and toggle shows or hides the palette.
TEST(TOknoDiakrytyczne, GivesTheFocusBackOnTheTimerTick) {
  Working w;
  auto& palette = TOknoDiakrytyczne::instance();
  ASSERT_TRUE(waitFor([&] { return QApplication::activeWindow() == &w.window; }));
  palette.toggle();
  EXPECT_TRUE(palette.isVisible());
  palette.activateWindow();
  ASSERT_TRUE(waitFor([&] { return QApplication::activeWindow() == &palette; }));
  ASSERT_TRUE(palette.Timer1->isActive());
  EXPECT_EQ(palette.Timer1->interval(), 100);
  palette.Timer1Timer();  // the tick, without waiting for it
  EXPECT_FALSE(palette.Timer1->isActive());
  EXPECT_TRUE(waitFor([&] { return QApplication::activeWindow() == &w.window; }));
  palette.toggle();
  EXPECT_FALSE(palette.isVisible());
}

}  // namespace
