// The main of the catalogue library's tests: a QCoreApplication for the connection's threads and
// the test server's process, and no QApplication, so a test that reaches a window or the window
// system fails here instead of passing by luck.
#include <gtest/gtest.h>

#include <QCoreApplication>

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QCoreApplication::setApplicationName("ZUVA_TCP");
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
