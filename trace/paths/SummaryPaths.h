#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "trace/analysis/Summary.h"
#include "trace/paths/PathHistory.h"
#include "trace/paths/RouteChanges.h"

namespace vq::trace {

// What the path log adds to a summary: where each of its incidents happened, and the route
// changes in its range.
struct SummaryPaths {
  std::string file;  // the path log read
  std::uint64_t traces = 0;
  std::uint64_t skippedLines = 0;
  std::vector<RouteChange> routeChanges;
  const PathHistory* history = nullptr;  // outlives this
  SeriesLabels labels;
  // Where the incident happened, worked out when it is written: a summary may list millions.
  IncidentPath Where(const Incident& incident) const {
    return JudgeIncident(incident, *history, labels);
  }
};

SummaryPaths PathsOfSummary(const TraceSummary& summary, const PathHistory& history,
                            const TraceColumns& columns, const std::vector<TimedBlock>& timeline,
                            TimeRange range);

// The series' labels as the summary has them.
SeriesLabels LabelsOf(const TraceSummary& summary);

// The label of the series the route change's location names, or the path log's own.
std::string LabelOfChange(const RouteChange& change, const SeriesLabels& labels);

}  // namespace vq::trace
