/*
 * Turns the raw readings of one probe into the figures a worker records: the elapsed time from the
 * two clocks and the kernel stamps, whether it was a drop, when the next probe may start, and the
 * running average. RecordProbe writes them all to the board.
 */
#include "measure/ProbeRules.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace vq {

bool IsSuccess(const std::optional<ProbeMeasurement>& probe) {
  return probe.has_value() && probe->answered && probe->elapsed < DropThresholdMs;
}

ElapsedTime MeasureElapsed(const ProbeClocks& clocks, std::optional<std::int64_t> departureRealNs,
                           std::optional<std::int64_t> arrivalRealNs) {
  // Clamped at 0, so the bound itself never goes negative.
  const std::int64_t monotonic = std::max<std::int64_t>(0, clocks.monoEndNs - clocks.monoStartNs);
  const std::int64_t offsetBefore = clocks.realStartNs - clocks.monoStartNs;
  const std::int64_t offsetAfter = clocks.realEndNs - clocks.monoEndNs;
  const bool wallClockSteady = std::abs(offsetAfter - offsetBefore) <= ClockStepToleranceNs;
  std::int64_t interval = monotonic;
  bool kernelTimed = false;
  if (arrivalRealNs && wallClockSteady) {
    const bool departureFits = departureRealNs && *departureRealNs >= clocks.realStartNs &&
                               *departureRealNs <= *arrivalRealNs;
    const std::int64_t stamped =
        *arrivalRealNs - (departureFits ? *departureRealNs : clocks.realStartNs);
    // Example: a send read at real 1000 ms, an arrival stamped at 1038 ms and a monotonic interval
    // of 40 ms give 38 ms, kernel-timed. A stamped span of 45 ms would fall back to the 40 ms.
    if (stamped >= 0 && stamped <= monotonic) {
      interval = stamped;
      kernelTimed = true;
    }
  }
  // Truncated to whole milliseconds and capped at what Milliseconds can hold.
  const std::int64_t ms =
      std::min<std::int64_t>(interval / 1'000'000, std::numeric_limits<Milliseconds>::max());
  return {static_cast<Milliseconds>(ms), kernelTimed, interval};
}

std::int64_t NextProbeStartNs(std::int64_t probeStartNs, std::int64_t nowNs,
                              const std::optional<ProbeMeasurement>& probe) {
  constexpr std::int64_t pauseNs = ProbePauseMs * 1'000'000LL;
  if (probe) return probe->endMonoNs + pauseNs;
  const std::int64_t slotEndNs = probeStartNs + ReceiveTimeoutMs * 1'000'000LL;
  // Example: a probe that fails 200 ms into its slot starts at 0. Its slot ends at 1020 ms, so the
  // next probe starts at 1090 ms.
  return std::max(slotEndNs, nowNs) + pauseNs;
}

void RunningAverage::Add(Milliseconds sample) {
  // count_ is capped at SampleCap, so from the 201st sample on each new one weighs 1/201.
  mean_ = (mean_ * count_ + sample) / (count_ + 1);
  count_ = std::min(count_ + 1, SampleCap);
}

Milliseconds RunningAverage::Rounded() const {
  return static_cast<Milliseconds>(std::lround(mean_));
}

void RecordProbe(MeasurementBoard& board, LocationIndex k,
                 const std::optional<ProbeMeasurement>& probe, RunningAverage& average) {
  if (IsSuccess(probe)) {
    board.LastLatency[k].store(probe->elapsed);
    RecordLatency(board.Latency[k], probe->elapsed);
    average.Add(probe->elapsed);
  } else {
    Increment(board.DropCount[k]);
    board.DropFlag[k].store(true);
  }
  // Stored after drops too, when the average has not changed.
  board.AvgLatency[k].store(average.Rounded());
  Increment(board.PacketCount[k]);
}

}  // namespace vq
