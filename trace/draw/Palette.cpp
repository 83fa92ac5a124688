/*
 * Formats an Rgb as lowercase "#rrggbb", one hex digit per four bits.
 */
#include "trace/draw/Palette.h"

namespace vq::trace {

std::string HexColour(Rgb colour) {
  constexpr char Digits[] = "0123456789abcdef";
  std::string hex = "#";
  for (const std::uint8_t part : {colour.r, colour.g, colour.b}) {
    hex += Digits[part >> 4];
    hex += Digits[part & 0xF];
  }
  return hex;
}

}  // namespace vq::trace
