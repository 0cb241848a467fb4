#pragma once
// The one way the picture viewer reads a picture file.
#include <QImage>
#include <QString>
#include <string>

namespace forms {

// Decodes the JPEG file at `path` into `image`. Returns false, with `image` untouched and `error` a
// Polish text (CP1250) naming the file, when the file cannot be read, is not a JPEG, is damaged or
// is larger than the viewer takes.
bool decodeJpegFile(const QString& path, QImage& image, std::string& error);

}  // namespace forms
