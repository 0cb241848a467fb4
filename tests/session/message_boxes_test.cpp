#include "session/message_boxes.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

#include "common/test_support.h"
#include "platform/codepage.h"

using namespace platform::literals;
using namespace session;

namespace {

struct Seen {
  QString title, text;
  QStringList buttons;
};

struct BoxCase {
  std::function<int()> run;
  QString title;
  QStringList buttons;
  QString press;
  int expected;
};

TEST(MessageBoxes, CaptionsButtonsAndCodes) {
  const std::string msg = "Rekord został zapisany."_cp;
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
    auto seen = std::make_shared<Seen>();
    zuva_test::whenModalShown([seen, press = c.press](QWidget* w) {
      seen->title = w->windowTitle();
      seen->text = w->findChild<QLabel*>("Label1")->text();
      for (QPushButton* b : TOknoKomunikatu::instance().buttons()) seen->buttons << b->text();
      if (press.isEmpty()) {
        w->close();
        return;
      }
      for (QPushButton* b : TOknoKomunikatu::instance().buttons())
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
  for (const Row& r : std::vector<Row>{{ID_NO, "Nie"}, {ID_YES, "Tak"}, {ID_CANCEL, ""}}) {
    auto focused = std::make_shared<QString>("?");
    zuva_test::whenModalShown([focused](QWidget* w) {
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
  EXPECT_EQ(*width, 85 * 3 + 10);

  const std::string longText(200, 'x');
  zuva_test::whenModalShown([width](QWidget* w) { *width = w->width(); w->close(); });
  ShowError(longText);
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
  ShowInfo("<b>x</b> & y");
  EXPECT_EQ(*text, QString("<b>x</b> & y"));
  EXPECT_EQ(*format, Qt::PlainText);
}

TEST(MessageBoxes, HookAnswersHeadless) {
  std::vector<std::pair<MessageKind, std::string>> calls;
  setMessageBoxHook([&](MessageKind k, const std::string& t) {
    calls.emplace_back(k, t);
    return ID_NO;
  });
  EXPECT_EQ(AskYesNo("a"), ID_NO);
  ShowError("b");
  setMessageBoxHook({});
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[1].first, MessageKind::Error);
  EXPECT_EQ(calls[1].second, "b");
}

}  // namespace
