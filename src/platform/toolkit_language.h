#pragma once
// The toolkit's own texts (the buttons of standard dialogs, the file, font and print dialogs) in
// Polish, from the Qt translations the system installs.
class QCoreApplication;

namespace platform {

// Installs the Polish translation of the toolkit's texts in the application; false when the
// system has none (the texts then stay English). Called once at start, before the first window.
bool installToolkitTranslation(QCoreApplication& app);

}  // namespace platform
