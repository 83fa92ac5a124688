/*
 * Builds the ticks for a time axis: the smallest step from a fixed table that splits the span into
 * at most maxTicks intervals is chosen, the first tick is floored to that step (or to a day for
 * longer steps), and ticks repeat by that step up to the end. Labels pick their form from the step
 * size and from whether the span crosses a day or year.
 */
#include "viewer/TimeTicks.h"

#include <cstdio>

namespace vq::viewer {
namespace {

using trace::LocalSeconds;

constexpr LocalSeconds Steps[] = {1,     2,     5,      10,     15,      30,     60,    120,
                                  300,   600,   900,    1800,   3600,    7200,   10800, 21600,
                                  43200, 86400, 172800, 604800, 1209600, 2419200};
constexpr const char* Months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                  "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Floors toward negative infinity, also for negative times: t = -5, step = 60 gives r = -5 and
// returns -5 + 5 - 60 = -60.
LocalSeconds FloorTo(LocalSeconds t, LocalSeconds step) {
  const LocalSeconds r = t % step;
  return r < 0 ? t - r - step : t - r;
}

std::string Label(LocalSeconds at, LocalSeconds step, bool withDay, bool withYear) {
  const trace::CivilTime t = trace::CivilFromLocalSeconds(at);
  char text[40];
  const char* month = Months[t.month - 1];
  if (step >= trace::SecondsPerDay) {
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

}  // namespace

std::vector<TimeTick> TimeTicks(LocalSeconds from, LocalSeconds to, int maxTicks) {
  std::vector<TimeTick> ticks;
  if (to <= from || maxTicks < 1) return ticks;
  // Falls back to the largest step when none keeps the count within maxTicks.
  LocalSeconds step = Steps[sizeof Steps / sizeof Steps[0] - 1];
  for (const LocalSeconds s : Steps) {
    // For example, a span of 3600 s with maxTicks 10: a 300 s step gives 12 intervals (too many),
    // so 600 s is chosen with 6.
    if ((to - from) / s <= maxTicks) {
      step = s;
      break;
    }
  }
  // Week steps start on whole days too: the local clock has its midnights at whole days.
  const LocalSeconds align = step > trace::SecondsPerDay ? trace::SecondsPerDay : step;
  // Compares the day of the first second with the day of the last second, to - 1, so a view ending
  // exactly at midnight counts as one day.
  const bool withDay = FloorTo(from, trace::SecondsPerDay) != FloorTo(to - 1, trace::SecondsPerDay);
  const bool withYear =
      trace::CivilFromLocalSeconds(from).year != trace::CivilFromLocalSeconds(to - 1).year;
  for (LocalSeconds at = FloorTo(from, align); at < to; at += step) {
    // The floored start can fall before from; those ticks are skipped.
    if (at >= from) ticks.push_back({at, Label(at, step, withDay, withYear)});
  }
  return ticks;
}

}  // namespace vq::viewer
