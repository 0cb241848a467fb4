#pragma once
// Small conversions between the system's numeric conventions and Qt's.
#include <QColor>
#include <cstdint>

namespace platform {

// Colours are stored as 0x00BBGGRR numbers.
inline QColor colorFromBGR(std::uint32_t bgr) {
  return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
}
inline std::uint32_t bgrFromColor(const QColor& c) {
  return std::uint32_t(c.red()) | (std::uint32_t(c.green()) << 8) | (std::uint32_t(c.blue()) << 16);
}

// Rounds halves to even, as the system does everywhere it rounds (std::nearbyint in the default
// rounding mode); qRound and std::round round halves away from zero.
long roundHalfEven(double value);

}  // namespace platform
