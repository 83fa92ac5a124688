// How bad an incident was, from the rows of its own span: the share of probes lost and the
// call quality then, for a cut, a shared loss and a delay; and an outage of one location
// inside a local outage belongs to it.

#include "trace/analysis/IncidentFigures.h"

#include <gtest/gtest.h>

#include "loggen/LogGenerator.h"
#include "tests/support/TempDir.h"
#include "tests/trace/TraceTestSupport.h"

namespace vq::test {
namespace {

using trace::Incident;
using trace::IncidentKind;

class IncidentFiguresTest : public ::testing::Test {
 protected:
  ReadLog& Read(std::vector<loggen::Plant> plants) {
    WriteFile(folder.Path() / "vq_analytics.csv", loggen::LogText(HalfHourRecipe(plants)));
    log.emplace(folder.Path() / "vq_analytics.csv");
    return *log;
  }
  const Incident* Find(IncidentKind kind, const char* start) const {
    for (const Incident& incident : log->incidents) {
      if (incident.kind == kind && incident.start == At(start)) return &incident;
    }
    return nullptr;
  }

  TempDir folder;
  std::optional<ReadLog> log;
};

TEST_F(IncidentFiguresTest, ACutASharedLossAndADelayEachSayHowBadForCalls) {
  // A router every route shares losing 30 % for five minutes from 09:20, and Nordic-7 slow.
  ReadLog& read = Read({{loggen::PlantKind::SharedLoss, 1200, 300, 0, 0, 30},
                        {loggen::PlantKind::LatencySpike, 900, 10, 3, 500}});
  trace::IncidentMeter meter(read.reader.Columns(), read.timeline);

  const Incident* cut = Find(IncidentKind::LocalOutage, "2026-12-16T09:10:00");
  ASSERT_TRUE(cut);
  const trace::IncidentFigures cutFigures = meter(*cut);
  EXPECT_TRUE(cutFigures.Cut());
  EXPECT_DOUBLE_EQ(cutFigures.lossPct, 100);
  EXPECT_LT(cutFigures.quality.mos, 1.5);

  // One incident for the whole shared loss: no location outages beside it.
  std::vector<const Incident*> during;
  for (const Incident& incident : read.incidents) {
    if (incident.start >= At("2026-12-16T09:20:00") && incident.start < At("2026-12-16T09:25:00"))
      during.push_back(&incident);
  }
  // Random loss leaves a few seconds now and then in which fewer than five dropped: the
  // outages of single locations in those are part of it, no incidents of their own.
  ASSERT_GE(during.size(), 1u);
  const Incident* longest = during.front();
  for (const Incident* incident : during) {
    if (incident->Duration() > longest->Duration()) longest = incident;
    EXPECT_NE(incident->kind, IncidentKind::LocationOutage)
        << trace::FormatIso(incident->start) << " to " << trace::FormatIso(incident->end);
  }
  EXPECT_EQ(longest->kind, IncidentKind::LocalOutage);
  EXPECT_GE(longest->Duration(), 60);
  const trace::IncidentFigures shared = meter(*longest);
  EXPECT_TRUE(shared.answered);
  EXPECT_FALSE(shared.Cut());
  EXPECT_NEAR(shared.lossPct, 30, 8);
  EXPECT_EQ(shared.quality.mos, trace::EstimateCallQuality(shared.medianMs, 0, shared.lossPct).mos);
  EXPECT_LT(shared.quality.mos, 2.5);

  const Incident* spike = Find(IncidentKind::LatencySpike, "2026-12-16T09:15:00");
  ASSERT_TRUE(spike);
  const trace::IncidentFigures slow = meter(*spike);
  EXPECT_EQ(slow.lost, 0);
  EXPECT_EQ(slow.medianMs, 500);
  EXPECT_NEAR(meter.UsualLatency(*spike), loggen::BaseLatencyMs[3], 2);
  EXPECT_GT(slow.quality.mos, 3.5);

  // The same figures from the blocks of a slice that holds the incident, as from the whole.
  std::vector<std::uint16_t> samples;
  const trace::IncidentFigures sliced = trace::MeasureIncident(
      read.reader.Columns(), std::span(read.timeline).first(1), *longest, samples);
  EXPECT_EQ(sliced.lost, shared.lost);
  EXPECT_EQ(sliced.medianMs, shared.medianMs);
}

TEST_F(IncidentFiguresTest, TheOwnLineFiguresAreOfTheLocalOutagesInTheRange) {
  ReadLog& read = Read({{loggen::PlantKind::SharedLoss, 1200, 300, 0, 0, 30}});
  trace::IncidentMeter meter(read.reader.Columns(), read.timeline);
  const trace::LocalOutageFigures all = trace::MeasureLocalOutages(read.incidents, {}, meter);
  EXPECT_GE(all.periods, 2u);
  EXPECT_DOUBLE_EQ(all.worstLossPct, 100);
  EXPECT_LT(all.lowestMos, 1.5);
  // After the cut, only the shared loss.
  const trace::LocalOutageFigures later =
      trace::MeasureLocalOutages(read.incidents, {At("2026-12-16T09:15:00")}, meter);
  EXPECT_NEAR(later.worstLossPct, 30, 10);
  const trace::LocalOutageFigures none =
      trace::MeasureLocalOutages(read.incidents, {At("2026-12-16T09:26:00")}, meter);
  EXPECT_EQ(none.periods, 0u);
}

}  // namespace
}  // namespace vq::test
