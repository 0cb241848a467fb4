#pragma once
// Picture files named in display markup, and the caches that keep them for the whole run.
#include <QImage>
#include <QString>
#include <functional>
#include <string>
#include <unordered_map>

namespace forms {

// The local path of a picture file named in markup, looked up inside a folder: "\" becomes "/",
// each part of the name is matched without regard to case, and a name that is absolute or climbs
// out of the folder gives an empty path (a missing picture). The folder "" is the current folder.
QString ResolvePictureFile(const std::string& folder, const std::string& name);

// Loads a picture (JPEG through our decoder, BMP, PNG, GIF and the other formats of the toolkit).
// Fails with "Brak pliku " + shownName when the file is missing or unreadable, and with the
// decoder's text when the data is damaged.
struct PictureLoad {
  QImage image;
  std::string error;
};
PictureLoad LoadPictureFile(const std::string& folder, const std::string& name,
                            const std::string& shownName);

// File pictures loaded once per run and name, kept whether or not the load succeeded, so a missing
// file is reported once and afterwards is an empty picture.
class PictureCache {
 public:
  using Sink = std::function<void(const std::string&)>;
  explicit PictureCache(Sink sink) : sink_(std::move(sink)) {}

  // The picture of folder + file (compared exactly, as written).
  QImage cached_picture(const std::string& folder, const std::string& file);
  void setSink(Sink sink) { sink_ = std::move(sink); }

 private:
  Sink sink_;
  std::unordered_map<std::string, QImage> pictures_;
};

// The list browser's cache (messages in the plain message dialog) and the record view's (messages
// in the error box "Błąd!").
PictureCache& BrowserPictureCache();
PictureCache& ViewPictureCache();

}  // namespace forms
