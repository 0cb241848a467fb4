// Each input event of the user is one action: a connection's failure is said once in it, however
// often the action's requests meet it, and the plain message does not say it again; the next click
// is an action of its own; a click in a modal window the action opened is an action of its own
// too, and the first one goes on with what it had said. Other texts are said each time.
#include "platform/user_actions.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "platform/action_application.h"
#include "platform/message_dialog.h"

namespace {

// A connection's error routine as the windows' connections have it.
void connectionSays(const std::string& text) {
  if (platform::saidInUserAction(text)) return;
  platform::showPlainMessage(text);
  platform::noteSaidInUserAction(text);
}

struct Said {
  std::vector<std::string> plain;
  platform::ScopedPlainMessageSink sink{[this](const std::string& t) { plain.push_back(t); }};
};

TEST(UserActions, AClickSaysATextOnceAndTheNextClickAgain) {
  Said said;
  QPushButton button("Wykonaj");
  QObject::connect(&button, &QPushButton::clicked, [] {
    for (int i = 0; i < 3; ++i) connectionSays("Zerwane połączenie");
    platform::showPlainMessage("Zerwane połączenie");  // the code that met it too
    platform::showPlainMessage("Odmowa");
    platform::showPlainMessage("Odmowa");  // a refusal given again is said again
  });
  QTest::mouseClick(&button, Qt::LeftButton);
  EXPECT_EQ(said.plain, (std::vector<std::string>{"Zerwane połączenie", "Odmowa", "Odmowa"}));
  QTest::mouseClick(&button, Qt::LeftButton);
  EXPECT_EQ(said.plain.size(), 6u);
  // Outside any action (the program's own call) every text is said.
  EXPECT_FALSE(platform::inUserAction());
  connectionSays("Zerwane połączenie");
  connectionSays("Zerwane połączenie");
  EXPECT_EQ(said.plain.size(), 8u);
}

TEST(UserActions, AClickInAModalWindowIsAnActionOfItsOwn) {
  Said said;
  QPushButton outer("Konto");
  QDialog dialog;
  QPushButton inner("Prolonguj", &dialog);
  QObject::connect(&inner, &QPushButton::clicked, [] { connectionSays("Zerwane połączenie"); });
  QObject::connect(&outer, &QPushButton::clicked, [&] {
    connectionSays("Zerwane połączenie");
    QTimer::singleShot(0, &dialog, [&] {
      QTest::mouseClick(&inner, Qt::LeftButton);
      QTest::mouseClick(&inner, Qt::LeftButton);
      dialog.reject();
    });
    dialog.exec();
    // Back in the first action: said already.
    connectionSays("Zerwane połączenie");
  });
  QTest::mouseClick(&outer, Qt::LeftButton);
  EXPECT_EQ(said.plain.size(), 3u);
}

TEST(UserActions, AShortcutIsAnAction) {
  Said said;
  QWidget window;
  QAction action(&window);
  action.setShortcut(QKeySequence("Ctrl+K"));
  window.addAction(&action);
  QObject::connect(&action, &QAction::triggered, [] {
    EXPECT_TRUE(platform::inUserAction());
    connectionSays("Zerwane połączenie");
    connectionSays("Zerwane połączenie");
  });
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  QTest::keyClick(&window, Qt::Key_K, Qt::ControlModifier);
  EXPECT_EQ(said.plain.size(), 1u);
}

}  // namespace
