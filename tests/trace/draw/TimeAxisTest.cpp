// The time axis shared by the window and the report.

#include "trace/draw/TimeAxis.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vq::trace {
namespace {

std::vector<std::string> Labels(LocalSeconds from, LocalSeconds to, int maxTicks) {
  std::vector<std::string> labels;
  for (const TimeTick& tick : TimeTicks(from, to, maxTicks)) labels.push_back(tick.label);
  return labels;
}

TEST(TimeAxisTest, TicksAreRoundClockTimesWithTheDayOnceTheViewSpansDays) {
  const LocalSeconds day = *ParseIso("2026-12-16T00:00:00");
  const struct {
    LocalSeconds from;
    LocalSeconds to;
    int maxTicks;
    std::vector<std::string> labels;
  } cases[] = {
      {day + 14 * 3600 + 7, day + 14 * 3600 + 3600, 4, {"14:15", "14:30", "14:45"}},
      {day + 50, day + 100, 3, {"00:01:00", "00:01:15", "00:01:30"}},
      {day - 7200, day + 7201, 3, {"15 Dec 22:00", "16 Dec 00:00", "16 Dec 02:00"}},
      {day, day + 3 * 86400, 3, {"16 Dec", "17 Dec", "18 Dec"}},
      // Past weeks, the first of months; past years, whole years.
      {day, *ParseIso("2027-04-02"), 4, {"Jan 2027", "Feb 2027", "Mar 2027", "Apr 2027"}},
      {day, *ParseIso("2027-12-31"), 4, {"Jan 2027", "Apr 2027", "Jul 2027", "Oct 2027"}},
      {day, *ParseIso("2031-06-01"), 3, {"2028", "2030"}},
      // Exactly a whole number of steps: no tick more than asked.
      {day, day + 4 * 3600, 4, {"00:00", "01:00", "02:00", "03:00"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Labels(c.from, c.to, c.maxTicks), c.labels) << FormatIso(c.from);
  }
}

// One row's year damaged (2026 read as 6026) stretched a log over four thousand years: the
// axis laid out a label for every four weeks of them and the --png never finished.
TEST(TimeAxisTest, AnySpanGetsABoundedNumberOfRoundTicksInOrder) {
  const LocalSeconds start = *ParseIso("2026-12-16T09:00:00");
  const LocalSeconds ends[] = {start + 1, start + 61, *ParseIso("2027-01-20"),
                               *ParseIso("6026-12-16T09:00:00"), *ParseIso("9999-12-31")};
  for (const LocalSeconds end : ends) {
    for (const int maxTicks : {1, 2, 7, 16, 40}) {
      const std::vector<TimeTick> ticks = TimeTicks(start, end, maxTicks);
      EXPECT_LE(static_cast<int>(ticks.size()), maxTicks) << FormatIso(end) << " " << maxTicks;
      for (std::size_t i = 0; i < ticks.size(); ++i) {
        EXPECT_GE(ticks[i].at, start);
        EXPECT_LT(ticks[i].at, end);
        if (i > 0) {
          EXPECT_GT(ticks[i].at, ticks[i - 1].at);
        }
      }
    }
  }
  const std::vector<std::string> millennia = Labels(start, *ParseIso("6026-12-16T09:00:00"), 8);
  EXPECT_EQ(millennia, (std::vector<std::string>{"2500", "3000", "3500", "4000", "4500", "5000",
                                                 "5500", "6000"}));
}

TEST(TimeAxisTest, AnEmptyOrBackwardSpanHasNoTicks) {
  EXPECT_TRUE(TimeTicks(100, 100, 5).empty());
  EXPECT_TRUE(TimeTicks(100, 50, 5).empty());
  EXPECT_TRUE(TimeTicks(0, 100, 0).empty());
}

}  // namespace
}  // namespace vq::trace
