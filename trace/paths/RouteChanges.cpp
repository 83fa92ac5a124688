#include "trace/paths/RouteChanges.h"

#include <algorithm>

namespace vq::trace {

std::vector<RouteHop> RouteOf(const PathTrace& trace) {
  std::vector<RouteHop> route;
  for (const HopFigures& hop : HopsOf(trace)) route.push_back({hop.ttl, hop.addresses});
  return route;
}

bool SameRoute(const std::vector<RouteHop>& x, const std::vector<RouteHop>& y) {
  for (const RouteHop& hop : x) {
    if (hop.addresses.empty()) continue;
    const auto other =
        std::find_if(y.begin(), y.end(), [&](const RouteHop& h) { return h.ttl == hop.ttl; });
    if (other == y.end() || other->addresses.empty()) continue;
    // Routers that share a TTL answer in any order.
    std::vector<std::string> mine = hop.addresses;
    std::vector<std::string> theirs = other->addresses;
    std::sort(mine.begin(), mine.end());
    std::sort(theirs.begin(), theirs.end());
    if (mine != theirs) return false;
  }
  return true;
}

void RouteChangeFinder::Add(const PathTrace& trace, std::vector<RouteChange>& changes) {
  if (!trace.reached) return;
  std::vector<RouteHop> route = RouteOf(trace);
  const auto found = last_.find(trace.location);
  if (found != last_.end() && !SameRoute(found->second.route, route)) {
    changes.push_back({trace.location, found->second.time, trace.time, found->second.route, route,
                       std::nullopt, std::nullopt});
  }
  last_.insert_or_assign(trace.location, Last{trace.time, std::move(route)});
}

std::vector<RouteChange> FindRouteChanges(const PathHistory& history) {
  std::vector<RouteChange> changes;
  RouteChangeFinder finder;
  for (const PathTrace& trace : history.Traces()) finder.Add(trace, changes);
  return changes;
}

void AddLatencyAround(std::vector<RouteChange>& changes, const TraceColumns& columns,
                      const std::vector<TimedBlock>& timeline, const SeriesLabels& labels) {
  const std::vector<Incident> none;
  for (RouteChange& change : changes) {
    const std::optional<int> series = SeriesOfLabel(labels, change.location);
    if (!series) continue;
    // The same median the summary gives for a range.
    const auto medianOver = [&](TimeRange range) -> std::optional<std::uint16_t> {
      const LocationSummary figures = Summarize(columns, timeline, none, range).locations[*series];
      if (figures.samples == 0) return std::nullopt;
      return figures.medianMs;
    };
    change.medianBeforeMs = medianOver({change.start - RouteLatencyWindowSeconds, change.start});
    change.medianAfterMs = medianOver({change.end, change.end + RouteLatencyWindowSeconds});
  }
}

}  // namespace vq::trace
