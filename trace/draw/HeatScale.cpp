/*
 * Turns a location's MOS, own loss or p95, or an hour's share of local outage, into a badness
 * between 0 and 1, and a badness into a colour. HeatBadness and OutageBadness make the badness,
 * HeatColour blends the two nearest of nine fixed stops, and HeatFigureAt reverses each figure's
 * mapping so that a key can write figures at its stops. The same clamp saturates figures beyond
 * either end of the scale.
 */
#include "trace/draw/HeatScale.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace vq::trace {
namespace {

// Stops of a viridis-like scale, from its light end to its dark one.
constexpr std::array<Rgb, 9> Stops = {{{253, 231, 37},
                                       {181, 222, 43},
                                       {110, 206, 88},
                                       {53, 183, 121},
                                       {31, 158, 137},
                                       {38, 130, 142},
                                       {49, 104, 142},
                                       {62, 73, 137},
                                       {68, 1, 84}}};

double Clamp01(double x) {
  return std::clamp(x, 0.0, 1.0);
}

}  // namespace

Rgb HeatColour(double badness) {
  // Badness 0.3 gives at = 0.3 * 8 = 2.4, so low is 2, high is 3 and f is 0.4; red is then 110 +
  // (53 - 110) * 0.4 = 87.2, rounded to 87.
  const double at = Clamp01(badness) * (Stops.size() - 1);
  const auto low = static_cast<std::size_t>(std::floor(at));
  // At badness 1, at is 8, so high is held to the last stop instead of running past the array, and
  // f is 0.
  const std::size_t high = std::min(low + 1, Stops.size() - 1);
  const double f = at - static_cast<double>(low);
  const auto mix = [f](std::uint8_t a, std::uint8_t b) {
    // The bytes are promoted to int before the subtraction, so a stop darker than the one before
    // gives a negative step and no wrap-around.
    return static_cast<std::uint8_t>(std::lround(a + (b - a) * f));
  };
  return {mix(Stops[low].r, Stops[high].r), mix(Stops[low].g, Stops[high].g),
          mix(Stops[low].b, Stops[high].b)};
}

bool HeatBadness(const LocationSummary& cell, HeatFigure figure, double& badness) {
  switch (figure) {
    case HeatFigure::Mos:
      if (!cell.Answered()) return false;
      // A MOS of 4.0 gives (4.4 - 4.0) / 0.8 = 0.5; anything at or above 4.4 clamps to 0, and
      // anything at or below 3.6 clamps to 1.
      badness = Clamp01((4.4 - cell.mos) / 0.8);
      return true;
    case HeatFigure::LossPct:
      if (cell.probesEst <= 0) return false;
      // Loss of 0.5 % gives sqrt(0.25) = 0.5, which is half the scale for a quarter of its range.
      badness = Clamp01(std::sqrt(cell.lossPct / 2.0));
      return true;
    case HeatFigure::P95:
      if (!cell.Answered()) return false;
      badness = Clamp01((cell.p95Ms - 50.0) / 350.0);
      return true;
  }
  return false;
}

double HeatFigureAt(HeatFigure figure, double badness) {
  const double b = Clamp01(badness);
  switch (figure) {
    case HeatFigure::Mos:
      return 4.4 - 0.8 * b;
    case HeatFigure::LossPct:
      // This squares the badness to undo the square root in HeatBadness: a badness of 0.5 gives 2
      // * 0.25 = 0.5 %.
      return 2.0 * b * b;
    case HeatFigure::P95:
      return 50.0 + 350.0 * b;
  }
  return 0;
}

bool OutageBadness(const HourSummary& hour, double& badness) {
  if (hour.seconds == 0) return false;
  // Example: 36 outage seconds in an hour of 3600 give 1 %, and sqrt(0.5) is about 0.71.
  const double pct = 100.0 * static_cast<double>(hour.localOutageS) / hour.seconds;
  badness = Clamp01(std::sqrt(pct / 2.0));
  return true;
}

}  // namespace vq::trace
