/*
 * Loads element pictures from the configured picture folder, turning a failed load into
 * form_picture_error or a null picture. It also makes button icons and the LIST marker picture.
 */
#include "forms/form_pictures.h"

#include <QBitmap>
#include <QPixmap>

#include "forms/form_engine.h"
#include "forms/markup_pictures.h"
#include "platform/graphics.h"

namespace forms {

QImage load_form_picture(const std::string& file) {
  PictureLoad load = LoadPictureFile(form_settings().pictureFolder, file, form_settings().pictureFolder + file);
  // Either an error text or a null image counts as a failure. The loader's text is used when
  // present, otherwise the fixed text with the full path.
  if (!load.error.empty() || load.image.isNull())
    throw form_picture_error(load.error.empty() ? "Brak pliku " + form_settings().pictureFolder + file
                                                : load.error);
  return load.image;
}

QImage try_form_picture(const std::string& file) {
  try {
    return load_form_picture(file);
  } catch (const form_picture_error&) {
    return {};
  }
}

QIcon glyph_icon(const QImage& glyph) {
  if (glyph.isNull()) return {};
  QPixmap pixmap = QPixmap::fromImage(glyph);
  const QRgb transparent = glyph.pixel(0, glyph.height() - 1);
  pixmap.setMask(QBitmap::fromImage(glyph.createMaskFromColor(transparent, Qt::MaskInColor)));
  return QIcon(pixmap);
}

const QImage& list_marker_picture() {
  static const QImage marker = [] {
    QImage image(16, 2, QImage::Format_RGB32);
    image.fill(platform::colorFromBGR(0x00FF00));
    return image;
  }();
  return marker;
}

}  // namespace forms
