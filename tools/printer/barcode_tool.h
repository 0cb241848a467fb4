#pragma once
// The zbarcode tool: prints the pattern and the modules of a value in one symbology, and draws it
// into a PNG, so that a symbol can be checked by hand against another encoder or a scanner.
#include <ostream>
#include <string>
#include <vector>

namespace printer {

// args without the program name: MODE VALUE [--png FILE], MODE being the table-report MODE= number
// 1 to 15 and VALUE UTF-8. Writes the pattern on the first line of out and the modules (bar = 1,
// Modul 1, Ratio 2.0, no quiet zone) on the second. Returns 0 when done, 1 when the value is
// refused or the PNG cannot be written (message on err, no bars, no PNG), 2 on bad usage.
int RunBarcodeTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// Pixels per module and quiet zone (in modules) of the drawn PNG.
constexpr int kToolPixelsPerModule = 3;
constexpr int kToolQuietModules = 10;

}  // namespace printer
