#pragma once
// The state of one run, below the windows: the program-wide settings values and the windows'
// registered settings sections, the current catalogue, the printer object with the report
// preview and the report text window over it and the form engine's settings in force. The
// connections the windows open take their keep-alive from the settings (Waits). The application
// object owns one and hands it to the windows that need it; a test makes its own.
//
// The current catalogue: one at a time. OpenCatalogue makes one on a host and port; a session
// the login dialog opened itself is handed over with AdoptCatalogue. Closing keeps the order the
// catalogue documents. While a catalogue closes it is no longer current, but Session() gives its
// session until the catalogue lets go of it, so that what closing() sets off still sees the
// session it works on.
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "forms/external_programs.h"
#include "forms/font_dialog.h"
#include "forms/form_engine.h"
#include "forms/interpreter.h"
#include "session/lm_socket.h"
#include "catalogue/catalogue.h"
#include "catalogue/settings_loader.h"
#include "catalogue/settings_sections.h"

namespace printer {
class BrevotanDefaultPrinter;
class TForm2;
class TOknoZestawienia;
}  // namespace printer

namespace windows {

// What the record editor's host commands remember through a run: the font the font dialog shows
// next (the last one chosen) and the paths the user chose in a file dialog, which scripts may read
// and write as they are.
struct HostDialogMemory {
  forms::FontChoice font;
  std::set<std::string> chosenPaths;
};

// The save dialog of "PLIK" report results: (proposed name, "description|pattern" mask) -> chosen
// path, empty when cancelled.
using ReportSaveDialog = std::function<std::string(const std::string& name, const std::string& mask)>;

class RunState {
 public:
  // Makes the system's printer object, its print dialog and file question starting in the folder
  // the function given gives when they open.
  using SystemPrinterMaker =
      std::function<std::unique_ptr<printer::BrevotanDefaultPrinter>(std::function<std::string()> workingFolder)>;

  // systemPrinter makes the printer object now and again whenever SetPrinter is given none.
  explicit RunState(SystemPrinterMaker systemPrinter);
  ~RunState();
  RunState(const RunState&) = delete;
  RunState& operator=(const RunState&) = delete;

  // The program-wide settings values: read by the settings loader at start-up, written back by
  // it at exit; a fresh run state starts with every default.
  ProgramSettings& Settings() { return settings_; }
  // The windows' settings sections (settings_sections.h) registered for this run.
  settings_sections::Registry& SettingsSections() { return sections_; }

  // Reads the main settings file into the settings values (settings_loader.h; the owners' and the
  // converters' messages to the error box) and puts the form scale and the picture folders (the
  // program's folder) in the form settings in force; returns the "&Katalog" menu's entries.
  std::vector<CatalogueEntry> LoadSettings(const std::string& settingsFile, const std::string& programFolder);
  // Writes the settings back with the form scale in force (settings_loader.h); false after the
  // plain message when the file could not be written.
  bool SaveSettings();
  // Puts the form scale and the picture folder (the forms', the list browsers' and the record
  // views') in the form settings in force.
  void UseFormSettings(double scale, const std::string& pictureFolder);
  // The waits of a connection of this run: a keep-alive left to the program is the settings'.
  session::ConnectionWaits Waits(session::ConnectionWaits waits = {}) const;

  // The host commands' remembered font and chosen paths.
  HostDialogMemory& HostDialogs() { return hostDialogs_; }
  // The external-program table: read from and written to its settings section, edited from the
  // main menu, and used wherever a file is opened in its program.
  forms::file_program_table& FilePrograms() { return filePrograms_; }

  // The current catalogue and its session; null while none is connected (see above for the
  // session of a closing catalogue).
  Catalogue* CurrentCatalogue() const { return current_.get(); }
  session::zuva_files* Session() const;

  // Closes the current catalogue and opens one on host and port, loading descriptors, with the
  // main window's error box as its session's error routine; it becomes the current catalogue
  // whether its session opened or not (a failed one keeps its error text).
  Catalogue& OpenCatalogue(const std::string& host, int port, const session::ConnectionWaits& waits = {});
  // Makes a catalogue opened elsewhere (the login dialog's) the current one, closing the previous.
  void AdoptCatalogue(std::unique_ptr<Catalogue> catalogue);
  // Closes the current catalogue (see catalogue.h for the order) and forgets it.
  void CloseCatalogue();
  // Called with each catalogue as it becomes current (the owner of the windows joins their
  // letting go to its closing()).
  void SetWhenCurrent(std::function<void(Catalogue&)> whenCurrent) { whenCurrent_ = std::move(whenCurrent); }

  // The program-wide printer object (the system's printers with the program's print dialog).
  // SetPrinter puts another in its place (nullptr: the system's again) and makes the report
  // preview window again over it.
  printer::BrevotanDefaultPrinter& Printer() { return *printer_; }
  void SetPrinter(std::unique_ptr<printer::BrevotanDefaultPrinter> printerObject);
  // The report preview window over the printer object.
  printer::TForm2& ReportPreview() { return *preview_; }
  // The report text window "Zestawienie" (text, formatted and card results), made with the first
  // report shown.
  printer::TOknoZestawienia& ReportTextWindow();
  // Where "PLIK" reports ask for their result file: the main window puts its own save dialog here
  // while it lives; none means cancelled.
  ReportSaveDialog& SaveDialogForReports() { return reportSave_; }
  // The commands the scripts of the server's parameter forms reach through EXTERNAL: the owner of
  // the windows puts its record editor's host commands here; none answers "" to every command.
  forms::ScriptExternalHook& HostCommands() { return hostCommands_; }

 private:
  // Freed in the reverse order: the catalogue first, then the report windows, the printer
  // object they print on, and the settings last.
  ProgramSettings settings_;
  settings_sections::Registry sections_;
  HostDialogMemory hostDialogs_;
  forms::file_program_table filePrograms_;
  forms::FormSettingsOwner formSettings_;  // the form engine's settings and the picture folders
  SystemPrinterMaker systemPrinter_;
  std::unique_ptr<printer::BrevotanDefaultPrinter> printer_;
  std::unique_ptr<printer::TForm2> preview_;  // prints on printer_
  std::unique_ptr<printer::TOknoZestawienia> reportText_;
  ReportSaveDialog reportSave_;
  forms::ScriptExternalHook hostCommands_;
  std::function<void(Catalogue&)> whenCurrent_;
  std::unique_ptr<Catalogue> current_;
  Catalogue* closing_ = nullptr;  // the catalogue that closes now, during its Close()
};

}  // namespace windows
