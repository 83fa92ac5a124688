#pragma once

#include <cstdint>
#include <optional>

#include "measure/MeasurementBoard.h"

namespace vq {

inline constexpr std::uint16_t IaxPort = 4569;
inline constexpr Milliseconds ReceiveTimeoutMs = 1020;
inline constexpr Milliseconds DropThresholdMs = 1000;
inline constexpr Milliseconds ProbePauseMs = 70;
inline constexpr std::int32_t SampleCap = 200;

// One probe as measured: nothing when a step of the probe failed.
struct ProbeMeasurement {
  bool answered = false;       // a datagram came back within the wait
  Milliseconds elapsed = 0;    // whole milliseconds, truncated
  bool kernelTimed = false;    // the end of the interval came from the kernel's arrival stamp
  std::int64_t endMonoNs = 0;  // when the answer arrived, or the wait ran out
};

// A success needs an answer in under DropThresholdMs; no answer, a slow answer and a failed
// probe are all drops.
bool IsSuccess(const std::optional<ProbeMeasurement>& probe);

// The clocks as read around one probe: both before the send, both after the receive.
struct ProbeClocks {
  std::int64_t monoStartNs = 0;
  std::int64_t realStartNs = 0;
  std::int64_t monoEndNs = 0;
  std::int64_t realEndNs = 0;
};

// How far the wall clock may drift from the monotonic clock over one probe and still be taken
// as not stepped: less than the figures' resolution of a millisecond.
inline constexpr std::int64_t ClockStepToleranceNs = 1'000'000;

// Elapsed time of one probe. The monotonic interval bounds it; when the kernel stamped the
// answer's arrival, the interval from the send to that stamp is used instead, as long as the
// wall clock did not step during the probe (its offset from the monotonic clock is the same
// before the send and after the receive, within ClockStepToleranceNs) and the interval is
// neither negative nor longer than the monotonic one. The kernel's stamps are on the wall
// clock, so a step between them would otherwise be measured as latency. The send is the
// kernel's departure stamp when it lies between the realtime reading before the send and the
// arrival, else that reading.
struct ElapsedTime {
  Milliseconds ms;
  bool kernelTimed;
  std::int64_t ns;  // the interval itself
};
ElapsedTime MeasureElapsed(const ProbeClocks& clocks, std::optional<std::int64_t> departureRealNs,
                           std::optional<std::int64_t> arrivalRealNs);

// When a worker may start its next probe, on the monotonic clock: ProbePauseMs after the answer
// arrived or the wait ran out. A failed probe takes its whole slot, like one that got no answer:
// ReceiveTimeoutMs from the probe's start (or from the failure, should that come later) and then
// the pause. So every kind of drop comes at the same pace, and a name that does not resolve is
// asked for at most once a slot.
std::int64_t NextProbeStartNs(std::int64_t probeStartNs, std::int64_t nowNs,
                              const std::optional<ProbeMeasurement>& probe);

// The running average of a worker's successful samples. It keeps its fraction; the new sample
// weighs 1/(n+1) with n capped at SampleCap.
class RunningAverage {
 public:
  void Add(Milliseconds sample);
  // The average rounded to the nearest whole millisecond; 0 before the first sample.
  Milliseconds Rounded() const;
  std::int32_t SampleCount() const { return count_; }
  double Mean() const { return mean_; }

 private:
  double mean_ = 0.0;
  std::int32_t count_ = 0;
};

// What a worker writes to its row after one probe, in this order: the latency or the drop,
// the average, the packet count.
void RecordProbe(MeasurementBoard& board, LocationIndex k,
                 const std::optional<ProbeMeasurement>& probe, RunningAverage& average);

}  // namespace vq
