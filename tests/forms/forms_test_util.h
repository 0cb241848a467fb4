#pragma once
// Shared pieces of the forms tests: a fixed-width measurer and a JPEG encoder for fixtures.
#include <QImage>
#include <string>

#include "forms/markup_layout.h"

namespace forms_test {

// Every character is abs(height) / 2 pixels wide; a control is abs(height) + 2 pixels tall.
class FixedMeasurer : public forms::MarkupMeasurer {
 public:
  int textWidth(std::string_view text, const forms::MarkupFont& f) const override {
    return int(text.size()) * charWidth(f);
  }
  int textHeight(const forms::MarkupFont& f) const override { return std::abs(f.height) + 2; }
  static int charWidth(const forms::MarkupFont& f) { return std::max(1, std::abs(f.height) / 2); }
};

// A baseline JPEG of a w x h picture in one colour.
std::string MakeJpeg(int w, int h, QRgb colour = qRgb(200, 30, 30));

}  // namespace forms_test
