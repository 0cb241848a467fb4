#pragma once
// The settings loader of zuva_tcp: the main settings file's name, the program-wide settings values
// read from it once at start-up, the hand-over of the open settings object to the windows that
// read their own sections (settings_sections.h), and the write-back of the changed values at exit.
#include <functional>
#include <string>
#include <vector>

#include "retrieval/kdz_dll.h"
#include "catalogue/menu_entries.h"
#include "catalogue/settings_sections.h"

namespace windows {

// The program-wide settings values. Folders are CP1250 with "/" separators and end with "/".
struct ProgramSettings {
  std::string settingsFile;      // the main settings file, as computed at start-up
  std::string programFolder;     // the program file's folder
  std::string workingFolder;     // [KOLEKCJA] ścieżka: collection files, temporary files, reports
  std::string reportParameters;  // [ZESTAWIENIA] wartości: the report parameter memory
  std::string reportFont;        // [ZESTAWIENIA] font
  bool noSaveAtExit = false;     // [ZESTAWIENIA] zapis is exactly "N"
  std::string specialCriteria;   // [KOLEKCJA] wartości: the last values of special queries
  int querySort = 0;             // [KOLEKCJA] sortowanie: the query sort choice
  std::string attachmentFolder;  // [MULTIMEDIA] path; the attachment dialogs update it
  std::string labelsFile;        // working folder + [NAKLEJKI] plik
  std::string labelProgram;      // [NAKLEJKI] program
  // While another program holds the labels file: the wait between tries and the tries after the
  // first; 0 keeps the label output's own (about 10 s in all). Not in the settings file: for tests.
  int labelWaitMs = 0;
  int labelRetries = 0;
  std::string helpFile;          // [POMOC] plik
  double scale = 1.0;            // [EDYCJA] skala (the run state puts it in the form settings)
  std::string listFontName;      // [LISTA] czcionka; "" keeps the control's font
  int listFontSize = 0;          // [LISTA] wielkość in points; 0 keeps
  int rowHeight = 65;            // [LISTA] wysokość: cell height of the main window's browsers
  std::string slipDescription;   // [REZERWACJA] kwit; empty hides the reservations menu
  std::string slipPrinter;       // [REZERWACJA] drukarka
  std::string slipPrinterSettings;  // [REZERWACJA] ustawienia
  bool printSlips = false;          // [REZERWACJA] drukuj
  bool slipPreview = false;         // loan slips go to the printer without a preview
  int keepAliveMs = 300000;         // [TCP] timeout (s) or timout (ms): the connections' keep-alive
  bool z3950Sources = false;        // the Z39.50 window found at least one source
  bool importSources = false;       // the import window found at least one source
  // The converter libraries named by the KONWERTER sections, loaded after the windows have read
  // their sections; libraries stay loaded for the whole run.
  retrieval::ConverterList converters;

  // "Rezerwacje (rewersy)": enabled unless nothing is saved at exit, shown with a slip description.
  bool ReservationsEnabled() const { return !noSaveAtExit; }
  bool ReservationsVisible() const { return !slipDescription.empty(); }

  // [MULTIMEDIA] path as it stands in the file and as it read expanded; an unchanged folder is
  // written back as it stood, so its macros survive.
  std::string attachmentFolderText;
  std::string attachmentFolderRead;
};

// The main settings file: the first argument (the program folder in front when it names no
// folder, ".INI" after it when it has no extension), else program folder + defaultName.
// programFolder ends with "/"; arguments are CP1250.
std::string NazwaPlikuUstawien(const std::vector<std::string>& args, const std::string& programFolder,
                               const std::string& defaultName = "ZUVA_TCP.INI");

// Where the loader's messages go: the registered owners' and the converter libraries' errors, and
// the failure of the write-back.
using SettingsMessage = std::function<void(const std::string& text)>;

// Reads every setting from the file into settings (every value first back at its default) in the
// program's order, lets the registered owners read their sections and loads the converter
// libraries, their messages going to errors; returns the entries of the "&Katalog" menu. A missing
// file reads as empty: every default applies. The values stay here: who uses one is given it.
std::vector<CatalogueEntry> WczytajKonfiguracje(ProgramSettings& settings,
                                                const settings_sections::Registry& sections,
                                                const std::string& settingsFile,
                                                const std::string& programFolder, const SettingsMessage& errors);

// Writes the values back into settings.settingsFile (nothing when noSaveAtExit): only the keys this
// program changes, with scale as the form scale in force, then the registered owners' sections.
// False, after the plain message "Błąd zapisu aktualnej konfiguracji programu" to show, when the
// file could not be written.
bool ZapiszKonfiguracje(const ProgramSettings& settings, const settings_sections::Registry& sections,
                        double scale, const SettingsMessage& show);

}  // namespace windows
