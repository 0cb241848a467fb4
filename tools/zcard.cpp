// zcard [options] CARDTEXT: the layout of the catalogue cards of a KARTA result, listed for checking
// by hand, and their preview pages and printout. Its whole logic is in its body
// (tools/printer/card_tool); texts are measured and drawn offscreen unless a platform is named in
// QT_QPA_PLATFORM.
#include <QGuiApplication>
#include <iostream>

#include "printer/card_tool.h"

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  return printer::RunCardTool(std::vector<std::string>(argv + 1, argv + argc), std::cin, std::cout,
                              std::cerr);
}
