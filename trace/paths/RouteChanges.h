#pragma once

#include <cstdint>
#include <deque>
#include <initializer_list>
#include <iterator>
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

// A route as a route change holds it: a log with a change in every other trace holds as many
// routes as traces, so each is one block of numbers, the TTL and routers of each hop in turn,
// and comes back as the hops it was made of.
class Route {
 public:
  Route() = default;
  Route(const std::vector<RouteHop>& hops);  // NOLINT: stands for the hops
  Route(std::initializer_list<RouteHop> hops) : Route(std::vector<RouteHop>(hops)) {}
  operator std::vector<RouteHop>() const { return Hops(); }  // NOLINT: as above

  std::vector<RouteHop> Hops() const;
  std::size_t size() const { return hops_; }
  bool empty() const { return hops_ == 0; }
  RouteHop operator[](std::size_t i) const { return Hops()[i]; }

  class const_iterator {
   public:
    using iterator_category = std::input_iterator_tag;
    using value_type = RouteHop;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = RouteHop;
    const_iterator(const Route* route, std::size_t at) : route_(route), at_(at) {}
    RouteHop operator*() const;
    const_iterator& operator++();
    bool operator==(const const_iterator& other) const { return at_ == other.at_; }

   private:
    const Route* route_;
    std::size_t at_;  // where the hop starts in the numbers
  };
  const_iterator begin() const { return {this, 0}; }
  const_iterator end() const { return {this, words_.size()}; }

 private:
  // Per hop: its TTL, how many routers, and their IPv4 addresses.
  std::vector<std::uint32_t> words_;
  std::uint32_t hops_ = 0;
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
  Route before;
  Route after;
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
