#pragma once

#include <cstdint>
#include <deque>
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

// An address seen at a TTL in a location's traces this long before a trace still counts as
// its route: routers that share the load per flow answer in turn.
inline constexpr LocalSeconds RouteMemorySeconds = 3600;

// A location's route that changed: two traces in a row that reached the server showed at some
// TTL only routers not seen there within RouteMemorySeconds before.
struct RouteChange {
  std::string location;    // the path log's label
  LocalSeconds start = 0;  // the last trace on the old route
  LocalSeconds end = 0;    // the first trace on the new one (the first of the two)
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

// Route changes as traces come in time order, in one pass: per location, the addresses seen
// at each TTL over the last RouteMemorySeconds of its traces that reached the server, and the
// one trace that showed a change while it waits for the next to confirm it.
class RouteChangeFinder {
 public:
  void Add(const PathTrace& trace, std::vector<RouteChange>& changes);

 private:
  struct Taken {
    LocalSeconds time;
    std::vector<RouteHop> route;
  };
  struct Seen {
    LocalSeconds time;
    int ttl;
    std::string address;
  };
  struct Location {
    std::deque<Seen> window;                                   // oldest first
    std::map<std::pair<int, std::string>, int> addressCounts;  // the window's, by TTL and address
    std::map<int, int> ttlCounts;                              // the window's, by TTL
    std::optional<Taken> last;                                 // the last trace on the known route
    std::optional<Taken> pending;  // a trace that showed a change, not yet in the window
  };
  static void Forget(Location& location, LocalSeconds before);
  static void Remember(Location& location, const Taken& taken);
  static bool Differs(const Location& location, const std::vector<RouteHop>& route);

  std::map<std::string, Location, std::less<>> locations_;
};

// Every route change in the history, in time order.
std::vector<RouteChange> FindRouteChanges(const PathHistory& history);

// Fills in the latency medians around each change from the analytics log.
void AddLatencyAround(std::vector<RouteChange>& changes, const TraceColumns& columns,
                      const std::vector<TimedBlock>& timeline, const SeriesLabels& labels);

}  // namespace vq::trace
