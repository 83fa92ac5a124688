/*
 * Picks the ticks and labels of a time axis over [from, to). Fixed steps from a second to two
 * weeks are tried first, then 1, 2, 3 or 6 calendar months, then whole years, and the first step
 * that gives no more than maxTicks ticks is used. Fixed-step ticks fall on multiples of the step,
 * or on midnights for steps over a day, and their label format depends on the step and on whether
 * the span crosses a day or a year. Calendar ticks fall on the first of a month through
 * CivilFromLocalSeconds and DaysFromCivil.
 */
#include "trace/draw/TimeAxis.h"

#include <cstdio>

namespace vq::trace {
namespace {

constexpr LocalSeconds Steps[] = {1,     2,     5,     10,    15,     30,     60,
                                  120,   300,   600,   900,   1800,   3600,   7200,
                                  10800, 21600, 43200, 86400, 172800, 604800, 1209600};
constexpr int MonthSteps[] = {1, 2, 3, 6};
constexpr const char* Months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                  "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr LocalSeconds AverageMonth = 2629746;  // a Gregorian year over 12

LocalSeconds FloorTo(LocalSeconds t, LocalSeconds step) {
  const LocalSeconds r = t % step;
  // The % operator truncates toward zero, so negative times are corrected down: t = -5 with step
  // 10 gives r = -5 and a result of -10.
  return r < 0 ? t - r - step : t - r;
}

std::string Label(LocalSeconds at, LocalSeconds step, bool withDay, bool withYear) {
  const CivilTime t = CivilFromLocalSeconds(at);
  char text[48];
  const char* month = Months[t.month - 1];
  if (step >= SecondsPerDay) {
    if (withYear) {
      std::snprintf(text, sizeof text, "%d %s %d", t.day, month, t.year);
    } else {
      std::snprintf(text, sizeof text, "%d %s", t.day, month);
    }
  } else if (step < 60) {
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", t.hour, t.minute, t.second);
  } else if (withDay) {
    std::snprintf(text, sizeof text, "%d %s %02d:%02d", t.day, month, t.hour, t.minute);
  } else {
    std::snprintf(text, sizeof text, "%02d:%02d", t.hour, t.minute);
  }
  return text;
}

LocalSeconds StartOfMonth(std::int64_t monthIndex) {
  // This floor division keeps the month in 0 to 11 for negative indices: -1 gives year -1 and
  // month 12.
  const std::int64_t year = monthIndex >= 0 ? monthIndex / 12 : (monthIndex - 11) / 12;
  const int month = static_cast<int>(monthIndex - year * 12) + 1;
  return DaysFromCivil(static_cast<int>(year), month, 1) * SecondsPerDay;
}

// Ticks on the first of every `months`-th month (counted from year 0, so they stay round).
std::vector<TimeTick> CalendarTicks(LocalSeconds from, LocalSeconds to, std::int64_t months,
                                    int maxTicks) {
  std::vector<TimeTick> ticks;
  const CivilTime first = CivilFromLocalSeconds(from);
  std::int64_t index = static_cast<std::int64_t>(first.year) * 12 + (first.month - 1);
  // The index is rounded down to a multiple of months, counted from year 0. For example, index 14
  // with months 6 becomes 12, a January.
  index -= ((index % months) + months) % months;
  for (; static_cast<int>(ticks.size()) < maxTicks; index += months) {
    const LocalSeconds at = StartOfMonth(index);
    if (at >= to) break;
    // The rounded-down month can start before the view, so ticks before from are skipped rather
    // than drawn off the axis.
    if (at < from) continue;
    const CivilTime t = CivilFromLocalSeconds(at);
    char text[32];
    // Steps of whole years are labelled by the year alone.
    if (months % 12 == 0) {
      std::snprintf(text, sizeof text, "%d", t.year);
    } else {
      std::snprintf(text, sizeof text, "%s %d", Months[t.month - 1], t.year);
    }
    ticks.push_back({at, text});
  }
  return ticks;
}

}  // namespace

std::vector<TimeTick> TimeTicks(LocalSeconds from, LocalSeconds to, int maxTicks) {
  std::vector<TimeTick> ticks;
  if (to <= from || maxTicks < 1) return ticks;
  const LocalSeconds span = to - from;
  for (const LocalSeconds step : Steps) {
    // For example, a span of 3600 with maxTicks 10 rejects 300 (12 ticks) and takes 600, giving 6
    // ticks.
    if (span / step > maxTicks) continue;
    // Week steps start on whole days too: the local clock has its midnights at whole days.
    const LocalSeconds align = step > SecondsPerDay ? SecondsPerDay : step;
    // The day is added to sub-day labels only when the view's first and last seconds fall on
    // different local days.
    const bool withDay = FloorTo(from, SecondsPerDay) != FloorTo(to - 1, SecondsPerDay);
    const bool withYear = CivilFromLocalSeconds(from).year != CivilFromLocalSeconds(to - 1).year;
    for (LocalSeconds at = FloorTo(from, align);
         at < to && static_cast<int>(ticks.size()) < maxTicks; at += step) {
      if (at >= from) ticks.push_back({at, Label(at, step, withDay, withYear)});
    }
    return ticks;
  }
  for (const int months : MonthSteps) {
    // AverageMonth only sizes the step; the ticks themselves come from the real calendar.
    if (span / (months * AverageMonth) <= maxTicks) {
      return CalendarTicks(from, to, months, maxTicks);
    }
  }
  // Years in steps of 1, 2, 5, 10, 20, 50 …, the first that fits.
  std::int64_t years = 1;
  // The years == 1 test forces the first pass. For a span of 30 years with maxTicks 10, 1 and 2
  // years give 30 and 15 ticks, and 5 gives 6, so the loop stops.
  for (std::int64_t decade = 1; years == 1 || span / (years * 12 * AverageMonth) > maxTicks;
       decade *= 10) {
    for (const int m : {1, 2, 5}) {
      years = m * decade;
      if (span / (years * 12 * AverageMonth) <= maxTicks) break;
    }
    if (span / (years * 12 * AverageMonth) <= maxTicks) break;
  }
  return CalendarTicks(from, to, years * 12, maxTicks);
}

}  // namespace vq::trace
