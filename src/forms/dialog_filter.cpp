/*
 * Turns the system's description and pattern pairs into a Qt file dialog filter string.
 */
#include "forms/dialog_filter.h"

#include <algorithm>
#include <vector>

#include "session/text_utils.h"

namespace forms {

std::string dialog_filter(std::string_view pairs) {
  const std::vector<std::string> parts = session::SplitBars(pairs, session::BarList::Pieces);
  std::string out;
  // The i + 1 bound leaves out a trailing description that has no pattern.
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
