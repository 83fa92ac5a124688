/*
 * Files each successful probe's latency into one bucket of the fixed bounds and adds it to the
 * sum, with single-writer load and store updates.
 */
#include "measure/LatencyHistogram.h"

#include <algorithm>

namespace vq {

// Example: 20 ms goes in bucket 2 (bound 20), 21 ms in bucket 3, and 1001 ms in bucket 12, the
// +Inf one.
std::size_t LatencyBucketOf(std::int32_t sampleMs) {
  return static_cast<std::size_t>(
      std::lower_bound(LatencyBucketBoundsMs.begin(), LatencyBucketBoundsMs.end(), sampleMs) -
      LatencyBucketBoundsMs.begin());
}

void RecordLatency(LatencyHistogram& histogram, std::int32_t sampleMs) {
  std::atomic<std::uint64_t>& bucket = histogram.bucketCounts[LatencyBucketOf(sampleMs)];
  bucket.store(bucket.load() + 1);
  // A negative sample is counted in the first bucket but adds 0 to the sum.
  const auto sample = static_cast<std::uint64_t>(std::max<std::int32_t>(sampleMs, 0));
  histogram.sumMs.store(histogram.sumMs.load() + sample);
}

void ClearLatencyHistogram(LatencyHistogram& histogram) {
  for (auto& count : histogram.bucketCounts) count.store(0);
  histogram.sumMs.store(0);
}

}  // namespace vq
