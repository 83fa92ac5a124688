/*
 * Finds where a location's route changed, from its traces that reached the server, and stores
 * routes compactly. RouteOf turns a trace's HopsOf figures into hops with router addresses, and
 * Route packs those into 32-bit words that its iterator unpacks hop by hop. RouteChangeFinder
 * keeps per location a time window of addresses seen at each TTL, with counts kept in step with
 * it; a trace that departs from the window waits as pending until the next reached trace either
 * confirms the change or matches, and the pending one joins the window. FindRouteChanges runs the
 * finder over a history, and AddLatencyAround adds the median latency around each change.
 */
#include "trace/paths/RouteChanges.h"

#include <algorithm>
#include <stdexcept>

namespace vq::trace {

std::vector<RouteHop> RouteOf(const PathTrace& trace) {
  std::vector<RouteHop> route;
  for (const HopFigures& hop : HopsOf(trace)) route.push_back({hop.ttl, hop.addresses});
  return route;
}

// Per hop: the TTL, the router count, then each address as a number, so {3, [a, b]}, {4, []}
// becomes 3, 2, a, b, 4, 0. A non-dotted address throws invalid_argument; shrink_to_fit drops
// spare capacity, as many routes are kept.
Route::Route(const std::vector<RouteHop>& hops) : hops_(static_cast<std::uint32_t>(hops.size())) {
  for (const RouteHop& hop : hops) {
    words_.push_back(static_cast<std::uint32_t>(hop.ttl));
    words_.push_back(static_cast<std::uint32_t>(hop.addresses.size()));
    for (const std::string& address : hop.addresses) {
      // Only the path log's addresses reach a route: dotted IPv4 each.
      const std::optional<std::uint32_t> number = DottedIPv4(address);
      if (!number) throw std::invalid_argument("route address not dotted IPv4: " + address);
      words_.push_back(*number);
    }
  }
  words_.shrink_to_fit();
}

std::vector<RouteHop> Route::Hops() const {
  return std::vector<RouteHop>(begin(), end());
}

// `at_` must be a hop's start; its addresses follow the TTL and count words.
RouteHop Route::const_iterator::operator*() const {
  const std::vector<std::uint32_t>& words = route_->words_;
  RouteHop hop{static_cast<int>(words[at_]), {}};
  for (std::size_t i = 0; i < words[at_ + 1]; ++i) {
    hop.addresses.push_back(DottedIPv4Text(words[at_ + 2 + i]));
  }
  return hop;
}

// Skips the TTL, the count and that many addresses: in the example above from 0 to 4, then to 6,
// which is end().
Route::const_iterator& Route::const_iterator::operator++() {
  at_ += 2 + route_->words_[at_ + 1];
  return *this;
}

// Only x's TTLs are walked, so a TTL in y alone, or silent in either, never counts; the routers
// are compared as sorted lists.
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

// Drops entries at or before `before`, oldest first; the finds rely on Remember having counted
// every entry in the window.
void RouteChangeFinder::Forget(Location& location, LocalSeconds before) {
  while (!location.window.empty() && location.window.front().time <= before) {
    const Seen& seen = location.window.front();
    const auto address = location.addressCounts.find({seen.ttl, seen.address});
    if (--address->second == 0) location.addressCounts.erase(address);
    const auto ttl = location.ttlCounts.find(seen.ttl);
    if (--ttl->second == 0) location.ttlCounts.erase(ttl);
    location.window.pop_front();
  }
}

// One window entry per router per hop, stamped with the trace's time; silent TTLs add nothing, so
// they never enter ttlCounts.
void RouteChangeFinder::Remember(Location& location, const Taken& taken) {
  for (const RouteHop& hop : taken.route) {
    for (const std::string& address : hop.addresses) {
      location.window.push_back({taken.time, hop.ttl, address});
      ++location.addressCounts[{hop.ttl, address}];
      ++location.ttlCounts[hop.ttl];
    }
  }
}

// One known router at a TTL is enough for it to match; a TTL differs only when the window had
// answers there but none from the routers answering now.
bool RouteChangeFinder::Differs(const Location& location, const std::vector<RouteHop>& route) {
  for (const RouteHop& hop : route) {
    // A TTL that stayed silent, now or in the whole window, tells nothing.
    if (hop.addresses.empty() || !location.ttlCounts.contains(hop.ttl)) continue;
    const bool known = std::any_of(hop.addresses.begin(), hop.addresses.end(), [&](const auto& a) {
      return location.addressCounts.contains({hop.ttl, a});
    });
    if (!known) return true;
  }
  return false;
}

// Times 0 on route A, 600 on B, 1200 on B: at 600 B differs and waits; at 1200 it differs again,
// the pending trace not being in the window, so a change from 0 to 600 is recorded. Had 1200 shown
// A, B would have joined the window with no change.
void RouteChangeFinder::Add(const PathTrace& trace, std::vector<RouteChange>& changes) {
  if (!trace.reached) return;
  Location& location = locations_[trace.location];
  Forget(location, trace.time - RouteMemorySeconds);
  Taken taken{trace.time, RouteOf(trace)};
  if (!Differs(location, taken.route)) {
    // A change seen once is a router of the set met for the first time: it joins the route.
    if (location.pending) Remember(location, *location.pending);
    location.pending.reset();
  } else if (!location.pending) {
    location.pending = std::move(taken);
    return;
  } else {
    // Without a last trace the old route is empty and starts at the pending trace's time.
    const Taken before = location.last.value_or(Taken{location.pending->time, {}});
    changes.push_back({trace.location, before.time, location.pending->time, before.route,
                       location.pending->route, std::nullopt, std::nullopt});
    Remember(location, *location.pending);
    location.pending.reset();
  }
  Remember(location, taken);
  location.last = std::move(taken);
}

std::vector<RouteChange> FindRouteChanges(const PathHistory& history) {
  std::vector<RouteChange> changes;
  RouteChangeFinder finder;
  const PackedTraces& traces = history.Traces();
  for (std::size_t i = 0; i < traces.size(); ++i) {
    // Add ignores unreached traces anyway, and expects them in time order for its window.
    if (traces.Reached(i)) finder.Add(traces[i], changes);
  }
  return changes;
}

void AddLatencyAround(std::vector<RouteChange>& changes, const TraceColumns& columns,
                      const std::vector<TimedBlock>& timeline, const SeriesLabels& labels) {
  // A change whose location matches no series keeps empty medians; the windows end at the old
  // route's trace and begin at the new one's.
  for (RouteChange& change : changes) {
    const std::optional<int> series = SeriesOfLabel(labels, change.location);
    if (!series) continue;
    // The one location's median alone: a whole summary per change made a log of many changes
    // cost seconds per thousand of them.
    change.medianBeforeMs = MedianLatencyMs(
        columns, timeline, *series, {change.start - RouteLatencyWindowSeconds, change.start});
    change.medianAfterMs = MedianLatencyMs(columns, timeline, *series,
                                           {change.end, change.end + RouteLatencyWindowSeconds});
  }
}

}  // namespace vq::trace
