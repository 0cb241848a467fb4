/*
 * Counts a laid-out card's printed pages from its continuation lines, one page on central cards.
 */
#include "printer/card_pages.h"

#include <algorithm>

namespace printer {

int ZliczStrony(const std::vector<TLiniaKarty>& lines, bool central) {
  if (central) return 1;
  return 1 + int(std::count_if(lines.begin(), lines.end(),
                               [](const TLiniaKarty& l) { return l.kind == 'C'; }));
}

}  // namespace printer
