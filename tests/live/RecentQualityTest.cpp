#include "live/RecentQuality.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <map>
#include <optional>
#include <string>

#include "live/MetricsExport.h"
#include "live/ReportTick.h"
#include "measure/ConsecutiveRoundTrips.h"
#include "measure/ProbeRules.h"
#include "tests/live/ReportTestSupport.h"
#include "tests/support/TempDir.h"

namespace vq {
namespace {

const RegionalSettings IsoDates = RegionalSettings::FromPattern("yyyy-MM-dd", ":");
constexpr int Drop = -1;

// The workers' probes, the real tick with its log row, and the metrics file as written.
class RecentQualityTest : public ::testing::Test {
 protected:
  RecentQualityTest() { test::LabelBoard(board_); }

  // What worker k records for each round trip in milliseconds, or a Drop.
  void Probes(LocationIndex k, std::initializer_list<int> roundTrips) {
    for (const int ms : roundTrips) {
      std::optional<ProbeMeasurement> probe;
      if (ms != Drop) probe = ProbeMeasurement{.answered = true, .elapsed = ms};
      RecordProbe(board_, k, probe, averages_[k]);
      steps_[k].Record(board_, k, probe);
    }
  }
  void Tick() { RunReportTick(board_, test::DocumentsIn(logFolder_.Path()), IsoDates); }

  // Each location's value of one family in the file, by its location label.
  std::map<std::string, std::string> Exported(const std::string& family) {
    MetricsExport metrics(textfile_.Path().string(),
                          [](const std::string& complaint) { ADD_FAILURE() << complaint; });
    metrics.Write(board_, {.measuring = true, .startTimeMs = 0, .version = "1.0", .alerts = {}});
    std::map<std::string, std::string> values;
    for (const std::string& line :
         test::Split(test::ReadAll(textfile_.Path() / MetricsFileName), "\n")) {
      if (!line.starts_with(family + "{location=\"")) continue;
      const auto labelStart = family.size() + 11;
      const std::string location = line.substr(labelStart, line.find('"', labelStart) - labelStart);
      EXPECT_FALSE(values.contains(location)) << line;
      values[location] = line.substr(line.rfind(' ') + 1);
    }
    EXPECT_EQ(values.size(), static_cast<std::size_t>(LocationCount)) << family;
    return values;
  }

  test::TempDir logFolder_;
  test::TempDir textfile_;
  MeasurementBoard board_;
  LocationArray<RunningAverage> averages_;
  LocationArray<ConsecutiveRoundTrips> steps_;
};

// Four ticks, fewer than the window holds. CEU-5: answers and drops mixed; the steps are 4, 2
// (across the tick), then the drop ends the run and 4 more after it; the answered ticks' last
// latencies are 24, 22 and 26, the third tick had none. Nordic-1 rises by 2 ms a tick, an even
// count whose lower median is 12; Nordic-7 one answer and then silence; SEM-10 never answered;
// CEU-8's worker never completed a probe.
TEST_F(RecentQualityTest, KnownTicksGiveExactJitterAndScoreInTheFile) {
  const std::initializer_list<int> ticks[][4] = {
      // Nordic-1, CEU-5, Nordic-7, SEM-10
      {{10, 10}, {20, 24}, {40}, {Drop}},
      {{12, 12}, {22, Drop}, {Drop}, {Drop}},
      {{14, 14}, {Drop, Drop}, {Drop}, {Drop}},
      {{16, 16}, {30, 26}, {Drop}, {Drop}},
  };
  const LocationIndex locations[] = {1, 3, 4, 7};
  for (const auto& tick : ticks) {
    for (std::size_t i = 0; i < std::size(locations); ++i) Probes(locations[i], tick[i]);
    Tick();
  }

  const struct {
    const char* location;
    const char* jitterSeconds;
    const char* mos;  // worked out by hand from the median, jitter and loss
  } expected[] = {
      {"Nordic-1", "0.000857", "4.396"},  // median 12, jitter 6/7, loss 0: R 92.53
      {"CEU-5", "0.003333", "1.844"},     // median 24, jitter 10/3, loss 3/8: R 35.36
      {"Nordic-7", "NaN", "1.284"},       // median 40, no step (jitter 0), loss 3/4: R 21.06
      {"SEM-10", "NaN", "1"},             // every probe lost
      {"CEU-8", "NaN", "NaN"},            // nothing completed yet
      {"Nordic-2", "NaN", "NaN"},
  };
  const auto jitter = Exported("velquor_jitter_seconds");
  const auto mos = Exported("velquor_estimated_mos");
  for (const auto& e : expected) {
    EXPECT_EQ(jitter.at(e.location), e.jitterSeconds) << e.location;
    EXPECT_EQ(mos.at(e.location), e.mos) << e.location;
  }

  const RecentQuality ceu5 = SummariseRecentTicks(board_.Recent[3]);
  EXPECT_EQ(ceu5.probes, 8u);
  EXPECT_EQ(ceu5.drops, 3u);
  EXPECT_EQ(ceu5.medianMs, 24);
  EXPECT_EQ(SummariseRecentTicks(board_.Recent[1]).medianMs, 12);
  EXPECT_FALSE(SummariseRecentTicks(board_.Recent[7]).medianMs) << "0 is no latency";
}

// Ten ticks of a drop and an answer at 100 ms, then ticks of two answers at 20 ms: the step
// from 100 to 20 falls in tick 11, the last drop in tick 10.
TEST_F(RecentQualityTest, TheWindowKeepsTheLastSixtyTicks) {
  const struct {
    int afterTick;
    std::uint64_t probes, drops;
    Milliseconds medianMs;
    const char* jitterSeconds;
    const char* mos;
  } expected[] = {
      {10, 20, 10, 100, "NaN", "1.539"},      // no step: a drop before every answer
      {60, 120, 10, 20, "0.0008", "3.538"},   // 80 ms over 100 steps, 10 drops in 120
      {61, 120, 9, 20, "0.000784", "3.624"},  // the first tick gone: 80 ms over 102 steps
      {70, 120, 0, 20, "0.000667", "4.394"},  // the last drop gone: 80 ms over 120 steps
      {71, 120, 0, 20, "0", "4.395"},         // the big step gone
  };
  int ticks = 0;
  for (const auto& e : expected) {
    while (ticks < e.afterTick) {
      ++ticks;
      if (ticks <= 10) {
        Probes(3, {Drop, 100});
      } else {
        Probes(3, {20, 20});
      }
      Tick();
    }
    SCOPED_TRACE(e.afterTick);
    const RecentQuality quality = SummariseRecentTicks(board_.Recent[3]);
    EXPECT_EQ(board_.Recent[3].Size(), std::min<std::size_t>(e.afterTick, RecentTickCount));
    EXPECT_EQ(quality.probes, e.probes);
    EXPECT_EQ(quality.drops, e.drops);
    EXPECT_EQ(quality.medianMs, e.medianMs);
    EXPECT_EQ(Exported("velquor_jitter_seconds").at("CEU-5"), e.jitterSeconds);
    EXPECT_EQ(Exported("velquor_estimated_mos").at("CEU-5"), e.mos);
  }
}

// Counts cleared between two ticks, as at a start-up, and then past where they were: the next
// tick counts its probes from zero, not from the totals of before.
TEST_F(RecentQualityTest, ClearedCountsStartTheNextTickFromZero) {
  Probes(3, {Drop, Drop, 30, 30});
  Tick();
  ClearCounters(board_);
  steps_[3] = {};
  Probes(3, {30, 30, 30, 30, 30});
  Tick();

  const RecentQuality quality = SummariseRecentTicks(board_.Recent[3]);
  EXPECT_EQ(quality.probes, 9u);
  EXPECT_EQ(quality.drops, 2u);
  EXPECT_EQ(Exported("velquor_jitter_seconds").at("CEU-5"), "0");
  EXPECT_EQ(Exported("velquor_estimated_mos").at("CEU-5"), "2.457");  // loss 2/9: R 47.75
}

}  // namespace
}  // namespace vq
