// libFuzzer target: display markup over arbitrary lines (index rows and record displays come
// from the server, and display programs print record data into them): the line parser, the
// byte escapes of in-line pictures and the layout of a list cell and of a record view.
#include <QGuiApplication>
#include <QImage>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "forms/display_markup.h"
#include "forms/markup_layout.h"

namespace {

// Fixed metrics, so that the run depends on the input only.
class FixedMeasurer : public forms::MarkupMeasurer {
 public:
  int textWidth(std::string_view text, const forms::MarkupFont& font) const override {
    return int(text.size()) * (font.bold ? 8 : 7);
  }
  int textHeight(const forms::MarkupFont& font) const override {
    return font.height < 0 ? -font.height + 4 : font.height;
  }
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  static QGuiApplication app(*argc, *argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const int width = data[0] * 4;
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::vector<std::string> lines;
  for (std::size_t at = 0; at <= text.size();) {
    std::size_t nl = text.find('\n', at);
    if (nl == std::string::npos) nl = text.size();
    lines.push_back(text.substr(at, nl - at));
    at = nl + 1;
  }
  for (const std::string& line : lines) {
    for (const forms::MarkupPiece& piece : forms::ParseMarkupLine(line)) {
      // The escapes of in-line picture bytes undo each other.
      if (piece.command &&
          forms::UnescapeMarkupBytes(forms::EscapeMarkupBytes(piece.text)) != piece.text)
        __builtin_trap();
    }
  }
  const QImage picture(3, 2, QImage::Format_RGB32);
  for (forms::MarkupTarget target : {forms::MarkupTarget::Cell, forms::MarkupTarget::View}) {
    forms::MarkupLayoutOptions options;
    options.target = target;
    options.width = width;
    options.scrollBarWidth = 17;
    options.filePicture = [&](const std::string& file) {
      return file.size() % 2 ? picture : QImage();
    };
    const forms::MarkupLayout layout = forms::LayoutMarkup(lines, options, FixedMeasurer());
    for (const forms::MarkupItem& item : layout.items)
      if (item.rect.width() < 0 || item.rect.height() < 0) __builtin_trap();
  }
  return 0;
}
