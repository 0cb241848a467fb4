/*
 * Rounds halves to even through std::nearbyint in the current rounding mode.
 */
#include "platform/graphics.h"

#include <cmath>

namespace platform {
long roundHalfEven(double value) { return long(std::nearbyint(value)); }
}  // namespace platform
