// ztabela [OPTIONS] REPORT | ztabela [OPTIONS] --description DESC RECORDS: a table report drawn and
// listed, or printed into a PDF file, for checking by hand. Its whole logic is in its body
// (tools/printer/table_report_tool); texts are measured offscreen unless a platform is named in
// QT_QPA_PLATFORM.
#include <QGuiApplication>
#include <iostream>

#include "printer/table_report_tool.h"

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  return printer::RunTableReportTool(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
}
