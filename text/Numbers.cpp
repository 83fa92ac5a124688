#include "text/Numbers.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace vq::text {
namespace {

// A double lies exactly half-way at `decimals` when it is an odd number of halves of the
// last place: scaled by 2^(decimals + 1), which is exact, it is an odd integer.
bool IsHalfWay(double value, int decimals) {
  const double scaled = std::ldexp(std::fabs(value), decimals + 1);
  return std::isfinite(scaled) && scaled == std::floor(scaled) && std::fmod(scaled, 2.0) == 1.0;
}

}  // namespace

void AppendFixed(std::string& out, double value, int decimals, HalfWay halfWay) {
  decimals = std::clamp(decimals, 0, 17);
  if (halfWay == HalfWay::AwayFromZero) {
    if (value == 0) {
      value = 0;
    } else if (IsHalfWay(value, decimals)) {
      // The next double out from a half-way value rounds away from zero.
      value = std::nextafter(value, std::copysign(std::numeric_limits<double>::infinity(), value));
    }
  }
  // The largest double has 309 digits before the point.
  char text[352];
  const auto end =
      std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals).ptr;
  out.append(text, end);
}

std::string FixedText(double value, int decimals, HalfWay halfWay) {
  std::string text;
  AppendFixed(text, value, decimals, halfWay);
  return text;
}

}  // namespace vq::text
