#pragma once

#include <vector>

#include "loggen/LogGenerator.h"
#include "trace/analysis/Incidents.h"
#include "trace/log/LocalTime.h"
#include "trace/log/LogReader.h"
#include "trace/time/Timeline.h"

namespace vq::test {

// Two hours from 2024-10-04 09:00:00, with a local outage 600..900 s, location 3's outage
// 1500..1590 s, a stop 3000..3700 s and location 2's spike to 480 ms at 5000..5020 s: the log
// the geometry tests draw and fold.
inline constexpr trace::LocalSeconds TwoHoursStart = 20000 * trace::SecondsPerDay + 9 * 3600;

inline loggen::LogRecipe TwoHourRecipe() {
  loggen::LogRecipe recipe;
  recipe.start = TwoHoursStart;
  recipe.seconds = 7200;
  recipe.plants = {{loggen::PlantKind::LocalOutage, 600, 300},
                   {loggen::PlantKind::LocationOutage, 1500, 90, 3},
                   {loggen::PlantKind::Gap, 3000, 700},
                   {loggen::PlantKind::LatencySpike, 5000, 20, 2, 480}};
  return recipe;
}

struct TwoHourTrace {
  trace::LogReader reader;
  std::vector<trace::TimedBlock> timeline;
  std::vector<trace::Incident> incidents;
};

// Read once, for every test that only looks.
inline const TwoHourTrace& TwoHours() {
  static const TwoHourTrace trace = [] {
    TwoHourTrace t;
    t.reader.ReadLines(loggen::LogText(TwoHourRecipe()));
    t.timeline = trace::PlaceOnClock(t.reader.Columns());
    t.incidents = trace::FindIncidents(t.reader.Columns(), t.timeline);
    return t;
  }();
  return trace;
}

}  // namespace vq::test
