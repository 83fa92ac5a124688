#pragma once

#include <cstdint>
#include <optional>

#include "measure/MeasurementBoard.h"
#include "measure/OutageTracker.h"
#include "measure/RouteRequest.h"

namespace vq {

// The pace of the path watch, in seconds.
inline constexpr std::int64_t ScheduledTraceEveryS = 600;
// The first scheduled trace, after the start; the others follow ScheduledTraceEveryS / 7 apart.
inline constexpr std::int64_t FirstScheduledTraceS = 5;
inline constexpr std::int64_t LossTraceEveryS = 30;
inline constexpr int LossTracesPerOutage = 20;
inline constexpr std::int64_t LocalOutageTraceEveryS = 10;
inline constexpr std::int64_t MinTraceGapS = 2;

// Decides when which location's path is traced. Pure: the caller reports every tick, with what
// the outage tracker made of it, and every trace's end, on the monotonic clock, and starts the
// trace it is given. It never hands out a trace while one runs, nor within MinTraceGapS of the
// end of the last one. When several are due, a local outage's goes first, then a location's
// loss, then the schedule (oldest first).
class PathWatchSchedule {
 public:
  explicit PathWatchSchedule(std::int64_t startNs);

  // A tick: the losses and outages that started and ended at it, and who dropped. Returns the
  // trace to start now, if any; the caller must start it.
  std::optional<RouteRequest> Tick(std::int64_t nowNs, const OutageTick& outages);
  // The trace handed out last has ended.
  void TraceEnded(std::int64_t nowNs);

  bool TraceRunning() const { return running_; }

 private:
  struct Location {
    std::int64_t nextScheduledNs = 0;
    bool scheduleDue = false;
    int lossTraces = 0;
    std::optional<std::int64_t> lastLossTraceNs;
    bool lossDue = false;
  };

  void NoteOutages(std::int64_t nowNs, const OutageTick& outages);
  std::optional<RouteRequest> Pick(std::int64_t nowNs, bool localOutage);

  LocationArray<Location> locations_{};
  bool running_ = false;
  std::optional<std::int64_t> lastEndNs_;
  // The local outage: when it was traced last, and whose turn is next.
  bool localDue_ = false;
  std::optional<std::int64_t> lastLocalTraceNs_;
  LocationIndex localTurn_ = 1;
};

}  // namespace vq
