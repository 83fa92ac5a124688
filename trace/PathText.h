#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "trace/PathHistory.h"
#include "trace/RouteChanges.h"
#include "trace/Summary.h"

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

// The "Where" cell of an incident: the verdict in words, or "unknown".
std::string WhereText(const IncidentPath& path);

// "Path log: FILE, N traces, M lines skipped".
std::string PathLogLine(const SummaryPaths& paths);

// `{verdict, hop, address, hops_total, loss_pct, traces, ...}`; "null" without a path log.
std::string IncidentPathJson(const IncidentPath* path);

// A route change as an incident of the JSON list, its label the series' where it names one.
std::string RouteChangeJson(const RouteChange& change, const SeriesLabels& labels);

// A route change's cells in the text list: start, end, duration, kind, location, peak, where.
std::vector<std::string> RouteChangeRow(const RouteChange& change, const SeriesLabels& labels);

// "1 192.168.1.1, 2 100.64.0.1, 3 203.0.113.9|203.0.113.10": a route on one line.
std::string RouteText(const std::vector<RouteHop>& route);

}  // namespace vq::trace
