// libFuzzer target: the catalogue card text of KARTA reports (the server sends it) and the card
// settings file (edited by hand): the card and section structure, the laying out of the first cards
// with their continuation pages, the drawing of the first card's preview and printed pages, and the
// splitting of texts into pieces, which must join to the text again. An input that holds a line
// "%%" is a settings file up to it and the card text after it.
#include <QGuiApplication>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "printer/card_drawing.h"
#include "printer/card_format.h"
#include "printer/card_layout.h"
#include "printer/card_settings.h"
#include "printer/recording_device.h"
#include "session/ini_file.h"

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

QTemporaryDir* folder = nullptr;

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  static QGuiApplication app(*argc, *argv);
  static QTemporaryDir dir;
  folder = &dir;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  std::string input(reinterpret_cast<const char*>(data), size);
  printer::CardSettings settings;
  const std::size_t split = input.starts_with("%%\n") ? 0 : input.find("\n%%\n");
  if (split != std::string::npos) {
    const std::string path = folder->filePath(QString::fromLatin1(printer::kCardSettingsFileName)).toStdString();
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
      std::fwrite(input.data(), 1, split, f);
      std::fclose(f);
    }
    settings = printer::ReadCardSettings(session::IniFile(path));
    input.erase(0, split == 0 ? 3 : split + 4);
  }
  std::vector<std::string> text;
  for (std::size_t at = 0; at < input.size();) {
    std::size_t nl = input.find('\n', at);
    if (nl == std::string::npos) nl = input.size();
    std::string line = input.substr(at, nl - at);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    text.push_back(line);
    at = nl + 1;
  }
  const printer::CardGeometry geometry = printer::MakeCardGeometry(settings, 96, 96, false);
  const FixedMeasurer measurer;
  const int cards = printer::CountCards(text);
  for (int n = 1; n <= cards && n <= 3; ++n) {
    const printer::CardLayoutResult card =
        printer::LayOutCard(text, n, settings, geometry, measurer, [](const std::string&) {});
    if (!card.found) __builtin_trap();
    for (const printer::TLiniaKarty& line : card.lines)
      if (line.text.size() > printer::kCardLineMax) __builtin_trap();
    if (n > 1) continue;
    // The first card drawn: its first preview batch and its printed pages.
    const printer::CardPreview preview =
        printer::PreviewCard(card, settings, geometry, 0, n, cards, 96, measurer);
    if (preview.images.empty() && !card.lines.empty()) __builtin_trap();
    const printer::CardPreviewSize shown = printer::MeasureCardPreview(card, settings, geometry, measurer);
    for (int start : printer::CardPageStarts(card)) {
      printer::RecordingDevice device(2480, 3508, 300);
      printer::DrukujKarte(card, settings, geometry, start, shown.width, device, measurer);
    }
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
