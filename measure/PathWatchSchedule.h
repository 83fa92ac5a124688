#pragma once

#include <cstdint>
#include <optional>

#include "measure/MeasurementBoard.h"
#include "measure/TraceRequest.h"

namespace vq {

// The pace of the path watch, in seconds.
inline constexpr std::int64_t ScheduledTraceEveryS = 600;
// The first scheduled trace, after the start; the others follow ScheduledTraceEveryS / 7 apart.
inline constexpr std::int64_t FirstScheduledTraceS = 5;
// A drop after this long without one starts a location's outage.
inline constexpr std::int64_t QuietBeforeOutageS = 30;
inline constexpr std::int64_t LossTraceEveryS = 30;
inline constexpr int LossTracesPerOutage = 20;
inline constexpr std::int64_t LocalOutageTraceEveryS = 10;
// A local outage lasts until this long passes without a tick at the quorum: the workers' slots
// are a little longer than a tick, so a tick inside an outage can see one flag too few.
inline constexpr std::int64_t LocalOutageEndsAfterS = 3;
inline constexpr std::int64_t MinTraceGapS = 2;

// Decides when which location's path is traced. Pure: the caller reports every tick and every
// trace's end, on the monotonic clock, and starts the trace it is given. It never hands out a
// trace while one runs, nor within MinTraceGapS of the end of the last one. When several are
// due, a local outage's goes first, then a location's loss, then the schedule (oldest first).
class PathWatchSchedule {
 public:
  explicit PathWatchSchedule(std::int64_t startNs);

  // A tick: every location's drop count now and whether the tick saw the quorum of
  // simultaneous drops. Returns the trace to start now, if any; the caller must start it.
  std::optional<TraceRequest> Tick(std::int64_t nowNs, const LocationArray<Counter>& dropCounts,
                                   bool quorum);
  // The trace handed out last has ended.
  void TraceEnded(std::int64_t nowNs);

  bool TraceRunning() const { return running_; }

 private:
  struct Location {
    std::int64_t nextScheduledNs = 0;
    bool scheduleDue = false;
    std::optional<std::int64_t> lastRiseNs;
    Counter lastDrops = 0;
    bool inOutage = false;
    int lossTraces = 0;
    std::optional<std::int64_t> lastLossTraceNs;
    bool lossDue = false;
  };

  void NoteDrops(std::int64_t nowNs, const LocationArray<Counter>& dropCounts);
  void NoteQuorum(std::int64_t nowNs, bool quorum);
  std::optional<TraceRequest> Pick(std::int64_t nowNs);

  LocationArray<Location> locations_{};
  bool firstTick_ = true;
  bool running_ = false;
  std::optional<std::int64_t> lastEndNs_;
  // The local outage: since when the quorum was last seen, when it was traced last, and whose
  // turn is next.
  std::optional<std::int64_t> lastQuorumNs_;
  bool localDue_ = false;
  std::optional<std::int64_t> lastLocalTraceNs_;
  LocationIndex localTurn_ = 1;
};

}  // namespace vq
