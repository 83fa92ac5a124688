// The report's own figures: durations in words, the worst incidents, the user's own line.

#include <gtest/gtest.h>

#include "htmlreport/HtmlReport.h"
#include "htmlreport/OwnLine.h"
#include "trace/LocalTime.h"

namespace vq::htmlreport {
namespace {

using trace::Incident;
using trace::IncidentKind;

TEST(ReportFiguresTest, DurationsReadAsTheirTwoLargestUnits) {
  const struct {
    trace::LocalSeconds seconds;
    const char* text;
  } cases[] = {{0, "0 s"},          {59, "59 s"},           {60, "1 min"},
               {61, "1 min 1 s"},   {3599, "59 min 59 s"},  {3600, "1 h"},
               {3661, "1 h 1 min"}, {86399, "23 h 59 min"}, {86400, "1 d"},
               {90000, "1 d 1 h"},  {864000 + 59, "10 d"}};
  for (const auto& c : cases) EXPECT_EQ(DurationText(c.seconds), c.text) << c.seconds;
}

TEST(ReportFiguresTest, TheWorstIncidentsWeighDurationByLocationsAndKeepTiesInTimeOrder) {
  const std::vector<Incident> incidents = {
      {IncidentKind::LatencySpike, 100, 160, {2}, 400},              // 60
      {IncidentKind::LocalOutage, 200, 220, {0, 1, 2, 3, 4, 5}, 0},  // 120
      {IncidentKind::LocationOutage, 300, 360, {4}, 0},              // 60, later
      {IncidentKind::LocationOutage, 400, 401, {3}, 0},              // 1
  };
  const std::vector<Incident> worst = WorstIncidents(incidents, 3);
  ASSERT_EQ(worst.size(), 3u);
  EXPECT_EQ(worst[0].start, 200);
  EXPECT_EQ(worst[1].start, 100);
  EXPECT_EQ(worst[2].start, 300);
  EXPECT_EQ(WorstIncidents(incidents, 20).size(), 4u);
}

TEST(ReportFiguresTest, TheOwnLineCountsLocalOutagesInsideTheRangeAndItsWorstClockHour) {
  const trace::LocalSeconds day = *trace::ParseIso("2026-12-16T00:00:00");
  const std::vector<Incident> incidents = {
      // 02:59:50 to 03:00:30: 10 s in hour 2, 30 s in hour 3.
      {IncidentKind::LocalOutage, day + 3 * 3600 - 10, day + 3 * 3600 + 30, {0, 1, 2, 3, 4}, 0},
      // Two on the next day at 03:10 and 02:00: hour 3 leads with 50 s against 25 s.
      {IncidentKind::LocalOutage,
       day + 86400 + 3 * 3600 + 600,
       day + 86400 + 3 * 3600 + 620,
       {0, 1, 2, 3, 4},
       0},
      {IncidentKind::LocalOutage,
       day + 86400 + 2 * 3600,
       day + 86400 + 2 * 3600 + 15,
       {0, 1, 2, 3, 4},
       0},
      // Not the own line.
      {IncidentKind::LocationOutage, day + 3600, day + 7200, {1}, 0},
  };
  const OwnLine all = OwnLineIn(incidents, {});
  EXPECT_EQ(all.outages, 3u);
  EXPECT_EQ(all.totalS, 75);
  EXPECT_EQ(all.longestS, 40);
  EXPECT_EQ(all.worstHour, 3);
  EXPECT_EQ(all.worstHourS, 50u);

  // A range that cuts the first outage counts only its part inside.
  const OwnLine cut = OwnLineIn(incidents, {day + 3 * 3600, day + 86400});
  EXPECT_EQ(cut.outages, 1u);
  EXPECT_EQ(cut.totalS, 30);
  EXPECT_EQ(cut.worstHour, 3);

  const OwnLine none = OwnLineIn(incidents, {day + 4 * 3600, day + 5 * 3600});
  EXPECT_EQ(none.outages, 0u);
  EXPECT_FALSE(none.worstHour);
}

}  // namespace
}  // namespace vq::htmlreport
