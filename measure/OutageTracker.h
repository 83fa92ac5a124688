#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "measure/MeasurementBoard.h"

namespace vq {

// A drop after this long without one starts a location's loss; this long without one ends it.
inline constexpr std::int64_t QuietBeforeOutageS = 30;
// A local outage lasts until this long passes without a tick at the quorum: the workers' slots
// are a little longer than a tick, so a tick inside an outage can see one flag too few.
inline constexpr std::int64_t LocalOutageEndsAfterS = 3;

enum class OutageChange {
  LocationLossStarted,
  LocationLossEnded,
  LocalOutageStarted,
  LocalOutageEnded,
};

struct OutageEvent {
  OutageChange change = OutageChange::LocationLossStarted;
  LocationIndex location = 0;  // whose loss it is; 0 for a local outage

  bool operator==(const OutageEvent&) const = default;
};

// What one tick's drop counts and quorum say.
struct OutageTick {
  // Every location's changes by location, then the local outage's; where one ends and the next
  // starts at the same tick, the end comes first.
  std::vector<OutageEvent> events;
  // The location's drop count rose since the tick before.
  LocationArray<bool> dropped{};
  // A local outage is on at this tick.
  bool localOutage = false;
};

// The one place that decides when a loss or an outage starts and ends, from what every tick
// reads: each location's drop count and whether the tick counted the quorum of simultaneous
// drops. A location's loss starts when its count rises after QuietBeforeOutageS without a rise
// (or with none before) and ends at the first tick QuietBeforeOutageS after its last rise. A
// local outage starts at a tick at the quorum and ends at the first tick LocalOutageEndsAfterS
// after the last one. The first tick only learns the counts; a count that went down started
// again from zero and is no rise. Pure: the caller gives the time, on the monotonic clock.
class OutageTracker {
 public:
  OutageTick Tick(std::int64_t nowNs, const LocationArray<Counter>& dropCounts, bool quorum);

 private:
  struct Location {
    Counter lastDrops = 0;
    std::optional<std::int64_t> lastRiseNs;
    bool losing = false;
  };

  LocationArray<Location> locations_{};
  bool firstTick_ = true;
  std::optional<std::int64_t> lastQuorumNs_;
  bool localOutage_ = false;
};

}  // namespace vq
