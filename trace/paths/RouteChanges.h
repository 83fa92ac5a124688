#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "trace/analysis/Summary.h"
#include "trace/log/TraceColumns.h"
#include "trace/paths/PathHistory.h"
#include "trace/time/Timeline.h"

namespace vq::trace {

// The median latency this long before a route change and after it tells what it cost.
inline constexpr LocalSeconds RouteLatencyWindowSeconds = 600;

// The routers that answered at one TTL; none where it stayed silent.
struct RouteHop {
  int ttl = 0;
  std::vector<std::string> addresses;
};

// Two traces of a location in a row that both reached the server by different routers.
struct RouteChange {
  std::string location;    // the path log's label
  LocalSeconds start = 0;  // the last trace on the old route
  LocalSeconds end = 0;    // the first trace on the new one
  std::vector<RouteHop> before;
  std::vector<RouteHop> after;
  // The location's median latency in the window before the old route's trace and after the
  // new one's, where the analytics log has samples.
  std::optional<std::uint16_t> medianBeforeMs;
  std::optional<std::uint16_t> medianAfterMs;
  std::optional<int> LatencyChangeMs() const {
    if (!medianBeforeMs || !medianAfterMs) return std::nullopt;
    return int{*medianAfterMs} - int{*medianBeforeMs};
  }
};

std::vector<RouteHop> RouteOf(const PathTrace& trace);

// True when, at every TTL where both traces had an answer, the same set of routers gave it.
bool SameRoute(const std::vector<RouteHop>& x, const std::vector<RouteHop>& y);

// Route changes as traces come in time order: each location's traces that reached the server
// compared one with the next.
class RouteChangeFinder {
 public:
  void Add(const PathTrace& trace, std::vector<RouteChange>& changes);

 private:
  struct Last {
    LocalSeconds time;
    std::vector<RouteHop> route;
  };
  std::map<std::string, Last, std::less<>> last_;
};

// Every route change in the history, in time order.
std::vector<RouteChange> FindRouteChanges(const PathHistory& history);

// Fills in the latency medians around each change from the analytics log.
void AddLatencyAround(std::vector<RouteChange>& changes, const TraceColumns& columns,
                      const std::vector<TimedBlock>& timeline, const SeriesLabels& labels);

}  // namespace vq::trace
