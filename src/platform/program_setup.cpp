#include "platform/program_setup.h"

#include <QApplication>

#include "platform/alt_characters.h"
#include "platform/toolkit_language.h"

namespace platform {

void setUpProgram(QApplication& app, const char* name) {
  QApplication::setApplicationName(QString::fromLatin1(name));
  // The toolkit's own dialogs speak Polish as the rest of the program does.
  installToolkitTranslation(app);
  installAltCharacterRule(app);
}

}  // namespace platform
