#pragma once

#include <vector>

namespace vq::soak {

struct Point {
  double x = 0;
  double y = 0;
};

// The slope of the least-squares line through the points; 0 for fewer than two distinct x.
double LeastSquaresSlope(const std::vector<Point>& points);

// Whether a count (threads, descriptors) stays flat: the later half of the samples never
// exceeds the earlier half's peak. A worker that comes and goes stays within that peak; a leak
// keeps climbing past it.
bool StaysFlat(const std::vector<int>& counts);

}  // namespace vq::soak
