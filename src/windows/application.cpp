/*
 * Builds the one run object that owns the run state and the long-lived windows, and wires them
 * together in the constructor. The constructor makes the shared converters, sets a hook for each
 * catalogue made current, routes the server forms' external commands to the record editor and
 * registers four settings sections with load and save callbacks. Each window accessor makes its
 * window on first call and hands it the run state, this object as its narrow call interfaces, or
 * callbacks into other windows, so making one window can make others. The narrow calls forward to
 * those accessors. A file-local pointer tracks the current object and is restored to the previous
 * one on destruction.
 */
#include "windows/application.h"

#include "forms/external_programs.h"
#include "forms/server_params.h"
#include "retrieval/ala_coder.h"
#include "session/coder.h"
#include "session/message_boxes.h"
#include "session/multi_ini.h"
#include "session/wait_window.h"
#include "windows/queries/basic_query.h"
#include "windows/services/collections.h"
#include "windows/queries/elementary_query.h"
#include "windows/queries/filter_window.h"
#include "windows/host/host_commands.h"
#include "windows/import/kdz_window.h"
#include "windows/links/link_choice.h"
#include "windows/links/links_window.h"
#include "windows/main/login_dialog.h"
#include "windows/lookups/authority_windows.h"
#include "windows/lookups/picker_windows.h"
#include "windows/reports/program_printer.h"
#include "windows/services/reader_services.h"
#include "windows/editor/converted_records.h"
#include "windows/editor/record_editor.h"
#include "windows/editor/record_ops.h"
#include "catalogue/settings_sections.h"
#include "windows/queries/z3950_window.h"
#include "windows/queries/compound_query.h"

namespace windows {

namespace {
// Set by each constructor and restored by the destructor, so nested objects form a stack with the
// newest on top.
Application* g_application = nullptr;
}  // namespace

Application* App() { return g_application; }

// Requires a current application object; unlike CurrentFiles, no null case is handled here.
ProgramSettings& Settings() { return g_application->State().Settings(); }

session::zuva_files* CurrentFiles() { return g_application ? g_application->State().Session() : nullptr; }

// previous_ is initialized from the global before the body replaces it, which lets the destructor
// restore the outer object.
Application::Application() : previous_(g_application), state_(SystemPrinter) {
  g_application = this;
  // The shared converters exist before the first window (the printer object and the report
  // preview are made by the run state).
  session::upper_converter();
  session::sort_converter();
  session::utf_to_win();
  session::win_to_utf();
  retrieval::ala_to_win();
  retrieval::win_to_ala();
  // Every catalogue the run state makes current has its closing signal connected here.
  state_.SetWhenCurrent([this](Catalogue& catalogue) { catalogueMadeCurrent(catalogue); });
  // So do the scripts of the server's parameter forms (a picker behind a form's lookup button).
  state_.HostCommands() = [this](const std::string& command) { return OknoEdycji().host_command(command); };
  // The windows that keep settings sections of their own read and write them through the
  // registry; each is made when its sections are read.
  using settings_sections::Owner;
  settings_sections::Registry& sections = state_.SettingsSections();
  // Each registration gives a reader and a writer; the Z3950 and import registrations add a
  // further callable that reports the window's availability.
  settings_sections::Register(
      sections, Owner::FilePrograms,
      [this](const session::TMultiIniFile& ini, const session::ErrorCallback&) {
        forms::load_file_programs(state_.FilePrograms(), ini);
      },
      [this](session::IniFile& ini) { forms::save_file_programs(state_.FilePrograms(), ini); });
  // Reading this section calls OknoNoweKryteria(), so the basic query window, and with it the
  // filter window, is made at read time.
  settings_sections::Register(
      sections, Owner::BasicQuery,
      [this](const session::TMultiIniFile& ini, const session::ErrorCallback&) { OknoNoweKryteria().CzytajKryteria(ini); },
      [this](session::IniFile& ini) { OknoNoweKryteria().ZapiszKryteria(ini); });
  settings_sections::Register(
      sections, Owner::Z3950,
      [this](const session::TMultiIniFile& ini, const session::ErrorCallback& messages) {
        // Only this reader is handed the error callback; the others ignore it.
        OknoZ3950().CzytajUstawienia(ini, messages);
      },
      [this](session::IniFile& ini) { OknoZ3950().ZapiszUstawienia(ini); }, [this] { return OknoZ3950().Available(); });
  settings_sections::Register(
      sections, Owner::Import,
      [this](const session::TMultiIniFile& ini, const session::ErrorCallback&) { OknoKDZ().CzytajUstawienia(ini); },
      [this](session::IniFile& ini) { OknoKDZ().ZapiszUstawienia(ini); }, [this] { return OknoKDZ().Available(); });
}

// After the body, members are destroyed in reverse declaration order: filters_ first, readers_
// last among the windows, then state_.
Application::~Application() {
  // Closing first fires the catalogue's closing signal while every window still exists, so each
  // window already made lets go of the session before any window is freed.
  state_.CloseCatalogue();
  // Only the current object restores the previous one; if a newer object is still alive, the
  // pointer is left to it.
  if (g_application == this) g_application = previous_;
}

void Application::SetPrinter(std::unique_ptr<printer::BrevotanDefaultPrinter> printerObject) {
  state_.SetPrinter(std::move(printerObject));
}

void Application::catalogueMadeCurrent(Catalogue& catalogue) {
  // The long-lived windows that keep something of a session let go of it when its catalogue
  // closes. A window not made yet holds nothing.
  QObject::connect(&catalogue, &Catalogue::closing, [this] {
    // A null slot means the window was never made and holds nothing to forget.
    if (basicQuery_) basicQuery_->forget_session();
    if (kolekcje_) kolekcje_->forget_session();
    if (z3950_) z3950_->catalogueClosed();
    if (kdz_) kdz_->catalogueClosed();
    if (linkChoice_) linkChoice_->ForgetSession();
  });
}

// Serves the windows whose constructors take no arguments; the others are built by hand below.
template <class W>
W& Application::madeOnFirstUse(std::unique_ptr<W>& slot) {
  if (!slot) slot.reset(new W);  // some of the windows let only the application object make them
  return *slot;
}

TOknoKDZ& Application::OknoKDZ() {
  // The callback gives the import window a query that the basic query dialog builds for the import
  // source.
  if (!kdz_)
    kdz_ = std::make_unique<TOknoKDZ>(state_, *this, *this, [this](session::zuva_files& source) {
      // The dialog keeps the default filter state of the session it was shown for: the import
      // window's source and the main window's catalogue differ.
      TOknoNoweKryteria& dialog = OknoNoweKryteria();
      dialog.forget_session();
      const std::string query = dialog.BudujZapytanie(source);
      // The second call drops what was built for the import source, so the next use for the main
      // catalogue does not see it.
      dialog.forget_session();
      return query;
    });
  return *kdz_;
}
TOknoEdycji& Application::OknoEdycji() {
  // The record editor's scripts reach the program's commands through EXTERNAL.
  if (!editor_)
    editor_.reset(new TOknoEdycji([this](TOknoEdycji& editor, const std::string& command) {
      // Every script command from the editor goes to host_command with the run state, this object
      // passed twice as the call interfaces it needs, and the editor itself.
      return host_command(state_, *this, *this, editor, command);
    }));
  return *editor_;
}
TOknoPowiazan& Application::OknoPowiazan() {
  if (!links_)
    links_.reset(new TOknoPowiazan(state_, *this, [this](session::zuva_files& files, const std::string& command) {
      return Readers().reader_action_dialog(files, command);
    }));
  return *links_;
}
TWyborPowiazan& Application::WyborPowiazan() { return madeOnFirstUse(linkChoice_); }
TOknoLogowania& Application::OknoLogowania() {
  if (!login_) login_ = std::make_unique<TOknoLogowania>(&state_);
  return *login_;
}
TOknoZ3950& Application::OknoZ3950() {
  // The Z39.50 window gets a Z3950Run built from the run state and this object.
  if (!z3950_) z3950_ = std::make_unique<TOknoZ3950>(Z3950Run(state_, *this, *this));
  return *z3950_;
}
TOknoListy& Application::OknoListy() { return madeOnFirstUse(listPicker_); }
TSmallBrowser& Application::SmallBrowser() {
  if (!recordPicker_) recordPicker_.reset(new TSmallBrowser(state_.Settings(), *this));
  return *recordPicker_;
}
TOknoListyZamowien& Application::OknoListyZamowien() { return madeOnFirstUse(ordersPicker_); }
TOknoNoweKryteria& Application::OknoNoweKryteria() {
  if (!basicQuery_)
    basicQuery_ = std::make_unique<TOknoNoweKryteria>(state_.Settings(), OknoFiltrow(), khw_editor_calls(*this),
                                                      state_.HostCommands());
  return *basicQuery_;
}
TOknoZlozone& Application::OknoZlozone() {
  if (!compoundQuery_) compoundQuery_ = std::make_unique<TOknoZlozone>(state_.Settings());
  return *compoundQuery_;
}
TOknoElementarne& Application::OknoElementarne() {
  // Like the basic query, the elementary query is given the run state's host commands, the ones
  // set in the constructor.
  if (!elementaryQuery_) elementaryQuery_ = std::make_unique<TOknoElementarne>(state_.Settings(), state_.HostCommands());
  return *elementaryQuery_;
}
TOknoFiltrow& Application::OknoFiltrow() { return madeOnFirstUse(filters_); }
TKolekcje& Application::Kolekcje() { return madeOnFirstUse(kolekcje_); }
ReaderServices& Application::Readers() {
  if (!readers_) readers_ = std::make_unique<ReaderServices>(state_);
  return *readers_;
}

// ---- the narrow calls ----

bool Application::has_form(const std::string& formName) { return OknoEdycji().has_form(formName); }
bool Application::holds_import_form(const std::string& formText) {
  // True when the editor returns a form for the text; the form itself is not passed on.
  return OknoEdycji().import_form(formText) != nullptr;
}
bool Application::check_import_form(const std::string& formText) { return OknoEdycji().check_import_form(formText); }
void Application::open_record_of_form(const std::string& formName, const std::string& identifier) {
  OknoEdycji().open_record_of_form(formName, identifier);
}
void Application::new_record_of_form(const std::string& formName, const session::my_record* given) {
  OknoEdycji().new_record_of_form(formName, given);
}
void Application::import_record(const std::string& caption, const std::string& formText,
                                const session::my_record& record, const std::string& origin) {
  OknoEdycji().import_record(caption, formText, record, origin);
}
std::string Application::import_caption() { return OknoEdycji().import_caption(); }
std::string Application::imported_tab(const std::string& origin) { return OknoEdycji().imported_tab(origin); }
void Application::UstawPoleRekordu(const std::string& openingKey, const std::string& fieldName,
                                   const std::string& value) {
  OknoEdycji().UstawPoleRekordu(openingKey, fieldName, value);
}
void Application::show_tab(const std::string& openingKey) { OknoEdycji().show_tab(openingKey); }
void Application::show_open_records() { OknoEdycji().show_open_records(); }
session::TEdycja* Application::EditClient() { return OknoEdycji().EditClient(); }
std::string Application::ZnajdzPrzeniesiony(session::my_record& record, std::string& error) {
  // The windows:: qualification reaches the free function; unqualified, the name would resolve to
  // this member. The record operations below follow the same pattern and make the editor on first
  // call.
  return windows::ZnajdzPrzeniesiony(OknoEdycji(), record, error);
}
void Application::OtworzRekordy(retrieval::RecordList& records) { windows::OtworzRekordy(OknoEdycji(), records); }
void Application::PrzeniesDoEdytora(retrieval::RecordList& records, const std::string& source) {
  windows::PrzeniesDoEdytora(OknoEdycji(), records, source);
}
int Application::OtworzLancuch(retrieval::RecordList& records, bool& stopped, const std::string& source) {
  return windows::OtworzLancuch(OknoEdycji(), records, stopped, source);
}
bool Application::delete_record(const std::string& displayId) { return windows::delete_record(OknoEdycji(), displayId); }
void Application::create_linked_record(const std::string& parentRecordNumber, std::string& newRecordNumber) {
  windows::create_linked_record(OknoEdycji(), parentRecordNumber, newRecordNumber);
}
void Application::set_record_parent(const std::string& recordNumber, const std::string& parentRecordNumber,
                                    std::string& error) {
  windows::set_record_parent(OknoEdycji(), recordNumber, parentRecordNumber, error);
}

std::string Application::chooseFromList(const std::string& items, const std::string& defaultValue) {
  return OknoListy().chooseFromList(items, defaultValue);
}
std::string Application::chooseFromTree(const std::string& tree, const std::string& defaultValue) {
  return OknoListy().chooseFromTree(tree, defaultValue);
}
std::string Application::pickRecord(session::zuva_files& files, const std::string& start) {
  return SmallBrowser().pickRecord(files, start);
}
std::string Application::pickStructureNode(session::zuva_files& files, const std::string& formatType,
                                           const std::string& start) {
  return SmallBrowser().pickStructureNode(files, formatType, start);
}
std::string Application::pickOrderList(session::zuva_files& files, const std::string& defaultName) {
  return OknoListyZamowien().pickOrderList(files, defaultName);
}

void Application::show_links_window(QWidget* caller, session::zuva_files& files, const std::string& recordNumber,
                                    const std::string& kind, Take take, Take goTo) {
  // Each links call moves its callbacks on to a free function that works on the link choice
  // window, which is made on first use.
  windows::show_links_window(WyborPowiazan(), caller, files, recordNumber, kind, std::move(take), std::move(goTo));
}
void Application::show_links_for_import(QWidget* caller, session::zuva_files& files, const std::string& recordNumber,
                                        const std::string& kind, Import convert, Import fetch, RequestRunner run) {
  windows::show_links_for_import(WyborPowiazan(), caller, files, recordNumber, kind, std::move(convert),
                                 std::move(fetch), std::move(run));
}
void Application::show_links_structure(QWidget* caller, session::zuva_files& files, const std::string& recordNumber,
                                       const std::string& kind, Take take, Take goTo, std::int32_t structureFormat) {
  windows::show_links_structure(WyborPowiazan(), caller, files, recordNumber, kind, std::move(take), std::move(goTo),
                                structureFormat);
}
// Calling this when the link choice was never made creates the window only to close it.
void Application::CloseLinkChoice() { WyborPowiazan().CloseWindow(); }
void Application::ForgetLinkChoiceSession(const session::zuva_files* files) {
  TWyborPowiazan& links = WyborPowiazan();
  // The pointers are compared, so the link choice forgets only when it works on that very session;
  // other sessions are left alone.
  if (links.Logic().Session() == files) links.ForgetSession();
}

}  // namespace windows
