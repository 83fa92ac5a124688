#include "live/RecentQuality.h"

#include <algorithm>
#include <array>

#include "trace/analysis/CallQuality.h"

namespace vq {

RecentQuality SummariseRecentTicks(const RecentTicks& ticks) {
  RecentQuality quality;
  std::uint64_t stepSumMs = 0;
  std::uint64_t steps = 0;
  std::array<Milliseconds, RecentTickCount> latencies{};
  std::size_t answered = 0;
  for (std::size_t i = 0; i < ticks.Size(); ++i) {
    const TickSample& tick = ticks[i];
    quality.probes += tick.probes;
    quality.drops += tick.drops;
    stepSumMs += tick.stepSumMs;
    steps += tick.steps;
    if (tick.answered) latencies[answered++] = tick.lastLatencyMs;
  }
  if (quality.probes == 0) return quality;

  // The tick reads a row's counts one after the other while its worker goes on, so for a
  // moment there may be a drop counted whose probe is not yet.
  quality.lossPct = std::min(
      100.0, 100.0 * static_cast<double>(quality.drops) / static_cast<double>(quality.probes));
  if (steps > 0) quality.jitterMs = static_cast<double>(stepSumMs) / static_cast<double>(steps);
  if (answered == 0) {
    quality.mos = 1;
    return quality;
  }
  // The lower median, as the trace core takes it: a latency that was measured.
  const auto median = latencies.begin() + static_cast<std::ptrdiff_t>((answered - 1) / 2);
  std::nth_element(latencies.begin(), median,
                   latencies.begin() + static_cast<std::ptrdiff_t>(answered));
  quality.medianMs = *median;
  quality.mos =
      trace::EstimateCallQuality(*median, quality.jitterMs.value_or(0), quality.lossPct).mos;
  return quality;
}

}  // namespace vq
