// libFuzzer target: the table report as a report file gives it (the server sends the file): the
// description language through "[END]", the data lines after it, and every page printed with fixed
// metrics on a recording device, so that the run depends on the input only.
#include <QDateTime>
#include <QGuiApplication>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "printer/my_report.h"
#include "printer/recording_device.h"
#include "printer/report_canvas.h"
#include "printer/tbl_report.h"
#include "session/message_boxes.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  static QGuiApplication app(*argc, *argv);
  session::setMessageBoxHook([](session::MessageKind, const std::string&) { return session::ID_OK; });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::vector<std::string> lines =
      printer::SplitTextLines(std::string(reinterpret_cast<const char*>(data), size));
  std::vector<std::string> description, rows;
  bool ended = false;
  for (const std::string& line : lines) {
    (ended ? rows : description).push_back(line);
    ended = ended || line == "[END]";
  }
  printer::tbl_report report("Zestawienie", description, rows,
                             printer::TableReportValues{"Biblioteka", "Nalepka 1", "Nalepka 2"},
                             [] { return QDateTime(QDate(2024, 3, 7), QTime(9, 5, 2)); });
  if (!report.Built()) return 0;
  report.line_count = int(rows.size());
  printer::RecordingDevice device(1000, 1400, 254);
  printer::print_pages(report, device, std::make_shared<printer::FixedReportMeasurer>(10));
  return 0;
}
