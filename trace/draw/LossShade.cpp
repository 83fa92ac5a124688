/*
 * Grades loss marks. LossShare turns a column's loss seconds into a share of its rows, LossShade
 * maps that share to one of LossShades strengths on a square root, and LossOpacity and Over turn a
 * strength into one opaque colour over the lane background.
 */
#include "trace/draw/LossShade.h"

#include <algorithm>
#include <cmath>

namespace vq::trace {

double LossShare(const ColumnValue& value, std::uint32_t rows) {
  if (rows == 0 || value.lossSeconds == 0) return 0;
  return std::min(1.0, static_cast<double>(value.lossSeconds) / rows);
}

int LossShade(double share) {
  if (share <= 0) return 0;
  // A share of 0.01 gives sqrt(0.01) * 16 = 1.6, which is rounded up to shade 2.
  const auto shade = static_cast<int>(std::ceil(std::sqrt(std::min(1.0, share)) * LossShades));
  return std::clamp(shade, 1, LossShades);
}

double LossOpacity(int shade) {
  return static_cast<double>(std::clamp(shade, 0, LossShades)) / LossShades;
}

Rgb Over(Rgb top, double opacity, Rgb below) {
  const double a = std::clamp(opacity, 0.0, 1.0);
  const auto mix = [a](std::uint8_t t, std::uint8_t b) {
    return static_cast<std::uint8_t>(std::lround(t * a + b * (1 - a)));
  };
  return {mix(top.r, below.r), mix(top.g, below.g), mix(top.b, below.b)};
}

Rgb LossMarkColour(int shade, Rgb mark, Rgb below) {
  return Over(mark, LossOpacity(shade), below);
}

}  // namespace vq::trace
