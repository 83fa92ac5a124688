// Incidents found a slice at a time are the incidents of one run over each clock segment:
// every incident, in the same order, whatever the slices' size and however the clock runs.

#include <gtest/gtest.h>

#include <array>
#include <limits>
#include <optional>
#include <sstream>
#include <string>
#include <tuple>

#include "loggen/LogGenerator.h"
#include "output/SummaryJson.h"
#include "output/SummaryText.h"
#include "tests/trace/PathTestSupport.h"
#include "tests/trace/TraceTestSupport.h"
#include "trace/analysis/Incidents.h"
#include "trace/paths/SummaryPaths.h"

namespace vq::test {
namespace {

using loggen::LogRecipe;
using loggen::Plant;
using loggen::PlantKind;

std::vector<trace::Incident> Sliced(const ReadLog& log, trace::RowIndex sliceRows) {
  std::vector<trace::Incident> found;
  trace::ForEachIncident(
      log.reader.Columns(), log.timeline,
      [&](const trace::Incident& incident) { found.push_back(incident); }, sliceRows);
  return found;
}

// Pieces of generated log one after another in the file, each starting where its recipe
// says: later, earlier (the clock set back) or a few seconds back (within the tolerance).
std::string Pieces(std::vector<LogRecipe> recipes) {
  std::string text;
  for (std::size_t i = 0; i < recipes.size(); ++i) {
    recipes[i].header = i == 0;
    recipes[i].seed = static_cast<std::uint32_t>(i + 1);
    text += loggen::LogText(recipes[i]);
  }
  return text;
}

// Rows whose latency level changes every minute, with samples near twice the level now and
// then and short bursts of loss: whether a sample is a spike turns on its window's exact
// median, so a finder that saw too little of the window, before or after, would differ.
std::string Restless(trace::LocalSeconds start, std::int64_t seconds, std::uint32_t seed) {
  std::string text;
  std::array<int, trace::SeriesCount> drops{};
  std::uint32_t random = seed * 2654435761u + 1;
  const auto next = [&] {
    random = random * 1664525u + 1013904223u;
    return random >> 8;
  };
  for (std::int64_t i = 0; i < seconds; ++i) {
    const trace::LocalSeconds t = start + i;
    const std::string iso = trace::FormatIso(t);  // 2026-12-16T14:00:00
    text += iso.substr(8, 2) + "." + iso.substr(5, 2) + "." + iso.substr(0, 4) + ";" +
            iso.substr(11, 8);
    std::string counts;
    for (int k = 0; k < trace::SeriesCount; ++k) {
      const int level = 20 + 25 * static_cast<int>((t / 60 * (k + 3) + t / 3600) % 6);
      int ms = level + static_cast<int>(next() % 9);
      if (next() % 11 == 0) ms = 2 * level + static_cast<int>(next() % 100) - 50;
      if (next() % 400 == 0) drops[k] += 1 + static_cast<int>(next() % 3);
      text += ";" + std::to_string(ms);
      counts += ";" + std::to_string(drops[k]);
    }
    // Now and then the user's own line: most locations at once.
    if (next() % 900 == 0) {
      for (int k = 0; k < 6; ++k) ++drops[k];
    }
    text += counts + "\r\n";
  }
  return text;
}

LogRecipe Busy(trace::LocalSeconds start, std::int64_t seconds) {
  LogRecipe recipe;
  recipe.start = start;
  recipe.seconds = seconds;
  recipe.randomDropsPerHour = 30;
  recipe.plants = loggen::ScatterPlants(seconds, 400, 7);
  return recipe;
}

TEST(IncidentSlicesTest, SameIncidentsWhateverTheSlices) {
  const trace::LocalSeconds t0 = At("2026-12-16T00:00:00");
  LogRecipe spiky = Busy(t0, 4 * 3600);
  spiky.spikeEverySeconds = 4;
  LogRecipe longOutages = Busy(t0, 6 * 3600);
  // Outages and spikes that run across many cuts, one to the log's end.
  longOutages.plants = {{PlantKind::LocationOutage, 3000, 9000, 2},
                        {PlantKind::LatencySpike, 14000, 2500, 5, 400},
                        {PlantKind::LocalOutage, 17990, 30},
                        {PlantKind::LocationOutage, 20000, 1600, 0}};
  std::vector<LogRecipe> manySegments;
  for (int i = 0; i < 12; ++i) manySegments.push_back(Busy(t0 + i * 900, 1500));
  std::vector<LogRecipe> creeping;  // the clock a few seconds back again and again
  for (int i = 0; i < 40; ++i) {
    creeping.push_back(Busy(t0 + i * 30, 33));
    creeping.back().spikeEverySeconds = 4;
  }
  std::vector<LogRecipe> nudged;  // now and then a second or two back, within the tolerance
  for (int i = 0; i < 8; ++i) nudged.push_back(Busy(t0 + i * 1800 - i % 3, 1800));

  struct Case {
    const char* name;
    std::string log;
  };
  const Case cases[] = {
      {"one segment with incidents of every kind", Pieces({Busy(t0, 8 * 3600)})},
      {"a restless latency", Header + Restless(t0, 6 * 3600, 1)},
      {"a restless latency, the clock set back and nudged",
       Header + Restless(t0, 3 * 3600, 2) + Restless(t0 + 2 * 3600, 2 * 3600, 3) +
           Restless(t0 + 4 * 3600 - 4, 3600, 4) + Restless(t0 + 5 * 3600 + 200, 3600, 5)},
      {"a spike every 4 s per location", Pieces({spiky})},
      {"outages longer than many slices", Pieces({longOutages})},
      {"gaps of minutes and hours",
       Pieces({Busy(t0, 3600), Busy(t0 + 3600 + 300, 3600), Busy(t0 + 5 * 3600, 5000)})},
      {"the clock set back an hour", Pieces({Busy(t0, 3 * 3600), Busy(t0 + 2 * 3600, 3 * 3600)})},
      {"twelve overlapping segments", Pieces(manySegments)},
      {"small steps back within the tolerance", Pieces(nudged)},
      {"the clock creeping back within one segment", Pieces(creeping)},
  };
  TempDir folder;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(folder.Path() / "log.csv", c.log);
    const ReadLog log(folder.Path() / "log.csv");
    const std::vector<trace::Incident> whole =
        Sliced(log, std::numeric_limits<trace::RowIndex>::max());
    ASSERT_FALSE(whole.empty());
    EXPECT_TRUE(std::is_sorted(whole.begin(), whole.end(), trace::IncidentBefore));
    for (const trace::RowIndex rows : {1u, 700u, 5000u, 30000u}) {
      SCOPED_TRACE(rows);
      const std::vector<trace::Incident> sliced = Sliced(log, rows);
      ASSERT_EQ(sliced.size(), whole.size());
      for (std::size_t i = 0; i < whole.size(); ++i) {
        const trace::Incident& a = sliced[i];
        const trace::Incident& b = whole[i];
        ASSERT_EQ(std::tie(a.start, a.end, a.kind, a.locations, a.peakMs),
                  std::tie(b.start, b.end, b.kind, b.locations, b.peakMs))
            << "incident " << i << " at " << trace::FormatIso(b.start);
      }
    }
  }
}

// A summary that keeps only the worst incidents and finds the rest again when it writes them
// says word for word what one holding them all says: the worst list, every incident, the JSON,
// with and without a path log, over the whole file and over part of it.
TEST(IncidentSlicesTest, SummaryWithoutTheIncidentsKeptWritesTheSame) {
  const trace::LocalSeconds t0 = At("2026-12-16T00:00:00");
  TempDir folder;
  WriteFile(folder.Path() / "log.csv", Pieces({Busy(t0, 8 * 3600), Busy(t0 + 7 * 3600, 2 * 3600)}) +
                                           Restless(t0 + 9 * 3600, 3600, 9));
  const ReadLog log(folder.Path() / "log.csv");
  const trace::TraceColumns& columns = log.reader.Columns();
  std::vector<trace::PathTrace> traces;
  for (std::size_t i = 0; i < log.incidents.size(); i += 7) {
    traces.push_back(MakeTrace(i % 2 == 0, CleanRoute(), "Location CEU-5", log.incidents[i].start));
  }
  const trace::PathHistory history(traces);
  const trace::TimeRange ranges[] = {{}, {t0 + 7 * 3600, t0 + 9 * 3600 + 1800}};
  for (const trace::TimeRange range : ranges) {
    SCOPED_TRACE(range.from);
    const auto written = [&](std::size_t keep, bool withPaths) {
      const trace::TraceSummary summary = trace::SummarizeFile(columns, log.timeline, range, keep);
      std::optional<trace::SummaryPaths> paths;
      if (withPaths) {
        paths = trace::PathsOfSummary(summary, history, columns, log.timeline, range);
      }
      const trace::SummaryPaths* where = paths ? &*paths : nullptr;
      std::ostringstream out;
      output::WriteSummaryText(out, summary, "log", {}, where);
      output::WriteSummaryText(out, summary, "log", {.allIncidents = true}, where);
      output::WriteSummaryJson(out, summary, {}, "log", where);
      return std::pair(out.str(), summary.findAgain != nullptr);
    };
    for (const bool withPaths : {false, true}) {
      SCOPED_TRACE(withPaths ? "with a path log" : "without");
      const auto [all, foundAgain] = written(trace::KeptIncidents, withPaths);
      ASSERT_FALSE(foundAgain);
      ASSERT_NE(all.find("more with --incidents all"), std::string::npos);
      for (const std::size_t keep : {0u, 1u, 49u, 50u, 51u, 500u}) {
        SCOPED_TRACE(keep);
        const auto [text, again] = written(keep, withPaths);
        // More than the worst listed, so at most that many kept means found again.
        if (keep <= trace::WorstIncidentsListed) {
          EXPECT_TRUE(again);
        }
        EXPECT_EQ(text, all);
      }
    }
  }
}

}  // namespace
}  // namespace vq::test
