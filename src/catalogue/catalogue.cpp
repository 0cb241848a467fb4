#include "catalogue/catalogue.h"

#include <cstdlib>

#include "catalogue/query_history.h"

namespace windows {

namespace {
// The release of the result sets and the closing request wait a few seconds at most, so a server
// that no longer answers cannot keep a closing program or a catalogue switch waiting.
constexpr int kClosingWaitMs = 3000;
}  // namespace

Catalogue::Catalogue(std::unique_ptr<session::zuva_files> files) : files_(std::move(files)) {
  if (files_) scripts_ = std::make_unique<forms::files_script_session>(*files_);
}

Catalogue::~Catalogue() { Close(); }

void Catalogue::MakeLocalCollection(const std::string& folder, const std::function<void(const std::string&)>& show) {
  collection_ = session::NewCollectionOrStop(folder, show);
  if (!collection_) std::exit(1);
}

std::string Catalogue::LoginForEditing(const std::string& user, const std::string& password) {
  if (!files_) return {};
  if (!edit_) edit_ = std::make_unique<TEdycja>(files_->Client());
  std::string result;
  edit_->login_with_right(user, password, result);
  if (!result.empty()) edit_.reset();
  return result;
}

void Catalogue::EndEditClient() {
  if (!edit_) return;
  edit_->logout();
  edit_.reset();
}

void Catalogue::LoggedOut() {
  if (!closed_) emit closing();
}

void Catalogue::Close() {
  if (closed_) return;
  closed_ = true;
  EndEditClient();
  emit closing();
  if (files_) files_->Client().LimitWaits(kClosingWaitMs);
  release_history(history_, files_.get());
  collection_.reset();
  scripts_.reset();
  files_.reset();
}

LeavingCatalogue::LeavingCatalogue(Catalogue* catalogue) : catalogue_(catalogue) {
  if (!catalogue || !catalogue->Files()) return;
  routine_ = catalogue->Files()->Client().GetErrorCallback();
  catalogue->Files()->Client().SetErrorCallback({});
}

LeavingCatalogue::~LeavingCatalogue() {
  if (catalogue_ && catalogue_->Files() && routine_) catalogue_->Files()->Client().SetErrorCallback(routine_);
}

}  // namespace windows
