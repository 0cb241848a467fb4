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
#include "windows/editor/record_editor.h"
#include "catalogue/settings_sections.h"
#include "windows/queries/z3950_window.h"
#include "windows/queries/compound_query.h"

namespace windows {

namespace {
Application* g_application = nullptr;
}  // namespace

Application* App() { return g_application; }

ProgramSettings& Settings() { return g_application->State().Settings(); }

session::zuva_files* CurrentFiles() { return g_application ? g_application->State().Session() : nullptr; }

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
  state_.SetWhenCurrent([this](Catalogue& catalogue) { catalogueMadeCurrent(catalogue); });
  // So do the scripts of the server's parameter forms (a picker behind a form's lookup button).
  state_.HostCommands() = [this](const std::string& command) { return OknoEdycji().host_command(command); };
  // The windows that keep settings sections of their own read and write them through the
  // registry; each is made when its sections are read.
  using settings_sections::Owner;
  settings_sections::Registry& sections = state_.SettingsSections();
  settings_sections::Register(
      sections, Owner::FilePrograms,
      [this](const session::TMultiIniFile& ini, const session::ErrorCallback&) {
        forms::load_file_programs(state_.FilePrograms(), ini);
      },
      [this](session::IniFile& ini) { forms::save_file_programs(state_.FilePrograms(), ini); });
  settings_sections::Register(
      sections, Owner::BasicQuery,
      [this](const session::TMultiIniFile& ini, const session::ErrorCallback&) { OknoNoweKryteria().CzytajKryteria(ini); },
      [this](session::IniFile& ini) { OknoNoweKryteria().ZapiszKryteria(ini); });
  settings_sections::Register(
      sections, Owner::Z3950,
      [this](const session::TMultiIniFile& ini, const session::ErrorCallback& messages) {
        OknoZ3950().CzytajUstawienia(ini, messages);
      },
      [this](session::IniFile& ini) { OknoZ3950().ZapiszUstawienia(ini); }, [this] { return OknoZ3950().Available(); });
  settings_sections::Register(
      sections, Owner::Import,
      [this](const session::TMultiIniFile& ini, const session::ErrorCallback&) { OknoKDZ().CzytajUstawienia(ini); },
      [this](session::IniFile& ini) { OknoKDZ().ZapiszUstawienia(ini); }, [this] { return OknoKDZ().Available(); });
}

Application::~Application() {
  state_.CloseCatalogue();
  if (g_application == this) g_application = previous_;
}

void Application::SetPrinter(std::unique_ptr<printer::BrevotanDefaultPrinter> printerObject) {
  state_.SetPrinter(std::move(printerObject));
}

void Application::catalogueMadeCurrent(Catalogue& catalogue) {
  // The long-lived windows that keep something of a session let go of it when its catalogue
  // closes. A window not made yet holds nothing.
  QObject::connect(&catalogue, &Catalogue::closing, [this] {
    if (basicQuery_) basicQuery_->forget_session();
    if (kolekcje_) kolekcje_->forget_session();
    if (z3950_) z3950_->catalogueClosed();
    if (kdz_) kdz_->catalogueClosed();
    if (linkChoice_) linkChoice_->ForgetSession();
  });
}

template <class W>
W& Application::madeOnFirstUse(std::unique_ptr<W>& slot) {
  if (!slot) slot.reset(new W);  // some of the windows let only the application object make them
  return *slot;
}

TOknoKDZ& Application::OknoKDZ() {
  if (!kdz_) kdz_ = std::make_unique<TOknoKDZ>(*this);
  return *kdz_;
}
TOknoEdycji& Application::OknoEdycji() {
  // The record editor's scripts reach the program's commands through EXTERNAL.
  if (!editor_)
    editor_.reset(new TOknoEdycji(
        [this](TOknoEdycji& editor, const std::string& command) { return host_command(*this, editor, command); }));
  return *editor_;
}
TOknoPowiazan& Application::OknoPowiazan() {
  if (!links_) links_.reset(new TOknoPowiazan(*this));
  return *links_;
}
TWyborPowiazan& Application::WyborPowiazan() { return madeOnFirstUse(linkChoice_); }
TOknoLogowania& Application::OknoLogowania() {
  if (!login_) login_ = std::make_unique<TOknoLogowania>(&state_);
  return *login_;
}
TOknoZ3950& Application::OknoZ3950() {
  if (!z3950_) z3950_ = std::make_unique<TOknoZ3950>(*this);
  return *z3950_;
}
TOknoListy& Application::OknoListy() { return madeOnFirstUse(listPicker_); }
TSmallBrowser& Application::SmallBrowser() {
  if (!recordPicker_) recordPicker_.reset(new TSmallBrowser(*this));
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
  if (!elementaryQuery_) elementaryQuery_ = std::make_unique<TOknoElementarne>(state_.Settings(), state_.HostCommands());
  return *elementaryQuery_;
}
TOknoFiltrow& Application::OknoFiltrow() { return madeOnFirstUse(filters_); }
TKolekcje& Application::Kolekcje() { return madeOnFirstUse(kolekcje_); }
ReaderServices& Application::Readers() {
  if (!readers_) readers_ = std::make_unique<ReaderServices>(state_);
  return *readers_;
}

}  // namespace windows
