#include <QApplication>
#include <memory>
#include <string>
#include <vector>

#include "forms/external_programs.h"
#include "platform/codepage.h"
#include "platform/toolkit_language.h"
#include "platform/paths.h"
#include "session/multi_ini.h"
#include "windows/application.h"
#include "windows/host_commands.h"
#include "windows/main_window.h"
#include "windows/settings_sections.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName("ZUVA_TCP");
  // The toolkit's own dialogs speak Polish as the rest of the program does.
  platform::installToolkitTranslation(app);
  // The application object makes the program-wide objects before the first window and owns the
  // current catalogue for the run.
  windows::Application application;
  windows::InstallHostCommands();
  // The external-program table keeps its own settings section.
  windows::settings_sections::Register(
      windows::settings_sections::Owner::FilePrograms,
      [](const session::TMultiIniFile& ini, const session::ErrorCallback&) {
        forms::load_file_programs(ini);
      },
      [](session::IniFile& ini) { forms::save_file_programs(ini); });

  std::vector<std::string> args;
  const QStringList arguments = QApplication::arguments();
  for (qsizetype i = 1; i < arguments.size(); ++i) args.push_back(platform::fromQt(arguments[i]));
  auto window = windows::StartZuvaTcp(application, args, platform::programFolder());
  return app.exec();
}
