#include <QApplication>

#include "platform/codepage.h"
#include "platform/toolkit_language.h"
#include "session/coder.h"
#include "session/message_boxes.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName("WYSZUK_TCP");
  // The toolkit's own dialogs speak Polish as the rest of the program does.
  platform::installToolkitTranslation(app);
  // Program-wide converters are made before the first window.
  session::upper_converter();
  session::sort_converter();
  session::utf_to_win();
  session::win_to_utf();
  using namespace platform::literals;
  session::ShowInfo("Program nie ma jeszcze okna głównego."_cp);
  return 0;
}
