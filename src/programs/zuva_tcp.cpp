#include <QApplication>
#include <memory>
#include <string>
#include <vector>

#include "platform/codepage.h"
#include "platform/toolkit_language.h"
#include "platform/paths.h"
#include "windows/application.h"
#include "windows/main/main_window.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName("ZUVA_TCP");
  // The toolkit's own dialogs speak Polish as the rest of the program does.
  platform::installToolkitTranslation(app);
  // The application object makes the program-wide objects before the first window, joins the
  // windows' parts up and owns the current catalogue for the run.
  windows::Application application;

  std::vector<std::string> args;
  const QStringList arguments = QApplication::arguments();
  for (qsizetype i = 1; i < arguments.size(); ++i) args.push_back(platform::fromQt(arguments[i]));
  auto window = windows::StartZuvaTcp(application, args, platform::programFolder());
  return app.exec();
}
