// libFuzzer target: the catalogue card text of KARTA reports (the server sends it): the card and
// section structure, the laying out of the first cards with their continuation pages, and the
// splitting of texts into pieces, which must join to the text again.
#include <QGuiApplication>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "printer/card_format.h"
#include "printer/card_layout.h"

namespace {

// Fixed metrics, so that the run depends on the input only.
class FixedMeasurer : public printer::CardMeasurer {
 public:
  int textWidth(std::string_view text, const printer::CardFont& font) const override {
    return int(text.size()) * (font.size / 2 + 1);
  }
  int textHeight(std::string_view, const printer::CardFont& font) const override {
    return font.size + 4;
  }
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  static QGuiApplication app(*argc, *argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> text;
  for (std::size_t at = 0; at < input.size();) {
    std::size_t nl = input.find('\n', at);
    if (nl == std::string::npos) nl = input.size();
    std::string line = input.substr(at, nl - at);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    text.push_back(line);
    at = nl + 1;
  }
  const printer::CardSettings settings;
  const printer::CardGeometry geometry = printer::MakeCardGeometry(settings, 96, 96, false);
  const FixedMeasurer measurer;
  const int cards = printer::CountCards(text);
  for (int n = 1; n <= cards && n <= 3; ++n) {
    const printer::CardLayoutResult card =
        printer::LayOutCard(text, n, settings, geometry, measurer, [](const std::string&) {});
    if (!card.found) __builtin_trap();
    for (const printer::TLiniaKarty& line : card.lines)
      if (line.text.size() > printer::kCardLineMax) __builtin_trap();
  }
  if (!text.empty()) {
    const std::string& line = text.front();
    const std::vector<std::string> pieces = printer::DzielLinie(line, ",", ". ", " ", "..");
    std::string joined;
    for (const std::string& p : pieces) joined += p;
    if (joined != line) __builtin_trap();
  }
  return 0;
}
