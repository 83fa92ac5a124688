#pragma once

#include <string>
#include <vector>

#include "trace/log/LocalTime.h"

namespace vq::trace {

struct TimeTick {
  LocalSeconds at;
  std::string label;
};

// Marks for a time axis over [from, to) on round clock times, never more than `maxTicks` of
// them whatever the span (a damaged year can stretch a log over millennia): clock times
// ("14:05", "14:05:30" below a minute's step), with the day ("16 Dec 14:00") once the view
// spans more than one day, days alone for steps of a day or more, then the first of months
// ("Mar 2027") and of years ("2030").
std::vector<TimeTick> TimeTicks(LocalSeconds from, LocalSeconds to, int maxTicks);

}  // namespace vq::trace
