// Card layout over long descriptions: paragraphs of 1 MB and 4 MB of short words, one 4 MB word,
// a 20 KB URL and a thousand words too wide for a line. Each is split into pieces and laid out
// with the fixed measurer, so that the figures show the layout's own work; the 4 MB word is laid
// out once more measured in the preview's fonts, as the card window measures. Prints the time,
// the laid-out lines and pages, how many messages the layout gave and the size of the one box
// they make. Then UDC sections of 160 KB and 640 KB of "1::1 " (numbers joined by the protected
// "::"), laid out as zcard --measure fixed lays them out, with a checksum of the laid-out lines
// so that a change of the splitting can be shown to keep every line. Run by hand from the release
// build (build-release/bin/bench_card; an argument runs only the cases whose name begins with it).
#include <QGuiApplication>
#include <QImage>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "seconds.h"
#include "printer/card_format.h"
#include "printer/card_layout.h"

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  const auto words = [](std::size_t bytes) {
    std::string text;
    for (int i = 0; text.size() < bytes; ++i) text += "ab" + std::to_string(i % 100) + " ";
    return text;
  };
  std::string tooWide;
  for (int i = 0; i < 1000; ++i) tooWide += std::string(200, char('a' + i % 26)) + " ";
  std::string url = "http://example.org/";
  while (url.size() < 20 << 10) url += "katalog/";

  printer::CardSettings settings;
  settings.cardWidth = 200;
  const printer::CardGeometry geometry = printer::MakeCardGeometry(settings, 96, 96, false);
  const printer::FixedCardMeasurer fixed;
  // The preview's canvas: a bitmap at the screen's 96 dpi.
  QImage preview(1, 1, QImage::Format_Mono);
  preview.setDotsPerMeterX(3780);
  preview.setDotsPerMeterY(3780);
  const printer::FontCardMeasurer fonts(&preview);

  struct Case {
    const char* name;
    std::string text;
    const printer::CardMeasurer* measurer;
  };
  const std::vector<Case> cases = {
      {"words 1 MB", words(1 << 20), &fixed},
      {"words 4 MB", words(4 << 20), &fixed},
      {"one word 4 MB", std::string(4 << 20, 'x'), &fixed},
      {"one word 4 MB, fonts", std::string(4 << 20, 'x'), &fonts},
      {"URL 20 KB", "przed " + url + " po", &fixed},
      {"1000 too wide", tooWide, &fixed},
  };
  const std::string only = argc > 1 ? argv[1] : "";
  for (const Case& c : cases) {
    if (!std::string(c.name).starts_with(only)) continue;
    auto start = std::chrono::steady_clock::now();
    const std::size_t pieces = printer::DzielLinie(c.text, " ", ",", "", "").size();
    const double split = Seconds(start);
    const std::vector<std::string> card = {"[KARTA]", "[PARAGRAF]", "<A>" + c.text + "</X>"};
    // The messages one by one, then the layout as the card window runs it, with its one box.
    std::size_t messages = 0;
    printer::LayOutCard(card, 1, settings, geometry, *c.measurer, [&messages](const std::string&) { ++messages; });
    std::string box;
    start = std::chrono::steady_clock::now();
    const printer::CardLayoutResult laid = printer::LayOutCardShown(
        card, 1, settings, geometry, *c.measurer, [&box](const std::string& shown) { box = shown; });
    std::printf("%-21s split %.3f s (%zu pieces)  layout %.3f s (%zu lines, %d pages)  %zu messages, box %zu bytes\n",
                c.name, split, pieces, Seconds(start), laid.lines.size(), laid.pages, messages, box.size());
  }
  for (std::size_t kb : {160, 640}) {
    const std::string name = "UDC " + std::to_string(kb) + " KB";
    if (!name.starts_with(only)) continue;
    std::string udc;
    while (udc.size() < kb << 10) udc += "1::1 ";
    const std::vector<std::string> card = {"[KARTA]", "[UKD]", "<L>" + udc + "</X>"};
    auto start = std::chrono::steady_clock::now();
    const std::size_t pieces = printer::DzielLinie(udc, "+", ":", " ", "::").size();
    const double split = Seconds(start);
    start = std::chrono::steady_clock::now();
    const printer::CardLayoutResult laid =
        printer::LayOutCardShown(card, 1, settings, geometry, fixed, [](const std::string&) {});
    const double layout = Seconds(start);
    // FNV-1a over every line's kind, place and text.
    std::uint64_t sum = 1469598103934665603ull;
    const auto add = [&sum](const std::string& bytes) {
      for (unsigned char ch : bytes) sum = (sum ^ ch) * 1099511628211ull;
    };
    for (const printer::TLiniaKarty& l : laid.lines)
      add(std::string(1, l.kind) + " " + std::to_string(l.X) + " " + std::to_string(l.Y) + " " + l.text + "\n");
    std::printf("%-21s split %.3f s (%zu pieces)  layout %.3f s (%zu lines, %d pages)  lines checksum %016llx\n",
                name.c_str(), split, pieces, layout, laid.lines.size(), laid.pages, (unsigned long long)sum);
  }
  return 0;
}
