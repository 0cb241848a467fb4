#pragma once
// The "JPG" link of a row in the windows: the picture fetched behind the wait window's transfer
// gauge and shown in the picture viewer.
#include <string>

#include "catalogue/link_commands.h"

namespace windows {

// The wait window's gauge and the picture viewer.
class GaugePictureView : public PictureView {
 public:
  void RunWithGauge(session::TZuvaClient& client, const std::function<void(const Step&)>& fetch) override;
  void ShowPicture(const std::string& file) override;
};

// The server's picture fetched into the temporary folder of the working folder given and shown;
// false when the fetch failed.
bool ShowServerPicture(session::TZuvaClient& client, const std::string& pictureId, const std::string& workingFolder);

}  // namespace windows
