/*
 * Shows a server picture through the wait window's transfer gauge and the picture viewer. The
 * two-argument ShowServerPicture passes a GaugePictureView to the overload that takes a view.
 */
#include "windows/common/server_picture.h"

#include "forms/picture_viewer.h"
#include "session/tcp_client.h"
#include "session/wait_window.h"

namespace windows {

void GaugePictureView::RunWithGauge(session::TZuvaClient& client, const std::function<void(const Step&)>& fetch) {
  session::TOknoProgresji::instance().run_with_progress(client, [&](const session::ProgressHook& hook) {
    // Each step the fetch reports passes its done and total counts straight to the wait window's
    // progress hook.
    fetch([&hook](std::int64_t done, std::int64_t total) { hook(done, total); });
  });
}

void GaugePictureView::ShowPicture(const std::string& file) { forms::show_jpeg_file(file); }

bool ShowServerPicture(session::TZuvaClient& client, const std::string& pictureId, const std::string& workingFolder) {
  GaugePictureView view;
  return ShowServerPicture(client, pictureId, workingFolder, view);
}

}  // namespace windows
