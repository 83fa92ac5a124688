#pragma once

#include <vector>

namespace vq::soak {

struct Point {
  double x = 0;
  double y = 0;
};

// The slope of the least-squares line through the points; 0 for fewer than two distinct x.
double LeastSquaresSlope(const std::vector<Point>& points);

}  // namespace vq::soak
