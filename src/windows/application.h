#pragma once
// The application object: one per run, made by each program's main before its first window and
// kept until the main window has closed. It is the top of the windows library: only the mains
// and the tests include this header.
//
// The split:
// - The state of the run is a RunState (run_state.h) owned here: the settings values and the
//   registered settings sections, the current catalogue (opened, adopted and closed there, in the
//   catalogue's order), the printer object (the system's, made by the report library's
//   SystemPrinter) with the report preview and text window, and the form engine's settings in
//   force. The connections the windows open take their keep-alive from the settings values
//   (RunState::Waits). A window that needs any of it is given the RunState (or just the
//   catalogue, or the settings) by its constructor.
// - The windows made once for the run (the record editor, the links window, the login dialog, the
//   link choice, the pickers, the query windows, the Z39.50 window, the import window) and the
//   collections' remembered state are owned here, each made on first use and freed with the
//   application object; their classes keep no instance() of their own, so a test that makes its
//   own application object gets fresh ones. The windows below the main windows are given only
//   the narrow calls they use, which this object implements over those windows, making each on
//   the first call that needs it: the record editor's (EditorCalls, editor_calls.h), the pickers'
//   and the link choice's (PickerCalls and LinkChoiceCalls, picker_calls.h), and callbacks for
//   the rest (the reader services' command for the links window, the basic query dialog for the
//   import window, the remembered modification program for the collection operations). The two
//   programs' main windows and the tab layer reach the windows themselves through RunWindows
//   (run_windows.h), which includes those calls. The catalogue's closing() reaches the windows
//   already made, which let go of it.
// - The windows' parts are joined here, not by the mains: the record editor's external commands
//   (host_command), the server parameter forms' external commands, and the settings sections of
//   the external-program table, the basic query, the Z39.50 window and the import window are set
//   up by the constructor and go with the application object; the mains install no hooks.
// - The lower libraries' windows made once for the process stay where they are: the session
//   library's progress window and the form library's parameter form, diacritics palette and
//   picture viewer hold nothing of a catalogue between their uses.
// - One application object is current (App(), for the mains and the tests); a test may make one
//   inside another's lifetime (the newer is current until it goes). The destructor closes the
//   current catalogue (editing session, history, collection file, closing request, in the
//   catalogue's order) before any window is freed, so no window's destructor sees or reorders the
//   close; the windows go before the run state they were given.
#include <memory>
#include <string>

#include "windows/common/run_state.h"
#include "windows/common/run_windows.h"

namespace windows {

class Application : public RunWindows {
 public:
  Application();
  ~Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  RunState& State() override { return state_; }

  // The run state's parts, for the mains and the tests.
  Catalogue* CurrentCatalogue() const { return state_.CurrentCatalogue(); }
  session::zuva_files* Session() const { return state_.Session(); }
  Catalogue& OpenCatalogue(const std::string& host, int port, const session::ConnectionWaits& waits = {}) {
    return state_.OpenCatalogue(host, port, waits);
  }
  void AdoptCatalogue(std::unique_ptr<Catalogue> catalogue) { state_.AdoptCatalogue(std::move(catalogue)); }
  void CloseCatalogue() { state_.CloseCatalogue(); }
  ProgramSettings& Settings() { return state_.Settings(); }
  settings_sections::Registry& SettingsSections() { return state_.SettingsSections(); }
  printer::BrevotanDefaultPrinter& Printer() { return state_.Printer(); }
  void SetPrinter(std::unique_ptr<printer::BrevotanDefaultPrinter> printerObject);
  printer::TForm2& ReportPreview() { return state_.ReportPreview(); }

  // The windows made once for the run (run_windows.h), each on first use.
  TOknoKDZ& OknoKDZ() override;
  TOknoEdycji& OknoEdycji() override;
  TOknoPowiazan& OknoPowiazan() override;
  TWyborPowiazan& WyborPowiazan() override;
  TOknoLogowania& OknoLogowania() override;
  TOknoZ3950& OknoZ3950() override;
  TOknoListy& OknoListy() override;
  TSmallBrowser& SmallBrowser() override;
  TOknoListyZamowien& OknoListyZamowien() override;
  TOknoNoweKryteria& OknoNoweKryteria() override;
  TOknoZlozone& OknoZlozone() override;
  TOknoElementarne& OknoElementarne() override;
  TOknoFiltrow& OknoFiltrow() override;
  TKolekcje& Kolekcje() override;
  ReaderServices& Readers() override;

 private:
  // The narrow calls (editor_calls.h, picker_calls.h) over the windows above, each made by the
  // first call that needs it.
  bool has_form(const std::string& formName) override;
  bool holds_import_form(const std::string& formText) override;
  bool check_import_form(const std::string& formText) override;
  void open_record_of_form(const std::string& formName, const std::string& identifier) override;
  void new_record_of_form(const std::string& formName, const session::my_record* given) override;
  void import_record(const std::string& caption, const std::string& formText, const session::my_record& record,
                     const std::string& origin) override;
  std::string import_caption() override;
  std::string imported_tab(const std::string& origin) override;
  void UstawPoleRekordu(const std::string& openingKey, const std::string& fieldName,
                        const std::string& value) override;
  void show_tab(const std::string& openingKey) override;
  void show_open_records() override;
  session::TEdycja* EditClient() override;
  std::string ZnajdzPrzeniesiony(session::my_record& record, std::string& error) override;
  void OtworzRekordy(retrieval::RecordList& records) override;
  void PrzeniesDoEdytora(retrieval::RecordList& records, const std::string& source) override;
  int OtworzLancuch(retrieval::RecordList& records, bool& stopped, const std::string& source) override;
  bool delete_record(const std::string& displayId) override;
  void create_linked_record(const std::string& parentRecordNumber, std::string& newRecordNumber) override;
  void set_record_parent(const std::string& recordNumber, const std::string& parentRecordNumber,
                         std::string& error) override;
  std::string chooseFromList(const std::string& items, const std::string& defaultValue) override;
  std::string chooseFromTree(const std::string& tree, const std::string& defaultValue) override;
  std::string pickRecord(session::zuva_files& files, const std::string& start) override;
  std::string pickStructureNode(session::zuva_files& files, const std::string& formatType,
                                const std::string& start) override;
  std::string pickOrderList(session::zuva_files& files, const std::string& defaultName) override;
  void show_links_window(QWidget* caller, session::zuva_files& files, const std::string& recordNumber,
                         const std::string& kind, Take take, Take goTo) override;
  void show_links_for_import(QWidget* caller, session::zuva_files& files, const std::string& recordNumber,
                             const std::string& kind, Import convert, Import fetch, RequestRunner run) override;
  void show_links_structure(QWidget* caller, session::zuva_files& files, const std::string& recordNumber,
                            const std::string& kind, Take take, Take goTo, std::int32_t structureFormat) override;
  void CloseLinkChoice() override;
  void ForgetLinkChoiceSession(const session::zuva_files* files) override;

  void catalogueMadeCurrent(Catalogue& catalogue);
  template <class W>
  W& madeOnFirstUse(std::unique_ptr<W>& slot);

  Application* previous_;  // the application object that was current before this one
  RunState state_;         // goes after every window
  // The long-lived windows: all of them go after the catalogue has closed, the query windows
  // and pickers first, the record editor and the links window last.
  std::unique_ptr<ReaderServices> readers_;
  std::unique_ptr<TKolekcje> kolekcje_;
  std::unique_ptr<TOknoEdycji> editor_;
  std::unique_ptr<TOknoPowiazan> links_;
  std::unique_ptr<TWyborPowiazan> linkChoice_;
  std::unique_ptr<TOknoLogowania> login_;
  std::unique_ptr<TOknoZ3950> z3950_;
  std::unique_ptr<TOknoKDZ> kdz_;
  std::unique_ptr<TOknoListy> listPicker_;
  std::unique_ptr<TSmallBrowser> recordPicker_;
  std::unique_ptr<TOknoListyZamowien> ordersPicker_;
  std::unique_ptr<TOknoNoweKryteria> basicQuery_;
  std::unique_ptr<TOknoZlozone> compoundQuery_;
  std::unique_ptr<TOknoElementarne> elementaryQuery_;
  std::unique_ptr<TOknoFiltrow> filters_;
};

// The run's application object; null before one is made and after it is gone. A test may make
// one inside another's lifetime: the newer is current until it goes, then the older again.
Application* App();
// The current application object's settings values and its current catalogue's session (null
// without an application object or without a current catalogue): locators for the mains and the
// tests, which reach the run through the application object; the windows are given what they need.
ProgramSettings& Settings();
session::zuva_files* CurrentFiles();

}  // namespace windows
