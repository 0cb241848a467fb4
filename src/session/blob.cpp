/*
 * Runs attachment transfers on the progress window's worker. Each operation wraps one client call
 * in a lambda, passes the window's progress hook on as the client's progress callback, and reads
 * the outcome captured by reference once run_with_progress returns. A false return from
 * run_with_progress overrides whatever the call left: a download counts as failed, and an upload
 * gets the not-done text.
 */
#include "session/blob.h"

#include "platform/codepage.h"
#include "session/wait_window.h"

#include <functional>

namespace session {

using namespace platform::literals;

namespace {

// An upload that raised has been shown already; its empty text would read as done.
const std::string& notDone() {
  static const std::string text = "Operacja nie została wykonana"_cp;
  return text;
}

ProgressCallback callbackOf(const ProgressHook& hook) {
  // The hook is captured by reference, so the callback is valid only while run_with_progress is
  // running the call that owns it.
  return [&hook](std::int64_t done, std::int64_t total) { hook(done, total); };
}

}  // namespace

BlobFetch FetchBlob(TZuvaClient& client, const std::string& record, const std::string& name,
                    const std::string& localFile) {
  BlobFetch result;
  const auto download = [&](const ProgressHook& hook) {
    result.success = client.GetBlob(record, name, localFile, callbackOf(hook));
    // errorText is filled only on failure, from the client's file error text.
    if (!result.success) result.errorText = client.FileErrorText();
  };
  const bool ended = TOknoProgresji::instance().run_with_progress(client, download);
  if (!ended) result.success = false;
  return result;
}

// An upload or replacement under the gauge: the request's error text, or notDone() when it raised.
std::string changeBlob(TZuvaClient& client,
                       const std::function<std::string(const ProgressCallback&)>& request) {
  std::string error;
  if (!TOknoProgresji::instance().run_with_progress(
          client, [&](const ProgressHook& hook) { error = request(callbackOf(hook)); }))
    error = notDone();
  return error;
}

std::string AddBlob(TZuvaClient& client, const std::string& record, const std::string& localFile) {
  return changeBlob(client, [&](const ProgressCallback& progress) {
    return client.AddBlob(record, localFile, progress);
  });
}

std::string ReplaceBlob(TZuvaClient& client, const std::string& record, const std::string& name,
                        const std::string& localFile) {
  return changeBlob(client, [&](const ProgressCallback& progress) {
    return client.ReplaceBlob(record, name, localFile, progress);
  });
}

}  // namespace session
