#include <QApplication>
#include <memory>
#include <string>
#include <vector>

#include "forms/external_programs.h"
#include "platform/codepage.h"
#include "platform/toolkit_language.h"
#include "platform/paths.h"
#include "retrieval/ala_coder.h"
#include "session/coder.h"
#include "session/multi_ini.h"
#include "windows/host_commands.h"
#include "windows/main_window.h"
#include "windows/program_preview.h"
#include "windows/program_printer.h"
#include "windows/record_editor.h"
#include "windows/settings_sections.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName("ZUVA_TCP");
  // The toolkit's own dialogs speak Polish as the rest of the program does.
  platform::installToolkitTranslation(app);
  // Program-wide objects are made before the first window: the printer object and the shared
  // converters.
  windows::ProgramPrinter();
  windows::ReportPreviewWindow();
  session::upper_converter();
  session::sort_converter();
  session::utf_to_win();
  session::win_to_utf();
  retrieval::ala_to_win();
  retrieval::win_to_ala();
  // The record editor decides whether an editing session may end.
  windows::InstallHostCommands();
  windows::SetEditSessionEnd([] { return windows::end_edit_session(); });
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
  auto window = windows::StartZuvaTcp(args, platform::programFolder());
  return app.exec();
}
