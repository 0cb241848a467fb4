/*
 * Drives the message boxes through zuva_test::whenModalShown. A callback is registered first. When
 * the modal box appears, the callback inspects the box and answers it by clicking, closing or
 * pressing keys. Then the box function is called, and the returned code and the captured state are
 * checked. Results leave the callbacks through shared pointers. BreakMessageLines is tested on its
 * own, with a measure of fixed width. A hook answers questions without any window.
 */
#include "session/message_boxes.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QKeyEvent>
#include <QScreen>
#include <gtest/gtest.h>

#include "common/test_support.h"
#include "platform/codepage.h"

using namespace platform::literals;
using namespace session;

namespace {

// A key pressed and let go on a widget, as the keyboard does it (unused keys go to the parent).
void pressKey(QWidget* w, int key) {
  // Space carries its text " " as a real key press does; the other keys are sent with no text.
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, key == Qt::Key_Space ? " " : "");
  QApplication::sendEvent(w, &press);
  QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, key == Qt::Key_Space ? " " : "");
  QApplication::sendEvent(w, &release);
}

struct Seen {
  QString title, text;
  QStringList buttons;
};

// An empty press means the box is closed without a button. The rows expect ID_CANCEL for both
// kinds of question in that case.
struct BoxCase {
  std::function<int()> run;
  QString title;
  QStringList buttons;
  QString press;
  int expected;
};

TEST(MessageBoxes, CaptionsButtonsAndCodes) {
  const std::string msg = "Rekord został zapisany."_cp;
  // ShowError, ShowInfo and ShowNote return nothing, so their rows return ID_OK themselves. For
  // them only the caption, text and button labels are checked.
  const std::vector<BoxCase> cases = {
      {[&] { ShowError(msg); return ID_OK; }, "Błąd!", {"Akceptacja"}, "Akceptacja", ID_OK},
      {[&] { ShowInfo(msg); return ID_OK; }, "Komunikat", {"Akceptacja"}, "Akceptacja", ID_OK},
      {[&] { ShowNote(msg); return ID_OK; }, "Komunikat", {"Akceptacja"}, "Akceptacja", ID_OK},
      {[&] { return AskYesNo(msg); }, "Pytanie", {"Tak", "Nie"}, "Tak", ID_YES},
      {[&] { return AskYesNo(msg); }, "Pytanie", {"Tak", "Nie"}, "Nie", ID_NO},
      {[&] { return AskYesNo(msg); }, "Pytanie", {"Tak", "Nie"}, "", ID_CANCEL},
      {[&] { return WarnYesNoCancel(msg); }, "Ostrzeżenie!", {"Tak", "Nie", "Zrezygnuj"}, "Zrezygnuj", ID_CANCEL},
      {[&] { return WarnYesNoCancel(msg); }, "Ostrzeżenie!", {"Tak", "Nie", "Zrezygnuj"}, "Nie", ID_NO},
      {[&] { return WarnYesNoCancel(msg); }, "Ostrzeżenie!", {"Tak", "Nie", "Zrezygnuj"}, "", ID_CANCEL},
  };
  for (const auto& c : cases) {
    // The callback holds its own reference, so the captured state stays valid whenever the box is
    // shown.
    auto seen = std::make_shared<Seen>();
    zuva_test::whenModalShown([seen, press = c.press](QWidget* w) {
      seen->title = w->windowTitle();
      seen->text = w->findChild<QLabel*>("Label1")->text();
      for (QPushButton* b : qobject_cast<TOknoKomunikatu*>(w)->buttons()) seen->buttons << b->text();
      if (press.isEmpty()) {
        w->close();
        return;
      }
      // Clicks the button whose label matches. Labels are unique within each box here.
      for (QPushButton* b : qobject_cast<TOknoKomunikatu*>(w)->buttons())
        if (b->text() == press) b->click();
    });
    EXPECT_EQ(c.run(), c.expected) << c.title.toStdString() << " " << c.press.toStdString();
    EXPECT_EQ(seen->title, c.title);
    EXPECT_EQ(seen->text, QString("Rekord został zapisany."));
    EXPECT_EQ(seen->buttons, c.buttons);
  }
}

TEST(MessageBoxes, DefaultButtonHasTheFocus) {
  struct Row { int code; QString focused; };
  // With ID_CANCEL as the default, no push button has the focus, so the captured label is empty.
  for (const Row& r : std::vector<Row>{{ID_NO, "Nie"}, {ID_YES, "Tak"}, {ID_CANCEL, ""}}) {
    auto focused = std::make_shared<QString>("?");
    zuva_test::whenModalShown([focused](QWidget* w) {
      // focusWidget may be null or not a button. qobject_cast then gives null and the label stays
      // empty.
      QWidget* f = w->focusWidget();
      auto* b = qobject_cast<QPushButton*>(f);
      *focused = b ? b->text() : QString();
      w->close();
    });
    AskYesNoDefault("Usunąć?"_cp, r.code);
    EXPECT_EQ(*focused, r.focused) << r.code;
  }
}

TEST(MessageBoxes, WidthFollowsButtonsOrText) {
  auto width = std::make_shared<int>(0);
  zuva_test::whenModalShown([width](QWidget* w) { *width = w->width(); w->close(); });
  WarnYesNoCancel("Ok?");
  // Short text: the width follows the buttons, 85 per button plus 10, which is 265 for three
  // buttons.
  EXPECT_EQ(*width, 85 * 3 + 10);

  const std::string longText(200, 'x');
  zuva_test::whenModalShown([width](QWidget* w) { *width = w->width(); w->close(); });
  ShowError(longText);
  // Long text widens the box beyond one button's 85 + 10 + 64 = 159.
  EXPECT_GT(*width, 85 + 10 + 64);
}

TEST(MessageBoxes, OutsideTextIsPlain) {
  auto text = std::make_shared<QString>();
  auto format = std::make_shared<Qt::TextFormat>();
  zuva_test::whenModalShown([=](QWidget* w) {
    auto* l = w->findChild<QLabel*>("Label1");
    *text = l->text();
    *format = l->textFormat();
    w->close();
  });
  // Markup and "&" from outside reach the label unchanged, and the label shows them as plain text.
  ShowInfo("<b>x</b> & y");
  EXPECT_EQ(*text, QString("<b>x</b> & y"));
  EXPECT_EQ(*format, Qt::PlainText);
}

// A hook answers headless; a hook put in place inside another's lifetime gives the outer one back.
TEST(MessageBoxes, HookAnswersHeadless) {
  std::vector<std::pair<MessageKind, std::string>> calls;
  {
    // Each hook sees only the calls made while it is the innermost one. The inner question goes to
    // the inner hook alone, so outer records just "a" and "b".
    const ScopedMessageBoxHook outer([&](MessageKind k, const std::string& t) {
      calls.emplace_back(k, t);
      return ID_NO;
    });
    {
      // When the inner hook ends, the outer hook is restored and answers again.
      const ScopedMessageBoxHook inner([](MessageKind, const std::string&) { return ID_YES; });
      EXPECT_EQ(AskYesNo("wewnątrz"), ID_YES);
    }
    EXPECT_EQ(AskYesNo("a"), ID_NO);
    ShowError("b");
  }
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[1].first, MessageKind::Error);
  EXPECT_EQ(calls[1].second, "b");
}

// A box asked for while another is open gets a window of its own: both texts are seen, each
// answer goes back to its own caller, and the first box keeps its buttons.
TEST(MessageBoxes, ABoxOpenedUnderAnotherIsAWindowOfItsOwn) {
  auto outerAnswer = std::make_shared<int>(-1);
  auto seen = std::make_shared<QStringList>();
  zuva_test::whenModalShown([=](QWidget* outer) {
    seen->append(outer->findChild<QLabel*>("Label1")->text());
    // Registered from inside the outer callback, so it fires for the second box opened while the
    // first is still open.
    zuva_test::whenModalShown([=](QWidget* inner) {
      seen->append(inner->findChild<QLabel*>("Label1")->text());
      seen->append(inner == outer ? "same window" : "own window");
      inner->findChild<QPushButton*>("Akceptacja")->click();
    });
    // Returns only after the inner callback has clicked its one button. The outer box is then
    // checked and answered.
    ShowError("PING: Błąd komunikacji"_cp);  // while the first box is open
    // The first box is still whole: its text and both buttons.
    seen->append(outer->findChild<QLabel*>("Label1")->text());
    seen->append(QString::number(qobject_cast<TOknoKomunikatu*>(outer)->buttons().size()));
    outer->findChild<QPushButton*>("Nie")->click();
  });
  *outerAnswer = AskYesNo("Komunikat serwera"_cp);
  // Each caller gets its own answer: the inner box does not change the outer box's ID_NO.
  EXPECT_EQ(*outerAnswer, ID_NO);
  EXPECT_EQ(*seen, (QStringList{"Komunikat serwera", "PING: Błąd komunikacji", "own window",
                                "Komunikat serwera", "2"}));
}

// Enter and Space answer a box with one button; in a question nobody asked for a default, they
// answer nothing (the box is then closed by Escape: cancel).
TEST(MessageBoxes, EnterAndSpaceAnswerOneButtonBoxesButNotQuestions) {
  struct Row {
    std::function<int()> run;
    int key;
    int expected;
  };
  // One-button boxes close on Return or Space. Plain questions stay open and end with ID_CANCEL
  // through Escape. A question with a default answers it on Return.
  const std::vector<Row> rows = {
      {[] { ShowInfo("Rekord został zapisany."_cp); return ID_OK; }, Qt::Key_Return, ID_OK},
      {[] { ShowError("x"); return ID_OK; }, Qt::Key_Space, ID_OK},
      {[] { return AskYesNo("Usunąć rekord?"_cp); }, Qt::Key_Return, ID_CANCEL},
      {[] { return AskYesNo("Usunąć rekord?"_cp); }, Qt::Key_Space, ID_CANCEL},
      {[] { return WarnYesNoCancel("Zapisać?"_cp); }, Qt::Key_Return, ID_CANCEL},
      {[] { return AskYesNoDefault("Usunąć rekord?"_cp, ID_NO); }, Qt::Key_Return, ID_NO},
  };
  for (const Row& r : rows) {
    auto stillOpen = std::make_shared<bool>(false);
    zuva_test::whenModalShown([=, key = r.key](QWidget* w) {
      // The key goes to the focused child if there is one, otherwise to the box itself.
      QWidget* target = w->focusWidget() ? w->focusWidget() : w;
      pressKey(target, key);
      *stillOpen = w->isVisible();
      if (*stillOpen) pressKey(w, Qt::Key_Escape);
    });
    const int got = r.run();
    // One-button rows return ID_OK whatever happens, so for them only the closing is checked.
    if (r.expected == ID_OK) {
      EXPECT_FALSE(*stillOpen) << r.key;
    } else {
      EXPECT_EQ(got, r.expected) << r.key;
      EXPECT_EQ(*stillOpen, r.expected == ID_CANCEL) << r.key;
    }
  }
}

TEST(MessageBoxes, LineBreaksAndLongRunsOfText) {
  // Every character 10 pixels wide.
  const auto measure = [](const std::string& t) { return int(t.size()) * 10; };
  // Each line break form becomes one "\n": "\r", "\r\n" and "\n\r". Doubled "\r\r" or "\n\n" give
  // an empty line.
  struct Row {
    std::string text;
    int width;
    std::string shown;
  } rows[] = {
      {"a\rb\nc", 1000, "a\nb\nc"},
      {"a\r\nb\n\rc", 1000, "a\nb\nc"},
      {"Tak?\r\rNie?", 1000, "Tak?\n\nNie?"},
      {"a\n\nb\r\n\r\nc", 1000, "a\n\nb\n\nc"},
      {"Rekord został zapisany.\n\rB00012", 1000, "Rekord został zapisany.\nB00012"},
      {"abcdefghij", 40, "abcd\nefgh\nij"},
      {"ab cdefghij k", 40, "ab cdef\nghij k"},
      {"ab cd", 40, "ab cd"},  // words that fit are left to the word wrap
  };
  // At 10 pixels a character and a width of 40, "abcdefghij" is cut after every 4 characters:
  // "abcd", "efgh", "ij". In "ab cdefghij k" only the long run is cut, into "cdef" and "ghij", and
  // the words around it stay on those lines.
  for (const Row& r : rows)
    EXPECT_EQ(BreakMessageLines(r.text, r.width, measure), r.shown) << r.text;
}

TEST(MessageBoxes, ABoxNeverGrowsPastTheScreen) {
  // The available geometry excludes areas the desktop reserves, so the box must fit inside what
  // windows may use.
  const QRect screen = QApplication::primaryScreen()->availableGeometry();
  struct Row {
    std::string text;
  } rows[] = {{std::string(5000, 'x')}, {[] {
                 std::string many;
                 for (int i = 0; i < 2000; ++i) many += "wiersz\r\n";
                 return many;
               }()}};
  // One row is too wide (5000 characters) and one too tall (2000 lines). Either way the box stays
  // within the screen, and its button stays on screen to be clicked.
  for (const Row& r : rows) {
    auto geometry = std::make_shared<QRect>();
    auto button = std::make_shared<QRect>();
    zuva_test::whenModalShown([=](QWidget* w) {
      *geometry = w->geometry();
      // The button's rectangle is taken in global coordinates, so it can be compared with the
      // screen geometry.
      auto* b = w->findChild<QPushButton*>("Akceptacja");
      *button = QRect(b->mapToGlobal(QPoint(0, 0)), b->size());
      b->click();
    });
    ShowError(r.text);
    EXPECT_LE(geometry->width(), screen.width());
    EXPECT_LE(geometry->height(), screen.height());
    EXPECT_TRUE(screen.contains(*button)) << geometry->width() << "x" << geometry->height();
  }
}

}  // namespace
