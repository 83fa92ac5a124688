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

void PathWatchSchedule::NoteDrops(std::int64_t nowNs, const LocationArray<Counter>& dropCounts) {
  for (LocationIndex k = 1; k <= LocationCount; ++k) {
    Location& location = locations_[k];
    const Counter drops = dropCounts[k];
    // The first tick only learns the counts; a count that went down started again from zero.
    const bool rose = !firstTick_ && drops > location.lastDrops;
    location.lastDrops = drops;
    if (location.inOutage && location.lastRiseNs &&
        nowNs - *location.lastRiseNs >= QuietBeforeOutageS * NsPerS) {
      location.inOutage = false;
      location.lossDue = false;
    }
    if (!rose) continue;
    if (!location.inOutage) {
      location.inOutage = true;
      location.lossTraces = 0;
      location.lastLossTraceNs.reset();
      location.lossDue = true;
    } else if (location.lossTraces < LossTracesPerOutage && location.lastLossTraceNs &&
               nowNs - *location.lastLossTraceNs >= LossTraceEveryS * NsPerS) {
      location.lossDue = true;
    }
    location.lastRiseNs = nowNs;
  }
}

void PathWatchSchedule::NoteQuorum(std::int64_t nowNs, bool quorum) {
  const bool wasOn = lastQuorumNs_ && nowNs - *lastQuorumNs_ < LocalOutageEndsAfterS * NsPerS;
  if (quorum && !wasOn) {
    localDue_ = true;
  } else if (quorum || wasOn) {
    if (lastLocalTraceNs_ && nowNs - *lastLocalTraceNs_ >= LocalOutageTraceEveryS * NsPerS)
      localDue_ = true;
  } else {
    localDue_ = false;
  }
  if (quorum) lastQuorumNs_ = nowNs;
}

std::optional<TraceRequest> PathWatchSchedule::Tick(std::int64_t nowNs,
                                                    const LocationArray<Counter>& dropCounts,
                                                    bool quorum) {
  NoteDrops(nowNs, dropCounts);
  NoteQuorum(nowNs, quorum);
  firstTick_ = false;
  for (LocationIndex k = 1; k <= LocationCount; ++k) {
    Location& location = locations_[k];
    if (nowNs >= location.nextScheduledNs) {
      location.scheduleDue = true;
      while (location.nextScheduledNs <= nowNs)
        location.nextScheduledNs += ScheduledTraceEveryS * NsPerS;
    }
  }
  return Pick(nowNs);
}

std::optional<TraceRequest> PathWatchSchedule::Pick(std::int64_t nowNs) {
  if (running_) return std::nullopt;
  if (lastEndNs_ && nowNs - *lastEndNs_ < MinTraceGapS * NsPerS) return std::nullopt;
  const bool localOn = lastQuorumNs_ && nowNs - *lastQuorumNs_ < LocalOutageEndsAfterS * NsPerS;
  std::optional<TraceRequest> pick;
  if (localDue_) {
    pick = TraceRequest{localTurn_, trace::PathTrigger::LocalOutage};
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
      pick = TraceRequest{oldest, trace::PathTrigger::LocationLoss};
    } else {
      for (LocationIndex k = 1; k <= LocationCount && !pick; ++k) {
        if (!locations_[k].scheduleDue) continue;
        locations_[k].scheduleDue = false;
        pick = TraceRequest{k, trace::PathTrigger::Schedule};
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
