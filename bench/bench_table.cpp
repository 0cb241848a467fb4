// Reading faulty table-report descriptions, as the preview and ztabela read one from the server:
// a description whose element line is 2 MB with a missing word, and one whose value holds 40000
// stray "%". Each is read with its messages caught the way the error box would show them. Prints
// the time of the reading, how many boxes came and how big the largest was. Run by hand from the
// release build (build-release/bin/bench_table).
#include <QGuiApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "seconds.h"
#include "printer/tbl_report.h"
#include "session/message_boxes.h"

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  std::string percents = "#a";
  for (int i = 0; i < 40000; ++i) percents += "%x";
  struct Case {
    const char* name;
    std::vector<std::string> description;
  };
  const std::vector<Case> cases = {
      {"2 MB line", {"[LINE 10]", "TEXT #" + std::string(2 << 20, 'a'), "[END]"}},
      {"2 MB of words", {"[LINE 10]", "TEXT &t 0 0 LIMIT" + std::string(1 << 20, ' ') + "x" + std::string(1 << 20, ' '), "[END]"}},
      {"40000 stray %", {"[LINE 10]", "TEXT " + percents + " 0 0", "[END]"}},
      {"40000 stray % twice", {"[LINE 10]", "TEXT " + percents + " 0 0 WHEN " + percents, "[END]"}},
  };
  for (const Case& c : cases) {
    std::size_t boxes = 0, largest = 0;
    const session::ScopedMessageBoxHook hook([&](session::MessageKind, const std::string& text) {
      ++boxes;
      largest = std::max(largest, text.size());
      return session::ID_OK;
    });
    const auto start = std::chrono::steady_clock::now();
    printer::tbl_report report("Zestawienie", c.description, std::vector<std::string>{"&t=1"},
                               printer::TableReportValues{});
    std::printf("%-20s read %.3f s  built %d  %zu box(es), largest %zu bytes\n", c.name, Seconds(start),
                int(report.Built()), boxes, largest);
  }
  return 0;
}
