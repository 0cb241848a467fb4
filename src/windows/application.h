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
//   constructor and taken down by the destructor; the mains install no hooks.
// - Program-wide objects are made here before the first window: the printer object, the report
//   preview window and the shared converters. They are still reached through their accessors
//   (ProgramPrinter, ReportPreviewWindow, the converter functions), as are the program-wide
//   settings (Settings(), read by the settings loader, with the six form-engine settings and the
//   three picture folders kept program-wide).
// - Long-lived windows (the record editor, the links window, the login dialog, the pickers and
//   the query windows) are made once for the run through their instance() calls; windows added
//   later take the catalogue they work on from CurrentCatalogue() and let go of it on its
//   closing() signal.
#include <memory>
#include <string>

#include "session/lm_socket.h"
#include "windows/catalogue.h"

namespace printer {
class TOknoZestawienia;
}

namespace windows {

class TOknoKDZ;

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

  // The report text window "Zestawienie", made with the first report shown and kept for the run.
  printer::TOknoZestawienia& ReportTextWindow();
  // The import window for other catalogue servers, made on first use (by the settings loader at
  // start-up) and kept for the run.
  TOknoKDZ& OknoKDZ();

 private:
  void makeCurrent(std::unique_ptr<Catalogue> catalogue);

  std::unique_ptr<Catalogue> current_;
  std::unique_ptr<printer::TOknoZestawienia> reportText_;
  std::unique_ptr<TOknoKDZ> kdz_;
  Catalogue* closing_ = nullptr;  // the catalogue that closes now, during its Close()
};

// The run's application object; null before one is made and after it is gone.
Application* App();
// The current catalogue's session, for code that works on whichever catalogue is current: null
// without an application object or without a current catalogue.
session::zuva_files* CurrentFiles();

}  // namespace windows
