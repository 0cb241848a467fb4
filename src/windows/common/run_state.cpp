/*
 * Keeps one run's settings, printer objects and current catalogue. Settings are read and written
 * through the settings loader, and the printer and its preview are made again together. Catalogues
 * are opened or adopted one at a time, and the one closing is still reachable through Session()
 * while its Close() runs.
 */
#include "windows/common/run_state.h"

#include "forms/lm_browser.h"
#include "forms/record_view.h"
#include "platform/message_dialog.h"
#include "printer/brevotan_printers.h"
#include "printer/report_preview_window.h"
#include "printer/report_text_window.h"
#include "session/message_boxes.h"
#include "session/wait_window.h"

namespace windows {

// SetPrinter(nullptr) makes the system printer and its preview here, so Printer() and
// ReportPreview() have an object from construction on.
RunState::RunState(SystemPrinterMaker systemPrinter) : systemPrinter_(std::move(systemPrinter)) { SetPrinter(nullptr); }

RunState::~RunState() { CloseCatalogue(); }

std::vector<CatalogueEntry> RunState::LoadSettings(const std::string& settingsFile, const std::string& programFolder) {
  std::vector<CatalogueEntry> menu = WczytajKonfiguracje(settings_, sections_, settingsFile, programFolder,
                                                         session::OnWindowThread(session::ShowError));
  UseFormSettings(settings_.scale, settings_.programFolder);
  return menu;
}

void RunState::UseFormSettings(double scale, const std::string& pictureFolder) {
  forms::form_settings().scale = scale;
  forms::SetPictureFolder(pictureFolder);
  forms::form_settings().pictureFolder = pictureFolder;
  forms::SetViewPictureFolder(pictureFolder);
}

bool RunState::SaveSettings() {
  return ZapiszKonfiguracje(settings_, sections_, forms::form_settings().scale, platform::showPlainMessage);
}

session::ConnectionWaits RunState::Waits(session::ConnectionWaits waits) const {
  // A negative keep-alive means the caller left it to the program. For example, keepAliveMs -1
  // comes back as the settings' value, while 0 or more is kept.
  if (waits.keepAliveMs < 0) waits.keepAliveMs = settings_.keepAliveMs;
  return waits;
}

void RunState::SetPrinter(std::unique_ptr<printer::BrevotanDefaultPrinter> printerObject) {
  // The old preview prints on the old printer, so it goes before printer_ is replaced.
  preview_.reset();
  printer_ = printerObject ? std::move(printerObject) : systemPrinter_([this] { return settings_.workingFolder; });
  preview_ = std::make_unique<printer::TForm2>(*printer_, [this] { return settings_.workingFolder; });
}

printer::TOknoZestawienia& RunState::ReportTextWindow() {
  if (!reportText_) reportText_ = std::make_unique<printer::TOknoZestawienia>();
  return *reportText_;
}

session::zuva_files* RunState::Session() const {
  if (current_) return current_->Files();
  return closing_ ? closing_->Files() : nullptr;
}

Catalogue& RunState::OpenCatalogue(const std::string& host, int port, const session::ConnectionWaits& waits) {
  CloseCatalogue();
  auto files = std::make_unique<session::zuva_files>(
      host, port, session::OnWindowThread([](const std::string& text) { session::ShowError(text); }), true,
      Waits(waits));
  current_ = std::make_unique<Catalogue>(std::move(files));
  if (whenCurrent_) whenCurrent_(*current_);
  return *current_;
}

void RunState::AdoptCatalogue(std::unique_ptr<Catalogue> catalogue) {
  // Without this check, adopting the current catalogue again would make CloseCatalogue free the
  // very object being adopted.
  if (catalogue.get() == current_.get()) return;
  CloseCatalogue();
  current_ = std::move(catalogue);
  if (current_ && whenCurrent_) whenCurrent_(*current_);
}

void RunState::CloseCatalogue() {
  if (!current_) return;
  // current_ is emptied before Close() so the catalogue is no longer current, while closing_ lets
  // Session() still reach its session. The local pointer frees the catalogue on return.
  std::unique_ptr<Catalogue> closing = std::move(current_);
  closing_ = closing.get();
  closing->Close();
  closing_ = nullptr;
}

}  // namespace windows
