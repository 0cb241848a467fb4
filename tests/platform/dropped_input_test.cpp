// The window thread busy with long work of its own: the windows are painted and timers run while
// it waits, the user's clicks and keys given meanwhile are dropped and never run afterwards, and a
// modal window opened meanwhile still gets its own input.
#include "platform/dropped_input.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "common/wait_watch.h"
#include "platform/window_exposure.h"

namespace {

// A click and a key as the window system hands them over: queued for the window thread.
void postClick(QWidget* w) {
  const QPointF c = QRectF(w->rect()).center();
  QCoreApplication::postEvent(w, new QMouseEvent(QEvent::MouseButtonPress, c, w->mapToGlobal(c), Qt::LeftButton,
                                                 Qt::LeftButton, Qt::NoModifier));
  QCoreApplication::postEvent(w, new QMouseEvent(QEvent::MouseButtonRelease, c, w->mapToGlobal(c), Qt::LeftButton,
                                                 Qt::NoButton, Qt::NoModifier));
}
void postKey(QWidget* w, int key, const QString& text) {
  QCoreApplication::postEvent(w, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier, text));
  QCoreApplication::postEvent(w, new QKeyEvent(QEvent::KeyRelease, key, Qt::NoModifier, text));
}

// Opens a modal dialog with an edit at the next turn of the event loop; the user types the key
// into the edit and presses Escape. typed gets what the edit holds once the dialog is closed.
void openDialogTyping(int key, const QString& text, QString& typed) {
  typed = "?";
  QTimer::singleShot(0, [key, text, &typed] {
    QDialog dialog;
    auto* edit = new QLineEdit(&dialog);
    QTimer::singleShot(0, &dialog, [&dialog, edit, key, text] {
      postKey(edit, key, text);
      postKey(&dialog, Qt::Key_Escape, QString());
    });
    typed = dialog.exec() == QDialog::Rejected ? edit->text() : QString("(not closed)");
  });
}

TEST(DroppedInput, AWaitKeepsPaintingAndDropsWhatTheUserGaveMeanwhile) {
  QWidget window;
  auto* button = new QPushButton("Drukuj", &window);
  auto* edit = new QLineEdit(&window);
  auto* layout = new QVBoxLayout(&window);
  layout->addWidget(button);
  layout->addWidget(edit);
  window.show();
  platform::waitUntilExposed(&window, 1000);
  int clicks = 0;
  QObject::connect(button, &QPushButton::clicked, [&clicks] { ++clicks; });
  zuva_test::PaintCount paints(&window);

  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    paints.count = 0;
    bool posted = false;
    QTimer::singleShot(50, &window, [&] {
      postClick(button);
      postKey(edit, Qt::Key_X, "x");
      window.update();
      posted = true;
    });
    zuva_test::TickWatch ticks;
    platform::waitDroppingInput(400);
    for (int i = 0; i < 5; ++i) QApplication::processEvents();  // nothing is left to run now
    EXPECT_TRUE(posted);
    EXPECT_GT(paints.count, 0);
    EXPECT_LT(ticks.maxGap(), 300);
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(edit->text(), "");
  }

  // Once the wait is over, input reaches the windows again.
  QTest::mouseClick(button, Qt::LeftButton);
  EXPECT_EQ(clicks, 1);
}

TEST(DroppedInput, AModalWindowOpenedDuringTheWorkGetsItsOwnInput) {
  QString typed;
  openDialogTyping(Qt::Key_A, "a", typed);
  platform::waitDroppingInput(100);
  EXPECT_EQ(typed, "a");

  // The same for the steps of a loop: the dialog comes from a call run by one of them.
  openDialogTyping(Qt::Key_B, "b", typed);
  platform::PaintedSteps steps;
  steps.step();
  steps.finish();
  EXPECT_EQ(typed, "b");
}

}  // namespace
