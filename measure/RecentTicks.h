#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace vq {

// How many ticks the live call-quality figures look back over: a minute of measuring.
inline constexpr std::size_t RecentTickCount = 60;

// A location's row as a tick read it: its running totals and its last latency.
struct RowTotals {
  std::uint64_t probes = 0;
  std::uint64_t drops = 0;
  std::uint64_t stepSumMs = 0;  // of the steps between consecutive answered round trips
  std::uint64_t steps = 0;
  std::int32_t lastLatencyMs = 0;
};

// What one location did between two ticks.
struct TickSample {
  std::uint64_t probes = 0;
  std::uint64_t drops = 0;
  std::uint64_t stepSumMs = 0;
  std::uint64_t steps = 0;
  std::int32_t lastLatencyMs = 0;
  // A probe was answered since the tick before, so lastLatencyMs is this tick's own rather than
  // one held over from an earlier tick, or the 0 that stands for no answer yet.
  bool answered = false;
};

// The last RecentTickCount ticks of one location in a fixed ring, the oldest overwritten first:
// recording a tick allocates nothing.
class RecentTicks {
 public:
  // The tick's sample is what each total rose by since the tick before (or since the counts
  // started again). A total lower than then can only have started again, and counts from 0.
  void Record(const RowTotals& now);
  // The row's counters were cleared: the next tick counts from 0. The ticks kept stay.
  void CountsRestarted() { last_ = {}; }

  std::size_t Size() const { return size_; }
  // 0 is the oldest tick kept, Size() - 1 the latest.
  const TickSample& operator[](std::size_t i) const;

 private:
  std::array<TickSample, RecentTickCount> samples_{};
  std::size_t next_ = 0;
  std::size_t size_ = 0;
  RowTotals last_{};
};

}  // namespace vq
