// Display markup over one long value (160 KB: words, and one unbroken run): the layout alone with
// the real font measurer, and the record view that turns it into controls. Prints the time of
// each. Run by hand from the release build (build-release/bin/bench_layout).
#include <QApplication>
#include <QScrollArea>

#include <chrono>
#include <cstdio>
#include <string>

#include "seconds.h"
#include "forms/markup_layout.h"
#include "forms/record_view.h"

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  std::string words;
  for (int i = 0; words.size() < 160 * 1024; ++i) words += "wyraz" + std::to_string(i % 1000) + " ";
  const std::string run(160 * 1024, 'x');

  QScrollArea box;
  box.resize(600, 400);
  for (const auto& [name, text] : {std::pair<const char*, std::string>{"words", words},
                                   {"unbroken", run}}) {
    forms::MarkupLayoutOptions o;
    o.target = forms::MarkupTarget::View;
    o.width = 600;
    o.scrollBarWidth = 16;
    o.fontHeight = forms::MarkupFontHeight(box.font());
    auto measurer = forms::makeMarkupMeasurer(box.font());
    auto start = std::chrono::steady_clock::now();
    const forms::MarkupLayout l = forms::LayoutMarkup({text}, o, *measurer);
    std::printf("%-9s layout: %zu items in %.3f s\n", name, l.items.size(), Seconds(start));
    const std::vector<std::string> lines{text};
    start = std::chrono::steady_clock::now();
    forms::render_view(&lines, &box, {});
    std::printf("%-9s record view: %.3f s\n", name, Seconds(start));
  }
  return 0;
}
