#include "session/blob.h"

#include "platform/codepage.h"
#include "session/wait_window.h"

namespace session {

using namespace platform::literals;

namespace {

// An upload that raised has been shown already; its empty text would read as done.
const std::string& notDone() {
  static const std::string text = "Operacja nie została wykonana"_cp;
  return text;
}

ProgressCallback callbackOf(const ProgressHook& hook) {
  return [&hook](std::int64_t done, std::int64_t total) { hook(done, total); };
}

}  // namespace

TBlobChange& TBlobChange::instance() {
  static TBlobChange b;
  return b;
}

bool TBlobChange::FetchBlob(TZuvaClient& client, const std::string& record, const std::string& name,
                            const std::string& localFile) {
  client_ = &client;
  record_ = record;
  name_ = name;
  localFile_ = localFile;
  success_ = false;
  errorText_.clear();
  if (!TOknoProgresji::instance().run_with_progress(client, [this](const ProgressHook& hook) {
        success_ = client_->GetBlob(record_, name_, localFile_, callbackOf(hook));
        if (!success_) errorText_ = client_->FileErrorText();
      }))
    success_ = false;
  return success_;
}

std::string TBlobChange::AddBlob(TZuvaClient& client, const std::string& record,
                                 const std::string& localFile) {
  client_ = &client;
  record_ = record;
  name_.clear();
  localFile_ = localFile;
  success_ = false;
  errorText_.clear();
  if (!TOknoProgresji::instance().run_with_progress(client, [this](const ProgressHook& hook) {
        errorText_ = client_->AddBlob(record_, localFile_, callbackOf(hook));
        success_ = errorText_.empty();
      })) {
    success_ = false;
    errorText_ = notDone();
  }
  return errorText_;
}

std::string TBlobChange::ReplaceBlob(TZuvaClient& client, const std::string& record,
                                     const std::string& name, const std::string& localFile) {
  client_ = &client;
  record_ = record;
  name_ = name;
  localFile_ = localFile;
  success_ = false;
  errorText_.clear();
  if (!TOknoProgresji::instance().run_with_progress(client, [this](const ProgressHook& hook) {
        errorText_ = client_->ReplaceBlob(record_, name_, localFile_, callbackOf(hook));
        success_ = errorText_.empty();
      })) {
    success_ = false;
    errorText_ = notDone();
  }
  return errorText_;
}

}  // namespace session
