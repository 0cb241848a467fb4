#pragma once
// The settings loader of zuva_tcp: the main settings file's name, the program-wide settings values
// read from it once at start-up, the hand-over of the open settings object to the windows that
// read their own sections (settings_sections.h), and the write-back of the changed values at exit.
#include <string>
#include <vector>

#include "retrieval/kdz_dll.h"
#include "catalogue/menu_entries.h"

namespace windows {

class RunState;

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
  std::string helpFile;          // [POMOC] plik
  double scale = 1.0;            // [EDYCJA] skala (the form engine's form_settings().scale follows it)
  std::string listFontName;      // [LISTA] czcionka; "" keeps the control's font
  int listFontSize = 0;          // [LISTA] wielkość in points; 0 keeps
  int rowHeight = 65;            // [LISTA] wysokość: cell height of the main window's browsers
  std::string slipDescription;   // [REZERWACJA] kwit; empty hides the reservations menu
  std::string slipPrinter;       // [REZERWACJA] drukarka
  std::string slipPrinterSettings;  // [REZERWACJA] ustawienia
  bool printSlips = false;          // [REZERWACJA] drukuj
  bool slipPreview = false;         // loan slips go to the printer without a preview
  int keepAliveMs = 300000;         // [TCP] timeout (s) or timout (ms)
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

ProgramSettings& Settings();

// The main settings file: the first argument (the program folder in front when it names no
// folder, ".INI" after it when it has no extension), else program folder + defaultName.
// programFolder ends with "/"; arguments are CP1250.
std::string NazwaPlikuUstawien(const std::vector<std::string>& args, const std::string& programFolder,
                               const std::string& defaultName = "ZUVA_TCP.INI");

// Reads every setting from the file into the run state's settings in the program's order, lets the
// registered owners read their sections, loads the converter libraries (their messages go to the error box),
// sets the program-wide folders and the keep-alive interval, and returns the entries of the
// "&Katalog" menu. A missing file reads as empty: every default applies.
std::vector<CatalogueEntry> WczytajKonfiguracje(RunState& run, const std::string& settingsFile,
                                                const std::string& programFolder);

// Writes the run state's values back into its settingsFile (nothing when noSaveAtExit): only the keys
// this program changes, then the registered owners' sections. False, after the plain message
// "Błąd zapisu aktualnej konfiguracji programu", when the file could not be written.
bool ZapiszKonfiguracje(RunState& run);

}  // namespace windows
