#include "bench/soak/GrowthFit.h"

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
  return sxx > 0 ? sxy / sxx : 0;
}

}  // namespace vq::soak
