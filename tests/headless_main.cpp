// The main of the tests of the widget-free cores: no QApplication, so a test that reaches a window
// or the window system fails here instead of passing by luck.
#include <gtest/gtest.h>

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
