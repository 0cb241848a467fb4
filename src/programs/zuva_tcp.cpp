#include <QApplication>
#include <memory>
#include <string>
#include <vector>

#include "platform/codepage.h"
#include "platform/paths.h"
#include "platform/program_setup.h"
#include "platform/action_application.h"
#include "windows/application.h"
#include "windows/main/main_window.h"

int main(int argc, char** argv) {
  platform::ActionApplication app(argc, argv);
  // Its name, the toolkit's Polish texts and the rule that Alt with a letter never types.
  platform::setUpProgram(app, "ZUVA_TCP");
  // The application object makes the program-wide objects before the first window, joins the
  // windows' parts up and owns the current catalogue for the run.
  windows::Application application;

  std::vector<std::string> args;
  const QStringList arguments = QApplication::arguments();
  for (qsizetype i = 1; i < arguments.size(); ++i) args.push_back(platform::fromQt(arguments[i]));
  auto window = windows::StartZuvaTcp(application, args, platform::programFolder());
  return app.exec();
}
