/*
 * Tests the metrics text built from a board. It covers milliseconds turned into seconds, escaping
 * of label values, each location's counters and gauges, the latency histogram, the alert families,
 * and the HELP and TYPE lines that head every family. The fixture fills location 3, labelled
 * CEU-5, with known counters and four latency samples. It then renders the text with a fixed start
 * time and version and splits it into lines.
 */
#include "live/MetricsText.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "tests/live/ReportTestSupport.h"

namespace vq {
namespace {

TEST(MetricsText, MillisecondsBecomeSecondsInTheShortestForm) {
  struct Case {
    std::int64_t ms;
    const char* seconds;
  };
  // Outputs use the shortest decimal form: trailing zeros are dropped, whole seconds have no
  // point, and the sign is kept. The 13-digit case shows no floating-point rounding of the last
  // millisecond.
  const Case cases[] = {{0, "0"},
                        {5, "0.005"},
                        {10, "0.01"},
                        {47, "0.047"},
                        {75, "0.075"},
                        {100, "0.1"},
                        {999, "0.999"},
                        {1000, "1"},
                        {1500, "1.5"},
                        {-20, "-0.02"},
                        {1797427570091, "1797427570.091"}};
  for (const Case& c : cases) EXPECT_EQ(MillisecondsAsSeconds(c.ms), c.seconds) << c.ms;
}

TEST(MetricsText, LabelValuesEscapeBackslashQuoteAndLineFeed) {
  EXPECT_EQ(EscapeLabelValue("CEU-5"), "CEU-5");
  // A backslash doubles, a quote gains a backslash, and a line feed becomes backslash-n. The
  // expected literal is written in C++ escape form.
  EXPECT_EQ(EscapeLabelValue("a\\b\"c\nd"), "a\\\\b\\\"c\\nd");
}

class MetricsTextBoard : public ::testing::Test {
 protected:
  MetricsTextBoard() {
    test::LabelBoard(board_);
    board_.PacketCount[3].store(120);
    board_.DropCount[3].store(7);
    board_.LastLatency[3].store(47);
    board_.AvgLatency[3].store(52);
    // The samples 4, 47, 48 and 999 ms fall at or under the bounds 0.005, 0.05, 0.05 and 1. That
    // gives cumulative counts of 1, 3 and 4 and a sum of 1.098 s.
    for (const Milliseconds sample : {4, 47, 48, 999}) RecordLatency(board_.Latency[3], sample);
    board_.SimultaneousDrops = 2;
  }
  std::vector<std::string> Lines(bool measuring, AlertStates alerts = {}) const {
    std::vector<std::string> lines =
        test::Split(BuildMetricsText(board_, {.measuring = measuring,
                                              .startTimeMs = 1797427570091,
                                              .version = "1.0",
                                              .alerts = alerts}),
                    "\n");
    // A final line feed leaves an empty last piece after Split; it is checked and then dropped.
    EXPECT_EQ(lines.back(), "") << "the text ends with a line feed";
    lines.pop_back();
    return lines;
  }
  static bool Has(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }

  MeasurementBoard board_;
};

TEST_F(MetricsTextBoard, EveryLocationHasItsCountersAndLatenciesInSeconds) {
  const auto lines = Lines(true);
  // CEU-5's label set exactly as it appears in each of that location's samples.
  const std::string ceu5 = "{location=\"CEU-5\",host=\"ceu-5.iax.velquor.net\"}";
  for (const std::string& line :
       {"velquor_probes_total" + ceu5 + " 120", "velquor_drops_total" + ceu5 + " 7",
        "velquor_last_latency_seconds" + ceu5 + " 0.047",
        "velquor_average_latency_seconds" + ceu5 + " 0.052",
        std::string(
            "velquor_probes_total{location=\"Nordic-1\",host=\"nordic-1.iax.velquor.net\"} 0"),
        std::string("velquor_simultaneous_drops_total 2"), std::string("velquor_measuring 1"),
        std::string("velquor_start_time_seconds 1797427570.091"),
        std::string("velquor_build_info{version=\"1.0\"} 1")}) {
    EXPECT_TRUE(Has(lines, line)) << line;
  }
  // With measuring false, the measuring gauge reads 0.
  EXPECT_TRUE(Has(Lines(false), "velquor_measuring 0"));

  int probeSamples = 0;
  // Each matching line adds 1, so this counts the probes_total samples, and there must be exactly
  // one per location.
  for (const std::string& line : lines) probeSamples += line.starts_with("velquor_probes_total{");
  EXPECT_EQ(probeSamples, LocationCount);
}

TEST_F(MetricsTextBoard, TheHistogramIsCumulativeAndEndsWithInfSumAndCount) {
  const auto lines = Lines(true);
  const std::string labels = "location=\"CEU-5\",host=\"ceu-5.iax.velquor.net\"";
  const std::pair<const char*, int> buckets[] = {
      {"0.005", 1}, {"0.01", 1}, {"0.02", 1}, {"0.03", 1}, {"0.05", 3}, {"0.075", 3}, {"0.1", 3},
      {"0.15", 3},  {"0.2", 3},  {"0.3", 3},  {"0.5", 3},  {"1", 4},    {"+Inf", 4}};
  // Each bucket line carries the location's labels plus le. Counts never fall as the bound rises,
  // and +Inf equals the sample count.
  for (const auto& [bound, count] : buckets) {
    const std::string line = "velquor_latency_seconds_bucket{" + labels + ",le=\"" + bound +
                             "\"} " + std::to_string(count);
    EXPECT_TRUE(Has(lines, line)) << line;
  }
  EXPECT_TRUE(Has(lines, "velquor_latency_seconds_sum{" + labels + "} 1.098"));
  EXPECT_TRUE(Has(lines, "velquor_latency_seconds_count{" + labels + "} 4"));
}

TEST_F(MetricsTextBoard, TheEventsStatesAreGaugesAndTheRouteChangesACounter) {
  const std::string ceu5 = "{location=\"CEU-5\",host=\"ceu-5.iax.velquor.net\"}";
  const std::string nordic1 = "{location=\"Nordic-1\",host=\"nordic-1.iax.velquor.net\"}";
  for (const std::string& line :
       {"velquor_location_outage" + ceu5 + " 0", "velquor_heavy_loss" + ceu5 + " 0",
        "velquor_route_changes_total" + ceu5 + " 0", std::string("velquor_local_outage 0"),
        std::string("velquor_heavy_loss_all_locations 0")}) {
    // With no alerts set, every alert gauge and the route-change counter read 0.
    EXPECT_TRUE(Has(Lines(true), line)) << line;
  }
  AlertStates alerts;
  // Index 3 is CEU-5 and index 1 is Nordic-1, as the expected labels below show.
  alerts.locationOutage[3] = true;
  alerts.heavyLoss[1] = true;
  alerts.routeChanges[3] = 4;
  alerts.localOutage = true;
  alerts.heavyLossAll = true;
  const auto lines = Lines(true, alerts);
  for (const std::string& line :
       {"velquor_location_outage" + ceu5 + " 1", "velquor_location_outage" + nordic1 + " 0",
        "velquor_heavy_loss" + nordic1 + " 1", "velquor_heavy_loss" + ceu5 + " 0",
        "velquor_route_changes_total" + ceu5 + " 4", std::string("velquor_local_outage 1"),
        std::string("velquor_heavy_loss_all_locations 1")}) {
    EXPECT_TRUE(Has(lines, line)) << line;
  }
}

TEST_F(MetricsTextBoard, EveryFamilyHasHelpAndTypeBeforeItsSamples) {
  const std::pair<const char*, const char*> families[] = {
      {"velquor_probes_total", "counter"},
      {"velquor_drops_total", "counter"},
      {"velquor_last_latency_seconds", "gauge"},
      {"velquor_average_latency_seconds", "gauge"},
      {"velquor_jitter_seconds", "gauge"},
      {"velquor_estimated_mos", "gauge"},
      {"velquor_latency_seconds", "histogram"},
      {"velquor_location_outage", "gauge"},
      {"velquor_heavy_loss", "gauge"},
      {"velquor_route_changes_total", "counter"},
      {"velquor_local_outage", "gauge"},
      {"velquor_heavy_loss_all_locations", "gauge"},
      {"velquor_simultaneous_drops_total", "counter"},
      {"velquor_measuring", "gauge"},
      {"velquor_start_time_seconds", "gauge"},
      {"velquor_build_info", "gauge"}};
  const auto lines = Lines(true);
  std::set<std::string> typed;
  std::string current;
  // Tracks the family named by the latest TYPE line. Every sample must start with that name, so a
  // sample before its TYPE line, or inside another family, fails. Histogram samples pass because
  // _bucket, _sum and _count extend the family name.
  for (const std::string& line : lines) {
    if (line.starts_with("# HELP ")) continue;
    if (line.starts_with("# TYPE ")) {
      // Takes the name between "# TYPE " and the next space, while the set keeps "name type" to
      // check the declared type.
      current = line.substr(7, line.find(' ', 7) - 7);
      typed.insert(line.substr(7));
      continue;
    }
    EXPECT_TRUE(line.starts_with(current)) << line << " outside its family " << current;
  }
  for (const auto& [name, type] : families) {
    EXPECT_TRUE(typed.contains(std::string(name) + " " + type)) << name;
    // Each family has exactly one HELP line.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [&](const std::string& line) {
                              return line.starts_with("# HELP " + std::string(name) + " ");
                            }),
              1)
        << name;
  }
  // Equal sizes mean that no TYPE line names a family missing from the table.
  EXPECT_EQ(typed.size(), std::size(families));
}

}  // namespace
}  // namespace vq
