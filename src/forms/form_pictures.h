#pragma once
// Pictures of form elements: glyphs of speed buttons and menus loaded from the picture folder when
// a description is constructed, and the pictures the containers draw themselves.
#include <QIcon>
#include <QImage>
#include <stdexcept>
#include <string>

namespace forms {

// A picture file of an element that cannot be loaded; what() is the Polish text the compiler passes
// on ("Brak pliku " and the file, or the decoder's text).
class form_picture_error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The picture form_settings().pictureFolder + file (the name matched without regard to case). Throws
// form_picture_error when it cannot be loaded.
QImage load_form_picture(const std::string& file);
// The same, giving a null picture instead of an error.
QImage try_form_picture(const std::string& file);

// A speed-button glyph: drawn transparent where it has the colour of its bottom-left pixel.
QIcon glyph_icon(const QImage& glyph);

// The marker of a LIST's hidden rows: 16 x 2 pixels of bright green, made once for the run.
const QImage& list_marker_picture();

// Default picture files of the containers, shipped beside the program.
inline constexpr const char* kFormGlyphFile = "SZCZEGOL.BMP";
inline constexpr const char* kRemoveGlyphFile = "usun.bmp";

}  // namespace forms
