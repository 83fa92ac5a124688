#pragma once

#include <cstdint>
#include <optional>

#include "measure/MeasurementBoard.h"
#include "measure/RecentTicks.h"

namespace vq {

// A location's last RecentTickCount ticks as a call would have felt them.
struct RecentQuality {
  std::uint64_t probes = 0;  // completed in those ticks, answered or dropped
  std::uint64_t drops = 0;
  double lossPct = 0;  // drops per probe, in percent; 0 without probes
  // The mean step between consecutive answered round trips; none without one such step.
  std::optional<double> jitterMs;
  // The lower median of the last latencies of the ticks that had an answer; none without one.
  std::optional<Milliseconds> medianMs;
  // The estimated call quality of the median, the jitter (0 when none) and the loss. None
  // before a probe completed; the lowest score, 1, when no probe was answered.
  std::optional<double> mos;
};

RecentQuality SummariseRecentTicks(const RecentTicks& ticks);

}  // namespace vq
