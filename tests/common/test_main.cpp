// One QApplication around every test program, so headless and widget tests share a main.
#include <QApplication>
#include <gtest/gtest.h>

#include "common/dialog_answer.h"
#include "platform/alt_characters.h"
#include "platform/action_application.h"

namespace {

// At each test's end, before its result is printed: what whenModalShown still waits for fails it.
class PendingAnswers : public ::testing::EmptyTestEventListener {
  void OnTestEnd(const ::testing::TestInfo&) override { zuva_test::endPendingAnswers(); }
};

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  platform::ActionApplication app(argc, argv);
  QApplication::setApplicationName("ZUVA_TCP");
  // As both programs do at start, before any window: Alt with a letter never types.
  platform::installAltCharacterRule(app);
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::TestEventListeners& listeners = ::testing::UnitTest::GetInstance()->listeners();
  ::testing::TestEventListener* printer = listeners.Release(listeners.default_result_printer());
  listeners.Append(new PendingAnswers);
  if (printer) listeners.Append(printer);
  return RUN_ALL_TESTS();
}
