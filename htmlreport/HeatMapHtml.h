#pragma once

#include <string>
#include <vector>

#include "trace/analysis/Summary.h"

namespace vq::htmlreport {

// The report's "By clock hour" section: the estimated call quality, the own loss and the p95
// of each location by clock hour (best first), a row of the user's own line's outage seconds
// under each, and a key of the colour scale with each map. Empty without hours.
std::string HoursHtml(const trace::TraceSummary& summary,
                      const std::vector<trace::HourSummary>& hours);

}  // namespace vq::htmlreport
