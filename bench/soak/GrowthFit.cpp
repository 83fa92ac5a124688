/*
 * Two tests of growth over samples: the slope of the least-squares line, and whether a count's
 * later half stays within the earlier half's peak.
 */
#include "bench/soak/GrowthFit.h"

#include <algorithm>

namespace vq::soak {

double LeastSquaresSlope(const std::vector<Point>& points) {
  if (points.size() < 2) return 0;
  double meanX = 0;
  double meanY = 0;
  for (const Point& p : points) {
    meanX += p.x;
    meanY += p.y;
  }
  meanX /= static_cast<double>(points.size());
  meanY /= static_cast<double>(points.size());
  double sxy = 0;
  double sxx = 0;
  for (const Point& p : points) {
    sxy += (p.x - meanX) * (p.y - meanY);
    sxx += (p.x - meanX) * (p.x - meanX);
  }
  // sxx is 0 when every x is equal, and the slope is then taken as 0.
  return sxx > 0 ? sxy / sxx : 0;
}

bool StaysFlat(const std::vector<int>& counts) {
  if (counts.size() < 2) return true;
  // An odd count puts the middle sample in the later half: 5 counts split as 2 and 3.
  const auto middle = counts.begin() + static_cast<std::ptrdiff_t>(counts.size() / 2);
  return *std::max_element(middle, counts.end()) <= *std::max_element(counts.begin(), middle);
}

}  // namespace vq::soak
