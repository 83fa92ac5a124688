// Incidents and summary figures on generated logs with planted trouble: exact spans.

#include <gtest/gtest.h>

#include <string>
#include <tuple>

#include "tests/trace/TraceTestSupport.h"

namespace vq::test {
namespace {

using loggen::Plant;
using loggen::PlantKind;
using trace::IncidentKind;

struct ExpectedIncident {
  IncidentKind kind;
  const char* start;
  const char* end;
  std::vector<int> locations;
  int peakMs;
};

std::tuple<IncidentKind, std::string, std::string, std::vector<int>, int> Tie(
    const trace::Incident& i) {
  return {i.kind, trace::FormatIso(i.start), trace::FormatIso(i.end),
          std::vector<int>(i.locations.begin(), i.locations.end()), i.peakMs};
}
std::tuple<IncidentKind, std::string, std::string, std::vector<int>, int> Tie(
    const ExpectedIncident& i) {
  return {i.kind, i.start, i.end, i.locations, i.peakMs};
}

class PlantedLogTest : public ::testing::Test {
 protected:
  static loggen::LogRecipe Recipe() {
    loggen::LogRecipe recipe;
    recipe.start = At("2026-12-16T09:00:00");
    recipe.seconds = 3600;
    recipe.datePattern = "d/M/yy";
    recipe.timeSeparator = ".";
    recipe.plants = {
        {PlantKind::LocalOutage, 600, 30},
        {PlantKind::LocationOutage, 1200, 20, 2},
        // 2 s apart: one incident; 3 s apart: two.
        {PlantKind::LocationOutage, 1500, 5, 4},
        {PlantKind::LocationOutage, 1507, 5, 4},
        {PlantKind::LocationOutage, 1515, 5, 4},
        {PlantKind::LatencySpike, 1800, 15, 5, 400},
        // Four locations at once are below the quorum: the servers, not the user's line.
        {PlantKind::LocationOutage, 2100, 10, 0},
        {PlantKind::LocationOutage, 2100, 10, 1},
        {PlantKind::LocationOutage, 2100, 10, 2},
        {PlantKind::LocationOutage, 2100, 10, 3},
        {PlantKind::Gap, 2400, 120},
        {PlantKind::Restart, 3000},
    };
    return recipe;
  }
  ReadLog Read(trace::TimeRange range = {}) {
    const auto path = folder.Path() / "planted.csv";
    WriteFile(path, loggen::LogText(Recipe()));
    return ReadLog(path, std::nullopt, range);
  }
  TempDir folder;
};

TEST_F(PlantedLogTest, FindsEveryPlantedIncidentWithItsExactSpan) {
  const ReadLog log = Read();
  const ExpectedIncident expected[] = {
      {IncidentKind::LocalOutage,
       "2026-12-16T09:10:00",
       "2026-12-16T09:10:30",
       {0, 1, 2, 3, 4, 5},
       0},
      {IncidentKind::LocationOutage, "2026-12-16T09:20:00", "2026-12-16T09:20:20", {2}, 0},
      {IncidentKind::LocationOutage, "2026-12-16T09:25:00", "2026-12-16T09:25:12", {4}, 0},
      {IncidentKind::LocationOutage, "2026-12-16T09:25:15", "2026-12-16T09:25:20", {4}, 0},
      {IncidentKind::LatencySpike, "2026-12-16T09:30:00", "2026-12-16T09:30:15", {5}, 400},
      {IncidentKind::LocationOutage, "2026-12-16T09:35:00", "2026-12-16T09:35:10", {0}, 0},
      {IncidentKind::LocationOutage, "2026-12-16T09:35:00", "2026-12-16T09:35:10", {1}, 0},
      {IncidentKind::LocationOutage, "2026-12-16T09:35:00", "2026-12-16T09:35:10", {2}, 0},
      {IncidentKind::LocationOutage, "2026-12-16T09:35:00", "2026-12-16T09:35:10", {3}, 0},
  };
  ASSERT_EQ(log.incidents.size(), std::size(expected));
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    EXPECT_EQ(Tie(log.incidents[i]), Tie(expected[i])) << "incident " << i;
  }
  EXPECT_EQ(log.summary.incidents.size(), std::size(expected));
}

TEST_F(PlantedLogTest, SummarisesEveryLocationAndRanksTheBestFirst) {
  const ReadLog log = Read();
  const trace::TraceSummary& s = log.summary;
  EXPECT_EQ(s.runs, 2u);
  EXPECT_EQ(s.coveredS, 3480u);
  EXPECT_EQ(s.gapS, 120u);
  EXPECT_EQ(s.localOutageS, 30u);
  EXPECT_EQ(s.localOutages, 1u);
  EXPECT_EQ(s.skippedLines, 0u);
  EXPECT_EQ(log.First(), "2026-12-16T09:00:00");
  EXPECT_EQ(log.Last(), "2026-12-16T09:59:59");

  struct Figures {
    std::uint64_t drops;
    std::uint64_t longestOutage;
    int maxMs;  // 0: within the generator's noise
  };
  const Figures figures[] = {{40, 30, 0}, {40, 30, 0},   {60, 30, 0}, {40, 30, 0},
                             {45, 30, 0}, {30, 30, 400}, {0, 0, 0}};
  for (int k = 0; k < trace::SeriesCount; ++k) {
    SCOPED_TRACE(k);
    const trace::LocationSummary& l = s.locations[k];
    EXPECT_EQ(l.label, trace::BuiltInSeriesLabels()[k]);
    EXPECT_EQ(l.seconds, 3480u);
    EXPECT_EQ(l.drops, figures[k].drops);
    EXPECT_EQ(l.lossSeconds, figures[k].drops);
    EXPECT_EQ(l.samples, 3480u - figures[k].drops);
    EXPECT_EQ(l.longestOutageS, figures[k].longestOutage);
    EXPECT_NEAR(l.dropsPerHour, static_cast<double>(figures[k].drops) * 3600.0 / 3480.0, 1e-9);
    EXPECT_NEAR(l.medianMs, loggen::BaseLatencyMs[k], 2);
    EXPECT_NEAR(l.p95Ms, loggen::BaseLatencyMs[k], 2);
    if (figures[k].maxMs > 0) {
      EXPECT_EQ(l.maxMs, figures[k].maxMs);
    } else {
      EXPECT_NEAR(l.maxMs, loggen::BaseLatencyMs[k], 2);
    }
    EXPECT_GT(l.jitterMs, 0.5);
    EXPECT_LT(l.jitterMs, 4.0);
  }
  // The best estimated call: latency decides where the own losses are alike (the local outage
  // counts against none); 2 lost three times as many probes as 3 and falls behind it, and
  // behind 5 too, whose shown MOS is the higher, though 2's p95 is lower.
  const std::array<int, trace::SeriesCount> ranking = {0, 1, 3, 5, 2, 4, 6};
  for (int r = 1; r < trace::SeriesCount; ++r) {
    EXPECT_GE(trace::ShownMosHundredths(s.locations[ranking[r - 1]]),
              trace::ShownMosHundredths(s.locations[ranking[r]]));
  }
  EXPECT_EQ(s.byRank, ranking);
  for (int r = 0; r < trace::SeriesCount; ++r) EXPECT_EQ(s.locations[ranking[r]].rank, r + 1);
}

TEST_F(PlantedLogTest, ARangeSummarisesOnlyItsSeconds) {
  const ReadLog log = Read({At("2026-12-16T09:20:00"), At("2026-12-16T09:30:00")});
  const trace::TraceSummary& s = log.summary;
  EXPECT_EQ(s.coveredS, 600u);
  EXPECT_EQ(s.runs, 1u);
  EXPECT_EQ(s.localOutageS, 0u);
  EXPECT_EQ(s.locations[2].drops, 20u);
  EXPECT_EQ(s.locations[4].drops, 15u);
  EXPECT_EQ(s.locations[0].drops, 0u);
  ASSERT_EQ(s.incidents.size(), 3u);
  EXPECT_EQ(trace::FormatIso(s.incidents[0].start), "2026-12-16T09:20:00");
  EXPECT_EQ(log.First(), "2026-12-16T09:20:00");
  EXPECT_EQ(log.Last(), "2026-12-16T09:29:59");
}

// A probe waits 1020 ms for its answer, so in a cut about one second in twelve completes no
// drop. The outage goes on through such seconds, as the incident does, on every figure.
TEST(JoinedDurationTest, ACutWithSecondsWithoutADropLastsAsLongAsItsIncident) {
  std::vector<Plant> plants;
  // 60 s of location 3 and 48 s of the user's line, each with a second in twelve left out.
  for (int i = 0; i < 4; ++i) plants.push_back({PlantKind::LocationOutage, 300 + 12 * i, 11, 3});
  plants.push_back({PlantKind::LocationOutage, 348, 12, 3});
  for (int i = 0; i < 3; ++i) plants.push_back({PlantKind::LocalOutage, 1000 + 12 * i, 11});
  plants.push_back({PlantKind::LocalOutage, 1036, 12});
  loggen::LogRecipe recipe = HalfHourRecipe(plants);
  TempDir folder;
  const auto path = folder.Path() / "cut.csv";
  WriteFile(path, loggen::LogText(recipe));

  const ReadLog log(path);
  const trace::TraceSummary& s = log.summary;
  EXPECT_EQ(s.locations[3].longestOutageS, 60u);
  EXPECT_EQ(s.locations[3].lossSeconds, 56u + 12u + 45u);
  // The 12-s local outage at 09:10 and the 48-s one: the total is their joined seconds.
  EXPECT_EQ(s.localOutages, 2u);
  EXPECT_EQ(s.longestLocalOutageS, 48u);
  EXPECT_EQ(s.localOutageS, 60u);
  EXPECT_EQ(s.localOutageQuorumS, 12u + 45u);
  EXPECT_EQ(s.locations[0].longestOutageS, 48u);
  std::vector<trace::LocalSeconds> durations;
  for (const trace::Incident& incident : log.incidents) {
    if (incident.locations.Contains(3) || incident.kind == IncidentKind::LocalOutage) {
      durations.push_back(incident.Duration());
    }
  }
  EXPECT_EQ(durations, (std::vector<trace::LocalSeconds>{60, 12, 48}));

  // A range that cuts the long local outage: the longest is cut with it, never above the total.
  const ReadLog cut(path, std::nullopt, {At("2026-12-16T09:16:50"), At("2026-12-16T09:30:00")});
  EXPECT_EQ(cut.summary.longestLocalOutageS, 38u);
  EXPECT_EQ(cut.summary.localOutageS, 38u);

  const std::vector<trace::HourSummary> hours =
      trace::SummarizeByHour(log.reader.Columns(), log.timeline);
  ASSERT_EQ(hours.size(), 1u);
  EXPECT_EQ(hours[0].localOutageS, 60u);
}

TEST(RankLocationsTest, RatingFirstThenNeighboursWithinATenthByP95ThenMedian) {
  struct Row {
    double r;
    std::uint16_t p95;
    std::uint16_t median;
    std::uint64_t samples;
  };
  struct Case {
    const char* what;
    Row rows[trace::SeriesCount];
    std::array<int, trace::SeriesCount> expected;
  };
  const Case cases[] = {
      {"a chain of near ratings settles by p95, then median; 5 never answered",
       {{90.00, 50, 20, 1},
        {90.05, 40, 20, 1},
        {92.00, 80, 30, 1},
        {91.95, 60, 30, 1},
        {91.92, 60, 25, 1},
        {0, 0, 0, 0},
        {70.0, 10, 5, 1}},
       // By rating 2, 3, 4, 1, 0, 6: 3 and then 4 pass 2 (lower p95 within 0.1), 4 passes 3
       // on the median; 0's p95 is above 1's.
       {4, 3, 2, 1, 0, 6, 5}},
      {"exact ties keep table order; 0.11 apart is no tie",
       {{85.0, 30, 10, 1},
        {85.0, 30, 10, 1},
        {85.11, 90, 40, 1},
        {0, 0, 0, 0},
        {85.0, 30, 10, 1},
        {60.0, 5, 1, 1},
        {0, 0, 0, 0}},
       {2, 0, 1, 4, 5, 3, 6}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::array<trace::LocationSummary, trace::SeriesCount> locations;
    for (int k = 0; k < trace::SeriesCount; ++k) {
      locations[k].rFactor = c.rows[k].r;
      locations[k].p95Ms = c.rows[k].p95;
      locations[k].medianMs = c.rows[k].median;
      locations[k].samples = c.rows[k].samples;
    }
    EXPECT_EQ(trace::RankLocations(locations), c.expected);
  }
}

}  // namespace
}  // namespace vq::test
