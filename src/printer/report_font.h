#pragma once
// A report's font as the report descriptions give it: a name, a height in device pixels and the
// bold, italic and underline marks. Drawn by the report canvas and kept by the recording device.
#include <string>

namespace printer {

struct ReportFont {
  std::string name = "Arial";  // CP1250
  int pixelHeight = 11;        // absolute character height in device pixels
  bool bold = false;
  bool italic = false;
  bool underline = false;
  bool operator==(const ReportFont&) const = default;
};

}  // namespace printer
