// One QApplication around every test program, so headless and widget tests share a main.
#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QApplication::setApplicationName("ZUVA_TCP");
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
