#include "forms/dialog_filter.h"

#include <algorithm>
#include <vector>

#include "session/text_utils.h"

namespace forms {

std::string dialog_filter(std::string_view pairs) {
  std::vector<std::string> parts;
  for (std::size_t start = 0;;) {
    const std::size_t bar = pairs.find('|', start);
    parts.emplace_back(pairs.substr(start, bar == std::string_view::npos ? std::string_view::npos : bar - start));
    if (bar == std::string_view::npos) break;
    start = bar + 1;
  }
  std::string out;
  for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
    std::string patterns = parts[i + 1];
    std::replace(patterns.begin(), patterns.end(), ';', ' ');
    if (session::TrimBlanks(patterns).empty()) continue;
    if (!out.empty()) out += ";;";
    out += parts[i] + " (" + session::TrimBlanks(patterns) + ")";
  }
  return out;
}

}  // namespace forms
