#pragma once
// The application object: one per run, made by each program's main before its first window and
// kept until the main window has closed. It owns the current catalogue and is where every window
// takes the catalogue it works on.
//
// Decisions held here:
// - One current catalogue at a time. The main window's tab layer opens it through
//   OpenCatalogue; a session the login dialog opened itself (a login without a connection) is
//   handed over with AdoptCatalogue and owned by the application object from then on.
// - Switching and closing keep the order the catalogue object documents: the record editor ends
//   the editing session (and may refuse), the settings are written at exit, then the catalogue
//   closes. The application's destructor closes a catalogue still open in the same order.
// - Forms and scripts reach a catalogue only through the script session their host hands them
//   (the record editor, a parameter form, a display format: each its catalogue's Scripts()); there
//   is no program-wide session. Code that works on whichever catalogue is current asks
//   CurrentFiles(), which answers the closing catalogue's session until it lets go of it.
// - The windows' parts are joined here, not by the mains: the record editor's external commands
//   (host_command) and the external-program table's settings section are set up by the
//   constructor and go with the application object; the mains install no hooks.
// - The state of a run is owned here, so that a test makes its own application object and drops
//   it instead of resetting globals:
//   - the program-wide settings values (Settings(): the free Settings() in settings_loader.h
//     forwards here) and the windows' registered settings sections (settings_sections.h);
//   - the form engine's six settings and the three picture folders (the elements', the list
//     browsers' and the record views'), one set for the program as the form library reads them:
//     the forms::FormSettingsOwner held here is the set in force while the application object
//     lives;
//   - the session library's keep-alive interval, which the settings loader sets: given back as
//     it was when the application object goes;
//   - the printer object and the report preview window over it (ProgramPrinter() and
//     ReportPreviewWindow() forward here), made before the first window. The shared converters
//     are made before the first window too and stay for the process.
//   The label output and the printout values keep no state of their own: they are read from
//   these settings and the current catalogue when asked for.
// - Long-lived windows: the windows made once for the run (the record editor, the links window,
//   the login dialog, the link choice, the pickers, the query windows, the Z39.50 window, the
//   import window, the report text window) and the collections' remembered state are held here,
//   each made on first use by its own accessor and freed with the application object; their
//   classes keep no instance() of their own, so a test that makes its own application object gets
//   fresh ones. One accessor per window rather than one template store: a caller names the window
//   it means, the order they are freed in is written down once (the members below) instead of
//   following whichever was made first, and the catalogue's closing() reaches only those already
//   made. Windows added later are held here the same way and take the catalogue they work on from
//   CurrentCatalogue(), letting go of it on its closing() signal.
// - The lower libraries' dialogs made once for the process stay where they are: the session
//   library's progress window and attachment change dialog and the form library's parameter form,
//   diacritics palette and picture viewer hold nothing of a catalogue between their uses (each
//   use is handed the connection, form or file it works on), and a higher library's object could
//   not hold them without a hook in their library.
// - One application object is current (App()); a test may make one inside another's lifetime
//   (the newer is current until it goes). Members are freed in the reverse of the order they
//   are needed: the windows and the catalogue first, then the printer object, the settings last.
//   The destructor closes the current catalogue (editing session, history, collection file,
//   closing request, in the catalogue's order) before any window is freed, so no window's
//   destructor sees or reorders the close.
#include <memory>
#include <string>

#include "forms/form_engine.h"
#include "session/lm_socket.h"
#include "windows/catalogue.h"
#include "windows/settings_loader.h"
#include "windows/settings_sections.h"

namespace printer {
class BrevotanDefaultPrinter;
class TForm2;
class TOknoZestawienia;
}

namespace windows {

class TKolekcje;
class TOknoEdycji;
class TOknoElementarne;
class TOknoFiltrow;
class TOknoKDZ;
class TOknoListy;
class TOknoListyZamowien;
class TOknoLogowania;
class TOknoNoweKryteria;
class TOknoPowiazan;
class TOknoZ3950;
class TOknoZlozone;
class TSmallBrowser;
class TWyborPowiazan;

class Application {
 public:
  Application();
  ~Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  // The current catalogue and its session; null while none is connected. While a catalogue
  // closes it is no longer current, but Session() gives its session until the catalogue lets go
  // of it, so that what closing() sets off still sees the session it works on.
  Catalogue* CurrentCatalogue() const { return current_.get(); }
  session::zuva_files* Session() const;
  // The catalogue whose session that is, when it is the current one.
  Catalogue* CatalogueOf(const session::zuva_files* files) const;

  // Closes the current catalogue and opens one on host and port, loading descriptors, with the
  // main window's error box as its session's error routine; it becomes the current catalogue
  // whether its session opened or not (a failed one keeps its error text).
  Catalogue& OpenCatalogue(const std::string& host, int port, const session::ConnectionWaits& waits = {});
  // Makes a catalogue opened elsewhere (the login dialog's) the current one, closing the previous.
  void AdoptCatalogue(std::unique_ptr<Catalogue> catalogue);
  // Closes the current catalogue (see catalogue.h for the order) and forgets it.
  void CloseCatalogue();

  // The program-wide settings values: read by the settings loader at start-up, written back by
  // it at exit; a fresh application object starts with every default.
  ProgramSettings& Settings() { return settings_; }
  // The windows' settings sections (settings_sections.h) registered for this run.
  settings_sections::Registry& SettingsSections() { return sections_; }

  // The program-wide printer object (the system's printers with the program's print dialog),
  // made before the first window. SetPrinter puts another in its place (nullptr: the system's
  // again) and makes the report preview window again over it.
  printer::BrevotanDefaultPrinter& Printer() { return *printer_; }
  void SetPrinter(std::unique_ptr<printer::BrevotanDefaultPrinter> printerObject);
  // The report preview window, made before the first window over the printer object.
  printer::TForm2& ReportPreview() { return *preview_; }

  // The report text window "Zestawienie", made with the first report shown and kept for the run.
  printer::TOknoZestawienia& ReportTextWindow();
  // The import window for other catalogue servers, made on first use (by the settings loader at
  // start-up) and kept for the run.
  TOknoKDZ& OknoKDZ();
  // The other windows made once for the run, each on first use.
  TOknoEdycji& OknoEdycji();                // the record editor "Otwarte rekordy"
  TOknoPowiazan& OknoPowiazan();            // the links window "Schemat powiązań"
  TWyborPowiazan& WyborPowiazan();          // the link choice
  TOknoLogowania& OknoLogowania();          // the login for editing
  TOknoZ3950& OknoZ3950();                  // the Z39.50 window
  TOknoListy& OknoListy();                  // the list picker
  TSmallBrowser& SmallBrowser();            // the record picker
  TOknoListyZamowien& OknoListyZamowien();  // the closed orders
  TOknoNoweKryteria& OknoNoweKryteria();    // the basic query
  TOknoZlozone& OknoZlozone();              // the compound query
  TOknoElementarne& OknoElementarne();      // the elementary query
  TOknoFiltrow& OknoFiltrow();              // the filters
  // The remembered modification program and the attachment menu's record.
  TKolekcje& Kolekcje();

 private:
  void makeCurrent(std::unique_ptr<Catalogue> catalogue);
  template <class W>
  W& madeOnFirstUse(std::unique_ptr<W>& slot);

  // Freed in the reverse order: the windows and the catalogue first, then the report preview,
  // the printer object it prints on, and the settings last.
  Application* previous_;  // the application object that was current before this one
  ProgramSettings settings_;
  settings_sections::Registry sections_;
  forms::FormSettingsOwner formSettings_;  // the form engine's settings and the picture folders
  int keepAliveBefore_;  // the session library's keep-alive interval, given back at the end
  std::unique_ptr<printer::BrevotanDefaultPrinter> printer_;
  std::unique_ptr<printer::TForm2> preview_;  // prints on printer_
  std::unique_ptr<Catalogue> current_;
  // The long-lived windows: all of them go after the catalogue has closed, the query windows
  // and pickers first, the record editor and the links window last.
  std::unique_ptr<TKolekcje> kolekcje_;
  std::unique_ptr<TOknoEdycji> editor_;
  std::unique_ptr<TOknoPowiazan> links_;
  std::unique_ptr<TWyborPowiazan> linkChoice_;
  std::unique_ptr<TOknoLogowania> login_;
  std::unique_ptr<TOknoZ3950> z3950_;
  std::unique_ptr<printer::TOknoZestawienia> reportText_;
  std::unique_ptr<TOknoKDZ> kdz_;
  std::unique_ptr<TOknoListy> listPicker_;
  std::unique_ptr<TSmallBrowser> recordPicker_;
  std::unique_ptr<TOknoListyZamowien> ordersPicker_;
  std::unique_ptr<TOknoNoweKryteria> basicQuery_;
  std::unique_ptr<TOknoZlozone> compoundQuery_;
  std::unique_ptr<TOknoElementarne> elementaryQuery_;
  std::unique_ptr<TOknoFiltrow> filters_;
  Catalogue* closing_ = nullptr;  // the catalogue that closes now, during its Close()
};

// The run's application object; null before one is made and after it is gone. A test may make
// one inside another's lifetime: the newer is current until it goes, then the older again.
Application* App();
// The current catalogue's session, for code that works on whichever catalogue is current: null
// without an application object or without a current catalogue.
session::zuva_files* CurrentFiles();

}  // namespace windows
