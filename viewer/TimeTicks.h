#pragma once

#include <string>
#include <vector>

#include "trace/LocalTime.h"

namespace vq::viewer {

struct TimeTick {
  trace::LocalSeconds at;
  std::string label;
};

// Marks for a time axis over [from, to) on round clock times, at most `maxTicks` of them:
// clock times ("14:05", "14:05:30" below a minute's step), with the day ("16 Dec 14:00")
// once the view spans more than one day, and days alone for steps of a day or more.
std::vector<TimeTick> TimeTicks(trace::LocalSeconds from, trace::LocalSeconds to, int maxTicks);

}  // namespace vq::viewer
