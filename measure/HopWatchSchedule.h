#pragma once

#include <cstdint>
#include <optional>

#include "measure/MeasurementBoard.h"

namespace vq {

// The hop watch samples every location's route once every HopWatchEveryS, the seven a
// seventh of that apart, so that no two rounds fall together; a round held up (by a trace
// under way) keeps the next on its own beat.
inline constexpr std::int64_t HopWatchEveryS = 20;
inline constexpr std::int64_t FirstHopRoundS = 2;

// Which location's round is due when. Pure, on the monotonic clock.
class HopWatchSchedule {
 public:
  explicit HopWatchSchedule(std::int64_t startNs);

  // The location whose round is due at `nowNs`, the longest overdue first; none when none is.
  std::optional<LocationIndex> Due(std::int64_t nowNs) const;
  // When the next round falls due (at or before now when one is).
  std::int64_t NextDueNs() const;
  // The round of `location` started at `nowNs`: its next one comes on its beat after now.
  void Taken(LocationIndex location, std::int64_t nowNs);

 private:
  LocationArray<std::int64_t> dueNs_{};
};

// How deep a round probes: up to the server's hop where the last round reached it, else as
// far as the trace's rules allow (RoutePlan's limit, MaxRouteTtl at most).
int HopRoundMaxTtl(std::optional<int> lastServerHop);

}  // namespace vq
