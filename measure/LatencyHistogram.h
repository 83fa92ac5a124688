#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace vq {

// The upper bounds of the latency buckets of successful probes, in whole milliseconds. A
// success is always under 1000 ms, so the last bound holds every sample; the exporter adds the
// +Inf bucket that the exposition format asks for.
inline constexpr std::array<std::int32_t, 12> LatencyBucketBoundsMs{5,   10,  20,  30,  50,  75,
                                                                    100, 150, 200, 300, 500, 1000};
inline constexpr std::size_t LatencyBucketCount = LatencyBucketBoundsMs.size() + 1;

// The latencies of one location's successful probes, counted per bucket (not cumulated: a
// sample adds one to exactly one bucket) with their sum.
// Who writes what: the location's worker is the only writer of its histogram, as of its board
// row, so every "+1" and "+ms" is a plain load and store; the tick and the start-up sequence
// (main thread) read it, and start-up clears it before any worker runs. A reader may see a
// sample in its bucket before it is in the sum, never a value half-written.
struct LatencyHistogram {
  std::array<std::atomic<std::uint64_t>, LatencyBucketCount> bucketCounts{};
  std::atomic<std::uint64_t> sumMs{0};
};

// The bucket of a sample: the first whose bound is not below it; the last (+Inf) for none.
std::size_t LatencyBucketOf(std::int32_t sampleMs);

// Counts one successful probe of `sampleMs` milliseconds; only the histogram's worker calls it.
void RecordLatency(LatencyHistogram& histogram, std::int32_t sampleMs);

// Start-up: every count and the sum to zero.
void ClearLatencyHistogram(LatencyHistogram& histogram);

}  // namespace vq
