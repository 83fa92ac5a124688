/*
 * Checks how RecordProbe sorts latencies into a board row's histogram. The first test covers the
 * bucket rule for each sample. The second shows that only answered probes below the drop limit are
 * counted and added to the sum, and that ClearCounters empties the row again.
 */
#include "measure/LatencyHistogram.h"

#include <gtest/gtest.h>

#include <optional>

#include "measure/ProbeRules.h"

namespace vq {
namespace {

TEST(LatencyHistogram, ASampleFallsInTheFirstBucketWhoseBoundIsNotBelowIt) {
  struct Case {
    Milliseconds sample;
    std::size_t bucket;
  };
  // A sample goes into the first bucket whose bound is at least the sample: 5 stays in bucket 0
  // while 6 moves to 1, and anything over 1000 lands in the open-ended bucket 12.
  const Case cases[] = {
      {0, 0},    {5, 0},    {6, 1},    {10, 1},    {11, 2},    {20, 2},
      {47, 4},   {75, 5},   {76, 6},   {150, 7},   {300, 9},   {499, 10},
      {500, 10}, {501, 11}, {999, 11}, {1000, 11}, {1001, 12}, {20000, 12},
  };
  for (const Case& c : cases) EXPECT_EQ(LatencyBucketOf(c.sample), c.bucket) << c.sample;
  EXPECT_EQ(LatencyBucketCount, 13u) << "twelve bounds and +Inf";
}

TEST(LatencyHistogram, OnlyAnsweredProbesAreCountedWithTheirSum) {
  MeasurementBoard board;
  RunningAverage average;
  // The third field does not decide counting, since 48 with false is still counted. The unanswered
  // probe and the nullopt entry are not bucketed.
  const std::optional<ProbeMeasurement> probes[] = {
      ProbeMeasurement{true, 4, true},      ProbeMeasurement{true, 47, true},
      ProbeMeasurement{true, 48, false},    ProbeMeasurement{true, 999, true},
      ProbeMeasurement{true, 1000, true},  // too slow: a drop
      ProbeMeasurement{false, 1020, false}, std::nullopt,
  };
  for (const auto& probe : probes) RecordProbe(board, 3, probe, average);

  const LatencyHistogram& histogram = board.Latency[3];
  std::uint64_t total = 0;
  for (std::size_t b = 0; b < LatencyBucketCount; ++b) total += histogram.bucketCounts[b].load();
  // The histogram total equals packets minus drops, so each recorded probe is either bucketed or
  // counted as a drop.
  EXPECT_EQ(total, board.PacketCount[3].load() - board.DropCount[3].load());
  EXPECT_EQ(total, 4u);
  EXPECT_EQ(histogram.bucketCounts[0].load(), 1u);
  // 47 and 48 share bucket 4.
  EXPECT_EQ(histogram.bucketCounts[4].load(), 2u);
  EXPECT_EQ(histogram.bucketCounts[11].load(), 1u);
  EXPECT_EQ(histogram.sumMs.load(), 4u + 47 + 48 + 999);
  EXPECT_EQ(board.Latency[2].sumMs.load(), 0u) << "another row was written";

  ClearCounters(board);
  for (const auto& count : histogram.bucketCounts) EXPECT_EQ(count.load(), 0u);
  EXPECT_EQ(histogram.sumMs.load(), 0u);
}

}  // namespace
}  // namespace vq
