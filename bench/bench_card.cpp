// Card layout over one long paragraph (1 MB and 4 MB of short words, and one 4 MB word): the
// splitting into pieces and the layout of the whole card with the fixed measurer, so that the
// figures show the layout's own work. Prints the time and the laid-out lines of each. Run by hand
// from the release build (build-release/bin/bench_card).
#include <QGuiApplication>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "printer/card_format.h"
#include "printer/card_layout.h"

namespace {

double Seconds(const std::chrono::steady_clock::time_point& start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  const auto words = [](std::size_t bytes) {
    std::string text;
    for (int i = 0; text.size() < bytes; ++i) text += "ab" + std::to_string(i % 100) + " ";
    return text;
  };
  printer::CardSettings settings;
  settings.cardWidth = 200;
  const printer::CardGeometry geometry = printer::MakeCardGeometry(settings, 96, 96, false);
  const printer::FixedCardMeasurer measurer;
  for (const auto& [name, text] :
       {std::pair<const char*, std::string>{"words 1 MB", words(1 << 20)},
        {"words 4 MB", words(4 << 20)},
        {"one word 4 MB", std::string(4 << 20, 'x')}}) {
    auto start = std::chrono::steady_clock::now();
    const std::size_t pieces = printer::DzielLinie(text, " ", ",", "", "").size();
    const double split = Seconds(start);
    start = std::chrono::steady_clock::now();
    const printer::CardLayoutResult card = printer::LayOutCard(
        {"[KARTA]", "[PARAGRAF]", "<A>" + text + "</X>"}, 1, settings, geometry, measurer,
        [](const std::string&) {});
    std::printf("%-14s split %.3f s (%zu pieces)  layout %.3f s (%zu lines, %d pages)\n", name, split, pieces,
                Seconds(start), card.lines.size(), card.pages);
  }
  return 0;
}
