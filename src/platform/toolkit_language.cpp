#include "platform/toolkit_language.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace platform {

bool installToolkitTranslation(QCoreApplication& app) {
  // One translator for the whole run; it belongs to the application from here on.
  auto* translator = new QTranslator(&app);
  const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
  // "qt_pl" gathers the catalogues of every module; "qtbase_pl" is the one the widgets need.
  for (const char* name : {"qt_pl", "qtbase_pl"}) {
    if (translator->load(QString::fromLatin1(name), folder) && app.installTranslator(translator))
      return true;
  }
  delete translator;
  return false;
}

}  // namespace platform
