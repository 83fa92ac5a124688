#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "trace/analysis/IncidentFigures.h"
#include "trace/analysis/Summary.h"
#include "trace/paths/SummaryPaths.h"

namespace vq::output {

// The summary, its incidents (with where each happened and the route changes, given the path
// log's findings) and the hours of the day as one JSON object on one line; times are ISO 8601
// local times. Written out a part at a time. With `meter`, each incident's loss, latency and
// MOS; with `localOutages`, the worst of those.
void WriteSummaryJson(std::ostream& out, const trace::TraceSummary& summary,
                      const std::vector<trace::HourSummary>& hours, const std::string& fileName,
                      const trace::SummaryPaths* paths = nullptr,
                      trace::IncidentMeter* meter = nullptr,
                      const trace::LocalOutageFigures* localOutages = nullptr);

std::string SummaryAsJson(const trace::TraceSummary& summary,
                          const std::vector<trace::HourSummary>& hours, const std::string& fileName,
                          const trace::SummaryPaths* paths = nullptr,
                          trace::IncidentMeter* meter = nullptr,
                          const trace::LocalOutageFigures* localOutages = nullptr);

}  // namespace vq::output
