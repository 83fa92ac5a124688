// `--format json` parsed back with nlohmann's reader, which the Windows build has too.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "tests/support/TraceRun.h"
#include "tests/trace/TraceTestSupport.h"

namespace vq::test {
namespace {

using Json = nlohmann::json;

// Runs the command in-process, expects status 0 and parses stdout with exceptions off. Bad input
// then yields a discarded value rather than a throw. The document is returned regardless, so later
// field checks fail on their own.
Json TraceJson(const std::vector<std::string>& args) {
  const TraceOutcome run = RunTraceCommand(args);
  EXPECT_EQ(run.status, 0) << run.err;
  // Not JSON, or not UTF-8, is discarded.
  Json document = Json::parse(run.out, nullptr, false);
  EXPECT_FALSE(document.is_discarded()) << run.out;
  EXPECT_TRUE(document.is_object());
  return document;
}

// Four plants in 1800 s from 09:00. The 100 s gap at 1000 s leaves 1700 covered seconds, and the
// local outage at 600 s runs from 09:10:00 to 09:10:12.
TEST(TraceJsonTest, HoldsTheSummaryAndTheIncidents) {
  TempDir folder;
  loggen::LogRecipe recipe;
  recipe.start = At("2026-12-16T09:00:00");
  recipe.seconds = 1800;
  recipe.labels = {"Ärhus \"1\"", "B", "C", "D", "E", "F", "G"};
  recipe.plants = {{loggen::PlantKind::LocalOutage, 600, 12},
                   {loggen::PlantKind::LocationOutage, 700, 4, 6},
                   {loggen::PlantKind::LatencySpike, 900, 10, 3, 500},
                   {loggen::PlantKind::Gap, 1000, 100}};
  const std::string path = (folder.Path() / "log.csv").string();
  WriteFile(path, loggen::LogText(recipe));
  // The in-process summary of the same file supplies the expected per-location values.
  const ReadLog log(path);

  Json json = TraceJson({path, "--format", "json"});
  EXPECT_EQ(json["runs"], 1);
  EXPECT_EQ(json["covered_s"], 1700);
  EXPECT_EQ(json["gap_s"], 100);
  EXPECT_EQ(json["local_outage_s"], 12);
  EXPECT_EQ(json["skipped_lines"], 0);
  EXPECT_TRUE(json["first_skipped_line"].is_null());
  EXPECT_EQ(json["from"], "2026-12-16T09:00:00");
  // 09:00:00 plus 1799 s, the last logged second.
  EXPECT_EQ(json["to"], "2026-12-16T09:29:59");

  Json& locations = json["locations"];
  ASSERT_EQ(locations.size(), 7u);
  // JSON lists locations in rank order; byRank[r] maps rank r to the summary's location index.
  for (int r = 0; r < 7; ++r) {
    Json& l = locations[r];
    const trace::LocationSummary& expected = log.summary.locations[log.summary.byRank[r]];
    EXPECT_EQ(l["rank"], r + 1);
    EXPECT_EQ(l["label"], expected.label);
    EXPECT_EQ(l["seconds"], expected.seconds);
    EXPECT_EQ(l["samples"], expected.samples);
    EXPECT_EQ(l["median_ms"], expected.medianMs);
    EXPECT_EQ(l["p95_ms"], expected.p95Ms);
    EXPECT_EQ(l["max_ms"], expected.maxMs);
    EXPECT_NEAR(l["jitter_ms"].get<double>(), expected.jitterMs, 0.01);
    EXPECT_EQ(l["drops"], expected.drops);
    EXPECT_NEAR(l["drops_per_hour"].get<double>(), expected.dropsPerHour, 0.001);
    EXPECT_EQ(l["loss_seconds"], expected.lossSeconds);
    EXPECT_EQ(l["longest_outage_s"], expected.longestOutageS);
    EXPECT_EQ(l["stray_drops"], expected.strayDrops);
    EXPECT_NEAR(l["probes_est"].get<double>(), expected.probesEst, 0.1);
    EXPECT_NEAR(l["loss_pct"].get<double>(), expected.lossPct, 0.0001);
    EXPECT_NEAR(l["r_factor"].get<double>(), expected.rFactor, 0.01);
    EXPECT_NEAR(l["mos"].get<double>(), expected.mos, 0.001);
  }
  // The local outage is the user's line: G's own four drops are the only loss charged.
  EXPECT_GT(locations[6]["loss_pct"].get<double>(), 0.0);
  EXPECT_EQ(locations[6]["label"], "G");
  for (int r = 0; r < 6; ++r) EXPECT_EQ(locations[r]["loss_pct"].get<double>(), 0.0);

  Json& hours = json["hours"];
  // Every logged second falls in hour 9, so there is one hour entry and its seconds equal
  // covered_s.
  ASSERT_EQ(hours.size(), 1u);
  Json& nine = hours[0];
  EXPECT_EQ(nine["hour"], 9);
  EXPECT_EQ(nine["seconds"], 1700);
  EXPECT_EQ(nine["local_outage_s"], 12);
  Json& inNine = nine["locations"];
  ASSERT_EQ(inNine.size(), 7u);
  EXPECT_EQ(inNine[6]["label"], "G");
  // That single hour spans the whole log, so its MOS matches the overall one to within rounding.
  EXPECT_NEAR(inNine[6]["mos"].get<double>(), locations[6]["mos"].get<double>(), 0.0005);
  EXPECT_EQ(json["best"], locations[0]["label"]);

  Json& incidents = json["incidents"];
  // Three planted events become incidents; the gap is counted in gap_s, not listed.
  ASSERT_EQ(incidents.size(), 3u);
  Json& local = incidents[0];
  EXPECT_EQ(local["kind"], "local_outage");
  EXPECT_EQ(local["start"], "2026-12-16T09:10:00");
  EXPECT_EQ(local["end"], "2026-12-16T09:10:12");
  EXPECT_EQ(local["duration_s"], 12);
  EXPECT_EQ(local["locations"].size(), 6u);
  EXPECT_EQ(local["locations"][0], "Ärhus \"1\"");
  // peak_ms is null for an incident that is not a latency spike.
  EXPECT_TRUE(local["peak_ms"].is_null());
  Json& outage = incidents[1];
  EXPECT_EQ(outage["kind"], "location_outage");
  EXPECT_EQ(outage["locations"][0], "G");
  Json& spike = incidents[2];
  EXPECT_EQ(spike["kind"], "latency_spike");
  EXPECT_EQ(spike["peak_ms"], 500);
  EXPECT_EQ(spike["duration_s"], 10);

  // A range: only its seconds and the incidents that touch it.
  Json range =
      TraceJson({path, "--format=json", "--from", "2026-12-16T09:10:00", "--to=2026-12-16T09:11"});
  // 60 s is 09:10:00 through 09:10:59, so the --to instant itself is not counted. The 12 s outage
  // lies wholly inside.
  EXPECT_EQ(range["covered_s"], 60);
  EXPECT_EQ(range["incidents"].size(), 1u);
  EXPECT_EQ(range["local_outage_s"], 12);
}

// The label reaches JSON as valid UTF-8 (the high bytes read as Windows-1252) and as the
// very same text, markup and quotes included.
TEST(TraceJsonTest, AHostileLabelComesOutAsTheSameTextInValidJson) {
  // The first label holds markup, quote characters and high bytes. It must come out as the same
  // characters, escaped only as JSON requires.
  TempDir folder;
  loggen::LogRecipe recipe;
  recipe.start = At("2026-12-16T09:00:00");
  recipe.seconds = 60;
  recipe.labels = {HostileLabel(), "B", "C", "D", "E", "F", "G"};
  recipe.plants = {{loggen::PlantKind::LocalOutage, 20, 5}};
  const std::string path = (folder.Path() / "log.csv").string();
  WriteFile(path, loggen::LogText(recipe));

  Json json = TraceJson({path, "--format", "json"});
  std::string want = "<script>document.title='pwned'</script>\"&amp]]><!--";
  want += std::string(
      "\u20AC\uFFFD\u201A\u0192\u201E\u2026\u2020\u2021\u02C6\u2030\u0160"
      "\u2039\u0152\uFFFD\u017D\uFFFD\uFFFD\u2018\u2019\u201C\u201D"
      "\u2022\u2013\u2014\u02DC\u2122\u0161\u203A\u0153\uFFFD\u017E"
      "\u0178");
  // Latin-1 from 0xA0 up, as UTF-8.
  for (int c = 0xA0; c <= 0xFF; ++c) {
    // Code points 0xA0–0xFF take two UTF-8 bytes: 0xA0 gives 0xC2 0xA0, and 0xFF gives 0xC3 0xBF.
    want += static_cast<char>(0xC0 | (c >> 6));
    want += static_cast<char>(0x80 | (c & 0x3F));
  }
  bool found = false;
  // The label's rank is not fixed, so every location is searched.
  for (Json& entry : json["locations"]) {
    if (entry["label"] == want) found = true;
  }
  EXPECT_TRUE(found);
  // The only incident is the local outage at 20 s, and this label comes first in its list of
  // locations.
  EXPECT_EQ(json["incidents"][0]["locations"][0], want);
}

}  // namespace
}  // namespace vq::test
