#pragma once
// The pages of a laid-out catalogue card: a continuation note (kind C) ends every page of an
// ordinary card but its last.
#include "printer/card_format.h"

#include <vector>

namespace printer {

// The number of printed pages of a laid-out card: 1 + its C lines on an ordinary card, always 1
// on a central card. A central card is never broken into pages (preview and print cut its
// description above the UDC block), though a long description leaves C lines in its layout.
int ZliczStrony(const std::vector<TLiniaKarty>& lines, bool central);

}  // namespace printer
