#include <QApplication>
#include <memory>
#include <string>
#include <vector>

#include "platform/codepage.h"
#include "platform/paths.h"
#include "platform/program_setup.h"
#include "platform/action_application.h"
#include "windows/application.h"
#include "wyszuk/bn_coder.h"
#include "wyszuk/main_window.h"

int main(int argc, char** argv) {
  platform::ActionApplication app(argc, argv);
  // Its name, the toolkit's Polish texts and the rule that Alt with a letter never types.
  platform::setUpProgram(app, "WYSZUK_TCP");
  // The application object makes the program-wide objects (the shared converters among them)
  // before the first window and owns the destination catalogue for the run; this program also
  // converts to and from the BN notation and ISO 6937.
  windows::Application application;
  wyszuk::win_to_bn();
  wyszuk::bn_to_win();

  // An optional first argument names the settings file.
  std::vector<std::string> args;
  const QStringList arguments = QApplication::arguments();
  for (qsizetype i = 1; i < arguments.size(); ++i) args.push_back(platform::fromQt(arguments[i]));
  auto window = wyszuk::StartWyszukTcp(application, args, platform::programFolder());
  return app.exec();
}
