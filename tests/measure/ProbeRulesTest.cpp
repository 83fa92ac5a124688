/*
 * Checks the pure probe rules table by table. IsSuccess decides whether a ProbeMeasurement counts,
 * MeasureElapsed turns ProbeClocks readings and optional kernel stamps into whole milliseconds,
 * and NextProbeStartNs schedules the next probe. RunningAverage smooths latencies, and RecordProbe
 * writes one worker's row on the MeasurementBoard. Every case is built from nanosecond offsets
 * against fixed monotonic and realtime origins, so each expected value can be traced by hand. No
 * test touches a socket or a real clock.
 */
#include "measure/ProbeRules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <random>

namespace vq {
namespace {

// Nanoseconds per millisecond: every clock value below is in nanoseconds, and `x * Ms` reads as x
// milliseconds.
constexpr std::int64_t Ms = 1'000'000;

TEST(ProbeRules, SuccessNeedsAnAnswerUnderTheThreshold) {
  struct Case {
    std::optional<ProbeMeasurement> probe;
    bool success;
  };
  // The threshold is strict: 999 passes and 1000 fails. An unanswered measurement fails whatever
  // its elapsed value.
  const Case cases[] = {
      {ProbeMeasurement{true, 0, true}, true},
      {ProbeMeasurement{true, 999, true}, true},
      {ProbeMeasurement{true, 1000, true}, false},
      {ProbeMeasurement{true, 1019, false}, false},
      {ProbeMeasurement{false, 1020, false}, false},
      {ProbeMeasurement{false, 5, false}, false},  // no answer is never a success
      {std::nullopt, false},                       // a failed probe is a drop
  };
  for (const Case& c : cases) {
    // The message prints -1 for the elapsed value when there is no measurement at all.
    EXPECT_EQ(IsSuccess(c.probe), c.success)
        << (c.probe ? c.probe->elapsed : -1) << " answered " << (c.probe && c.probe->answered);
  }
}

TEST(ProbeRules, ElapsedPrefersTheKernelStampsWithinTheMonotonicBound) {
  const std::int64_t real = 1'700'000'000'000 * Ms;
  struct Case {
    const char* name;
    std::int64_t monoNs;
    std::optional<std::int64_t> departureAfterNs;  // both from the realtime reading
    std::optional<std::int64_t> arrivalAfterNs;
    Milliseconds ms;
    bool kernelTimed;
  };
  const std::optional<std::int64_t> none;
  // A late wake-up at 52 ms, with the arrival stamped 47.9 ms after the send, gives 47, truncated
  // and kernel-timed. A departure stamped at 3 ms with the arrival at 49 ms gives 46, but a
  // departure alone leaves the monotonic 50. A departure before the send reading or after the
  // arrival is dropped, and the arrival counts from the send. An arrival stamped before the send,
  // or even 1 ns past the monotonic end, falls back to the monotonic value.
  const Case cases[] = {
      {"no stamps: monotonic, truncated", 47 * Ms + Ms - 1, none, none, 47, false},
      {"arrival stamped before a late wake-up", 52 * Ms, none, 47 * Ms + 900'000, 47, true},
      {"same instant", 0, none, 0, 0, true},
      {"inside the 999 ms boundary", 1001 * Ms, none, 999 * Ms + 999'999, 999, true},
      {"at 1000 ms", 1001 * Ms, none, 1000 * Ms, 1000, true},
      {"departure after a preemption before the send", 50 * Ms, 3 * Ms, 49 * Ms, 46, true},
      {"departure alone does not shorten the monotonic interval", 50 * Ms, 3 * Ms, none, 50, false},
      {"departure before the reading is not believed", 50 * Ms, -2 * Ms, 49 * Ms, 49, true},
      {"departure after the arrival is not believed", 50 * Ms, 49 * Ms + 1, 49 * Ms, 49, true},
      {"arrival before the send", 30 * Ms, none, -1, 30, false},
      {"arrival just past the monotonic end", 30 * Ms, none, 30 * Ms + 1, 30, false},
  };
  // Turns an offset from the send's realtime reading into an absolute stamp, keeping an absent
  // stamp absent.
  const auto at = [&](std::optional<std::int64_t> after) {
    return after ? std::optional(real + *after) : std::nullopt;
  };
  for (const Case& c : cases) {
    // The wall clock runs with the monotonic one here; steps are the next test's.
    const ProbeClocks clocks{5 * Ms, real, 5 * Ms + c.monoNs, real + c.monoNs};
    const ElapsedTime elapsed =
        MeasureElapsed(clocks, at(c.departureAfterNs), at(c.arrivalAfterNs));
    EXPECT_EQ(elapsed.ms, c.ms) << c.name;
    EXPECT_EQ(elapsed.kernelTimed, c.kernelTimed) << c.name;
  }
}

TEST(ProbeRules, AWallClockStepDuringTheProbeLeavesTheMonotonicInterval) {
  // The kernel stamps arrivals on the wall clock; when that clock steps while a probe is out,
  // the stamped interval is off by the step, and only the monotonic interval is right.
  const std::int64_t real = 1'700'000'000'000 * Ms;
  struct Case {
    const char* name;
    std::int64_t monoNs;     // the true round trip, and a little wake-up lateness
    std::int64_t stepNs;     // how far the wall clock stepped during the probe
    bool stepBeforeArrival;  // whether the arrival stamp was taken after the step
    Milliseconds ms;
    bool kernelTimed;
  };
  // With the arrival 1 ms before the reading, a steady clock gives 399 from the stamp. A step
  // within ClockStepToleranceNs still trusts the stamp, so the result moves by the step: 398 at
  // the full backward tolerance. One nanosecond past it, either way, gives the monotonic 400, not
  // kernel-timed. A step after the arrival shifts only the end reading, but the clocks still
  // disagree, so the monotonic value wins.
  const Case cases[] = {
      {"steady clock", 400 * Ms, 0, false, 399, true},
      {"NTP slewing well within the tolerance", 400 * Ms, 200'000, true, 399, true},
      {"a step back at the tolerance", 400 * Ms, -ClockStepToleranceNs, true, 398, true},
      {"a step back just past the tolerance", 400 * Ms, -ClockStepToleranceNs - 1, true, 400,
       false},
      {"a step forward just past the tolerance", 400 * Ms, ClockStepToleranceNs + 1, true, 400,
       false},
      {"a 400 ms answer, 300 ms step back", 400 * Ms, -300 * Ms, true, 400, false},
      {"a 1010 ms answer, 1000 ms step back: still a drop", 1010 * Ms, -1000 * Ms, true, 1010,
       false},
      {"a 400 ms answer, 300 ms step forward", 400 * Ms, 300 * Ms, true, 400, false},
      {"a step back after the arrival", 400 * Ms, -300 * Ms, false, 400, false},
      {"an hour back", 30 * Ms, -3'600'000 * Ms, true, 30, false},
      {"an hour forward", 30 * Ms, 3'600'000 * Ms, true, 30, false},
  };
  for (const Case& c : cases) {
    // The answer truly arrived 1 ms before the worker read the clocks.
    const std::int64_t arrival = real + c.monoNs - Ms + (c.stepBeforeArrival ? c.stepNs : 0);
    // The end wall reading always carries the step, so the two wall readings differ from the
    // monotonic interval by exactly stepNs.
    const ProbeClocks clocks{5 * Ms, real, 5 * Ms + c.monoNs, real + c.monoNs + c.stepNs};
    const ElapsedTime elapsed = MeasureElapsed(clocks, std::nullopt, arrival);
    EXPECT_EQ(elapsed.ms, c.ms) << c.name;
    EXPECT_EQ(elapsed.kernelTimed, c.kernelTimed) << c.name;
  }
  // The monotonic clock saw 1010 ms while the wall clock moved only 10 ms. Trusting the 9 ms stamp
  // would turn a drop into a success, so the fallback to 1010 must keep IsSuccess false.
  const ProbeClocks stepped{5 * Ms, real, 5 * Ms + 1010 * Ms, real + 10 * Ms};
  EXPECT_FALSE(IsSuccess(
      ProbeMeasurement{true, MeasureElapsed(stepped, std::nullopt, real + 9 * Ms).ms, false, 0}));
}

TEST(ProbeRules, AFailedProbeTakesItsWholeSlotBeforeThePause) {
  const std::int64_t start = 40'000 * Ms;
  const std::int64_t pause = ProbePauseMs * Ms;
  const std::int64_t slot = ReceiveTimeoutMs * Ms;
  // Builds a measurement whose last field is the end of the wait; the elapsed value plays no part
  // in scheduling here.
  const auto measured = [](bool answered, std::int64_t endNs) {
    return std::optional(ProbeMeasurement{answered, 0, false, endNs});
  };
  struct Case {
    const char* name;
    std::int64_t nowNs;
    std::optional<ProbeMeasurement> probe;
    std::int64_t nextNs;
  };
  // A measurement, answered or not, schedules the pause from its end time, however late the worker
  // woke. With no measurement the pause runs from start + slot, or from now when now is already
  // past the slot, as with the 5000 ms lookup.
  const Case cases[] = {
      {"answered: the pause from the arrival", start + 40 * Ms, measured(true, start + 35 * Ms),
       start + 35 * Ms + pause},
      {"woke late after the answer", start + 900 * Ms, measured(true, start + 35 * Ms),
       start + 35 * Ms + pause},
      {"no answer: the pause from the end of the wait", start + slot + 3 * Ms,
       measured(false, start + 2 * Ms + slot), start + 2 * Ms + slot + pause},
      {"failed at once", start + 1 * Ms, std::nullopt, start + slot + pause},
      {"failed half-way", start + 500 * Ms, std::nullopt, start + slot + pause},
      {"failed at the end of the slot", start + slot, std::nullopt, start + slot + pause},
      {"failed after a lookup longer than the slot", start + 5000 * Ms, std::nullopt,
       start + 5000 * Ms + pause},
  };
  for (const Case& c : cases)
    EXPECT_EQ(NextProbeStartNs(start, c.nowNs, c.probe), c.nextNs) << c.name;
}

TEST(RunningAverage, KeepsItsFractionAndCapsTheWeightOfHistory) {
  RunningAverage average;
  EXPECT_EQ(average.Rounded(), 0);
  average.Add(37);
  EXPECT_EQ(average.Rounded(), 37) << "the first sample sets the average exactly";
  EXPECT_EQ(average.SampleCount(), 1);
  average.Add(37);
  EXPECT_EQ(average.Rounded(), 37) << "a sample equal to the average leaves it";

  RunningAverage capped;
  // 300 samples pass the cap, so SampleCount stops growing at SampleCap.
  for (int i = 0; i < 300; ++i) capped.Add(50);
  EXPECT_EQ(capped.SampleCount(), SampleCap);
  capped.Add(49);
  EXPECT_EQ(capped.SampleCount(), SampleCap);
  // Once capped, a new sample moves the mean by (sample - mean)/201: 50 - 1/201 ≈ 49.995 rounds to
  // 50. Adding 250 then gives about 49.995 + 200.005/201 ≈ 50.99, which rounds to 51.
  EXPECT_NEAR(capped.Mean(), 50.0 - 1.0 / 201.0, 1e-9) << "a new sample weighs 1/201";
  EXPECT_EQ(capped.Rounded(), 50) << "one sample 1 ms low does not pull the average down";
  capped.Add(250);
  EXPECT_EQ(capped.Rounded(), 51);
}

TEST(RunningAverage, JitterAroundAMeanStaysNearTheMean) {
  struct Case {
    int mean;
    int spread;
  };
  for (const Case c : {Case{50, 1}, Case{50, 10}, Case{120, 40}, Case{7, 6}}) {
    // Seeding from the case draws the same sequence on every run, so the bound is deterministic.
    // The allowed error is a quarter of the spread but at least 1: 1 for spreads of 1 and 6, 2 for
    // 10, and 10 for 40.
    std::mt19937 random(c.mean * 1000 + c.spread);
    std::uniform_int_distribution<int> jitter(-c.spread, c.spread);
    RunningAverage average;
    for (int i = 0; i < 5000; ++i) average.Add(c.mean + jitter(random));
    EXPECT_LE(std::abs(average.Rounded() - c.mean), std::max(1, c.spread / 4))
        << "mean " << c.mean << " spread " << c.spread;
  }
}

TEST(RecordProbe, WritesTheRowInOrderForSuccessDropAndFailure) {
  MeasurementBoard board;
  RunningAverage average;
  // A failed probe, with no measurement, counts as both a packet and a drop and raises the drop
  // flag. It writes an average of 0 because this average has no samples yet.
  RecordProbe(board, 3, std::nullopt, average);
  EXPECT_EQ(board.DropCount[3].load(), 1u);
  EXPECT_TRUE(board.DropFlag[3].load());
  EXPECT_EQ(board.AvgLatency[3].load(), 0) << "a fresh worker's first drop writes 0";
  EXPECT_EQ(board.PacketCount[3].load(), 1u);

  // The flag is cleared by hand so the last check shows that a later drop raises it again.
  board.DropFlag[3].store(false);
  RecordProbe(board, 3, ProbeMeasurement{true, 42, true}, average);
  RecordProbe(board, 3, ProbeMeasurement{true, 1000, true}, average);
  RecordProbe(board, 3, ProbeMeasurement{false, 1020, false}, average);
  // Only the 42 ms success becomes a sample. The 1000 ms answer fails the strict threshold and the
  // unanswered one is a drop, so last and average stay 42 and three of four packets are drops.
  EXPECT_EQ(board.LastLatency[3].load(), 42) << "a drop stores no latency";
  EXPECT_EQ(board.AvgLatency[3].load(), 42);
  EXPECT_EQ(board.DropCount[3].load(), 3u);
  EXPECT_EQ(board.PacketCount[3].load(), 4u);
  EXPECT_TRUE(board.DropFlag[3].load());
  EXPECT_EQ(average.SampleCount(), 1);
  // Every other row from 1 to MaxLocationIndex must stay untouched, so RecordProbe writes only the
  // given index.
  for (LocationIndex other = 1; other <= MaxLocationIndex; ++other) {
    if (other == 3) continue;
    EXPECT_EQ(board.PacketCount[other].load(), 0u);
    EXPECT_FALSE(board.DropFlag[other].load());
  }
}

}  // namespace
}  // namespace vq
