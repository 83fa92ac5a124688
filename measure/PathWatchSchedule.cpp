#include "measure/PathWatchSchedule.h"

namespace vq {
namespace {

constexpr std::int64_t NsPerS = 1'000'000'000;

}  // namespace

PathWatchSchedule::PathWatchSchedule(std::int64_t startNs) {
  for (LocationIndex k = 1; k <= LocationCount; ++k) {
    // Spread over the period, so that no two locations are due together.
    locations_[k].nextScheduledNs = startNs + FirstScheduledTraceS * NsPerS +
                                    (k - 1) * ScheduledTraceEveryS * NsPerS / LocationCount;
  }
}

void PathWatchSchedule::NoteOutages(std::int64_t nowNs, const OutageTick& outages) {
  for (const OutageEvent& event : outages.events) {
    switch (event.change) {
      case OutageChange::LocationLossStarted: {
        Location& location = locations_[event.location];
        location.lossTraces = 0;
        location.lastLossTraceNs.reset();
        location.lossDue = true;
        break;
      }
      case OutageChange::LocationLossEnded:
        locations_[event.location].lossDue = false;
        break;
      case OutageChange::LocalOutageStarted:
        localDue_ = true;
        break;
      case OutageChange::LocalOutageEnded:
        localDue_ = false;
        break;
    }
  }
  // Still dropping, or still out: traced again a period after the last trace. A loss that
  // started at this tick has no trace yet, so only its first is due.
  for (LocationIndex k = 1; k <= LocationCount; ++k) {
    Location& location = locations_[k];
    if (outages.dropped[k] && location.lossTraces < LossTracesPerOutage &&
        location.lastLossTraceNs && nowNs - *location.lastLossTraceNs >= LossTraceEveryS * NsPerS)
      location.lossDue = true;
  }
  if (outages.localOutage && lastLocalTraceNs_ &&
      nowNs - *lastLocalTraceNs_ >= LocalOutageTraceEveryS * NsPerS)
    localDue_ = true;
}

std::optional<RouteRequest> PathWatchSchedule::Tick(std::int64_t nowNs, const OutageTick& outages) {
  NoteOutages(nowNs, outages);
  for (LocationIndex k = 1; k <= LocationCount; ++k) {
    Location& location = locations_[k];
    if (nowNs >= location.nextScheduledNs) {
      location.scheduleDue = true;
      while (location.nextScheduledNs <= nowNs)
        location.nextScheduledNs += ScheduledTraceEveryS * NsPerS;
    }
  }
  return Pick(nowNs, outages.localOutage);
}

std::optional<RouteRequest> PathWatchSchedule::Pick(std::int64_t nowNs, bool localOn) {
  if (running_) return std::nullopt;
  if (lastEndNs_ && nowNs - *lastEndNs_ < MinTraceGapS * NsPerS) return std::nullopt;
  std::optional<RouteRequest> pick;
  if (localDue_) {
    pick = RouteRequest{localTurn_, trace::PathTrigger::LocalOutage};
    localTurn_ = localTurn_ % LocationCount + 1;
    localDue_ = false;
    lastLocalTraceNs_ = nowNs;
  } else {
    // The oldest loss first: the location whose outage has gone longest without a trace.
    LocationIndex oldest = 0;
    for (LocationIndex k = 1; k <= LocationCount; ++k) {
      Location& location = locations_[k];
      // In a local outage every location drops: its own traces say what theirs would, and a
      // location still dropping after it is traced for its loss a period later.
      if (location.lossDue && localOn) {
        location.lossDue = false;
        location.lastLossTraceNs = nowNs;
      }
      if (!location.lossDue) continue;
      if (oldest == 0 ||
          location.lastLossTraceNs.value_or(0) < locations_[oldest].lastLossTraceNs.value_or(0))
        oldest = k;
    }
    if (oldest != 0) {
      Location& location = locations_[oldest];
      location.lossDue = false;
      location.lastLossTraceNs = nowNs;
      ++location.lossTraces;
      pick = RouteRequest{oldest, trace::PathTrigger::LocationLoss};
    } else {
      for (LocationIndex k = 1; k <= LocationCount && !pick; ++k) {
        if (!locations_[k].scheduleDue) continue;
        locations_[k].scheduleDue = false;
        pick = RouteRequest{k, trace::PathTrigger::Schedule};
      }
    }
  }
  if (pick) running_ = true;
  return pick;
}

void PathWatchSchedule::TraceEnded(std::int64_t nowNs) {
  running_ = false;
  lastEndNs_ = nowNs;
}

}  // namespace vq
