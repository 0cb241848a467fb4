// zform DESCRIPTION [--record FILE] [--actions FILE] [--set NAME=VALUE ...] [--png FILE]: builds a
// form description offscreen over a record and prints what was built, for trying forms by hand.
// Its whole logic is in its body (tools/forms/zform_tool).
#include <QApplication>
#include <iostream>

#include "forms/zform_tool.h"

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  return forms::RunFormTool(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
}
