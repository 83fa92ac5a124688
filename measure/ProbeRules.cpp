#include "measure/ProbeRules.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vq {

bool IsSuccess(const std::optional<ProbeMeasurement>& probe) {
  return probe.has_value() && probe->answered && probe->elapsed < DropThresholdMs;
}

ElapsedTime MeasureElapsed(std::int64_t monoStartNs, std::int64_t monoEndNs,
                           std::int64_t realStartNs, std::optional<std::int64_t> departureRealNs,
                           std::optional<std::int64_t> arrivalRealNs) {
  const std::int64_t monotonic = std::max<std::int64_t>(0, monoEndNs - monoStartNs);
  std::int64_t interval = monotonic;
  bool kernelTimed = false;
  if (arrivalRealNs) {
    const bool departureFits =
        departureRealNs && *departureRealNs >= realStartNs && *departureRealNs <= *arrivalRealNs;
    const std::int64_t stamped = *arrivalRealNs - (departureFits ? *departureRealNs : realStartNs);
    if (stamped >= 0 && stamped <= monotonic) {
      interval = stamped;
      kernelTimed = true;
    }
  }
  const std::int64_t ms =
      std::min<std::int64_t>(interval / 1'000'000, std::numeric_limits<Milliseconds>::max());
  return {static_cast<Milliseconds>(ms), kernelTimed, interval};
}

void RunningAverage::Add(Milliseconds sample) {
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
  board.AvgLatency[k].store(average.Rounded());
  Increment(board.PacketCount[k]);
}

}  // namespace vq
