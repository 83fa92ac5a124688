/*
 * Gathers the route changes a summary shows: those whose first trace on the new route falls in the
 * range, ordered by the last trace on the old one, with latency medians looked up through the
 * summary's location labels.
 */
#include "trace/paths/SummaryPaths.h"

#include <algorithm>

namespace vq::trace {

SeriesLabels LabelsOf(const TraceSummary& summary) {
  SeriesLabels labels;
  for (int k = 0; k < SeriesCount; ++k) labels[k] = summary.locations[k].label;
  return labels;
}

std::string LabelOfChange(const RouteChange& change, const SeriesLabels& labels) {
  const std::optional<int> series = SeriesOfLabel(labels, change.location);
  // The series' label where one matches the change's location, else the path log's label.
  return series ? labels[*series] : change.location;
}

SummaryPaths PathsOfSummary(const TraceSummary& summary, const PathHistory& history,
                            const TraceColumns& columns, const std::vector<TimedBlock>& timeline,
                            TimeRange range) {
  SummaryPaths paths;
  // Only the history's address is kept, so it must outlive the result.
  paths.history = &history;
  paths.labels = LabelsOf(summary);
  const SeriesLabels& labels = paths.labels;
  for (RouteChange& change : FindRouteChanges(history)) {
    if (range.Contains(change.end)) paths.routeChanges.push_back(std::move(change));
  }
  // The list they join is ordered by start.
  std::stable_sort(paths.routeChanges.begin(), paths.routeChanges.end(),
                   [](const RouteChange& x, const RouteChange& y) { return x.start < y.start; });
  AddLatencyAround(paths.routeChanges, columns, timeline, labels);
  return paths;
}

}  // namespace vq::trace
