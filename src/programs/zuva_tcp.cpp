#include <QApplication>
#include <memory>
#include <string>
#include <vector>

#include "forms/actions.h"
#include "platform/codepage.h"
#include "platform/paths.h"
#include "retrieval/ala_coder.h"
#include "session/coder.h"
#include "windows/main_window.h"
#include "windows/tcp_edytor.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName("ZUVA_TCP");
  // Program-wide objects are made before the first window: the shared converters.
  session::upper_converter();
  session::sort_converter();
  session::utf_to_win();
  session::win_to_utf();
  retrieval::ala_to_win();
  retrieval::win_to_ala();
  // The editing client loads the action files of the forms it fetches at login.
  windows::SetActionLoader([](const std::string& fileName, const session::ErrorCallback& hook) {
    auto actions = std::make_shared<forms::action_list>(forms::load_action_file(fileName, hook));
    return std::static_pointer_cast<void>(actions);
  });

  std::vector<std::string> args;
  const QStringList arguments = QApplication::arguments();
  for (qsizetype i = 1; i < arguments.size(); ++i) args.push_back(platform::fromQt(arguments[i]));
  auto window = windows::StartZuvaTcp(args, platform::programFolder());
  return app.exec();
}
