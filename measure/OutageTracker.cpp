/*
 * Turns each tick's drop counts and quorum flag into start and end events for per-location loss
 * and for a local outage. It keeps, per location, the last count seen, the time of its last rise
 * and whether a loss is on.
 */
#include "measure/OutageTracker.h"

namespace vq {
namespace {

constexpr std::int64_t NsPerS = 1'000'000'000;

}  // namespace

OutageTick OutageTracker::Tick(std::int64_t nowNs, const LocationArray<Counter>& dropCounts,
                               bool quorum) {
  OutageTick tick;
  for (LocationIndex k = 1; k <= LocationCount; ++k) {
    Location& location = locations_[k];
    const Counter drops = dropCounts[k];
    // Only a strictly higher count is a rise, so a count reset to zero is not one, and on the
    // first tick nothing is.
    const bool rose = !firstTick_ && drops > location.lastDrops;
    location.lastDrops = drops;
    tick.dropped[k] = rose;
    // The end is checked before this tick's rise. A rise 30 s or more after the last therefore
    // gives an end and then a start at the same tick.
    if (location.losing && nowNs - *location.lastRiseNs >= QuietBeforeOutageS * NsPerS) {
      location.losing = false;
      tick.events.push_back({OutageChange::LocationLossEnded, k});
    }
    if (!rose) continue;
    if (!location.losing) {
      location.losing = true;
      tick.events.push_back({OutageChange::LocationLossStarted, k});
    }
    location.lastRiseNs = nowNs;
  }
  firstTick_ = false;

  // Example: quorum ticks at 10 s and 12 s keep the outage on through 14.9 s, and the first tick
  // at or after 15 s without quorum ends it.
  const bool stillOn = lastQuorumNs_ && nowNs - *lastQuorumNs_ < LocalOutageEndsAfterS * NsPerS;
  if (localOutage_ && !stillOn) {
    localOutage_ = false;
    tick.events.push_back({OutageChange::LocalOutageEnded, 0});
  }
  if (quorum) {
    if (!localOutage_) {
      localOutage_ = true;
      tick.events.push_back({OutageChange::LocalOutageStarted, 0});
    }
    lastQuorumNs_ = nowNs;
  }
  tick.localOutage = localOutage_;
  return tick;
}

}  // namespace vq
