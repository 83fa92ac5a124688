// velquor-trace with a path log beside the log: where each incident happened in the text and
// the JSON (parsed back), the route changes among the incidents, and --paths.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "tests/support/TraceRun.h"
#include "tests/trace/PathTestSupport.h"
#include "tests/trace/TraceTestSupport.h"

namespace vq::test {
namespace {

using Json = nlohmann::json;

// OtherRoute differs from CleanRoute only in its third router and its RTTs, so a change from one
// to the other is seen from hop 3.
const std::vector<std::string> OtherRoute = {"192.168.1.1 1 1 1", "100.64.0.1 5 5 5",
                                             "198.51.100.77 10 10 10", "203.0.113.50 20 20 20"};
// Nothing answers: the prober gives up five TTLs on.
const std::vector<std::string> Silent = {"- * * *", "- * * *", "- * * *",
                                         "- * * *", "- * * *", "- * * *"};
// The RTT jumps from about 5 ms to about 400 ms at hop 3, where the latency spike is to be placed.
const std::vector<std::string> SlowAt3 = {"192.168.1.1 1 1 1", "100.64.0.1 5 5 5",
                                          "198.51.100.9 400 420 410", "203.0.113.50 430 440 450"};
// A label that JSON, a terminal and a report must carry as it is.
const char* const OddLabel = "Location \"Q\\\" \xC3\xBC";

class PathsCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // And a latency spike of Nordic-7 at 09:15:00 for 10 s.
    WriteFile(LogPath(), loggen::LogText(
                             HalfHourRecipe({{loggen::PlantKind::LatencySpike, 900, 10, 3, 500}})));
  }
  std::string LogPath() const { return (folder.Path() / "vq_analytics.csv").string(); }
  std::string PathsPath() const { return (folder.Path() / "vq_paths.jsonl").string(); }

  // Ten trace lines and one torn line give 10 traces and 1 skipped line. The two silent CEU-5
  // traces at 09:10 make the local outage, and the last four lines are out of time order (09:21:00
  // comes before 09:20:30).
  void WritePaths() {
    const auto line = [](const std::vector<std::string>& hops, bool reached, const char* where,
                         const char* time) {
      return PathLine(MakeTrace(reached, hops, where), time) + "\n";
    };
    WriteFile(PathsPath(),
              line(CleanRoute(), true, "Location CEU-5", "2026-12-16T09:01:00+01:00") +
                  line(CleanRoute(), true, "Location Nordic-7", "2026-12-16T09:02:00+01:00") +
                  line(CleanRoute(), true, OddLabel, "2026-12-16T09:03:00+01:00") +
                  line(Silent, false, "Location CEU-5", "2026-12-16T09:10:01+01:00") + "{\"torn\n" +
                  line(Silent, false, "Location CEU-5", "2026-12-16T09:10:11+01:00") +
                  line(SlowAt3, true, "Location Nordic-7", "2026-12-16T09:15:02+01:00") +
                  line(OtherRoute, true, "Location CEU-5", "2026-12-16T09:20:00+01:00") +
                  line(OtherRoute, true, OddLabel, "2026-12-16T09:21:00+01:00") +
                  // A second trace on each new route: the change is confirmed.
                  line(OtherRoute, true, "Location CEU-5", "2026-12-16T09:20:30+01:00") +
                  line(OtherRoute, true, OddLabel, "2026-12-16T09:21:30+01:00"));
  }

  using Outcome = TraceOutcome;
  Outcome Trace(const std::vector<std::string>& args) { return RunTraceCommand(args, LogPath()); }
  // EXPECT rather than ASSERT lets the test go on to the parse, which throws, and so fails the
  // test, if the output is not JSON.
  Json SummaryJson() {
    const Outcome run = Trace({"--format", "json"});
    EXPECT_EQ(run.status, 0) << run.err;
    return Json::parse(run.out);
  }
  // The first incident of the kind, or nullptr; the pointer is good only as long as incidents
  // lives.
  static const Json* Find(const Json& incidents, const std::string& kind) {
    for (const Json& incident : incidents) {
      if (incident["kind"] == kind) return &incident;
    }
    return nullptr;
  }

  TempDir folder;
};

TEST_F(PathsCommandTest, JsonCarriesWhereEachIncidentHappened) {
  WritePaths();
  const Json summary = SummaryJson();
  // The path log is found beside the log without being named.
  EXPECT_EQ(summary["paths_file"], PathsPath());
  EXPECT_EQ(summary["paths_traces"], 10);
  EXPECT_EQ(summary["paths_skipped_lines"], 1);
  const Json& incidents = summary["incidents"];

  const Json* local = Find(incidents, "local_outage");
  ASSERT_TRUE(local);
  // Comparing whole objects means any field added or missing fails the test.
  EXPECT_EQ((*local)["path"],
            Json::parse(R"({"verdict":"local_network","hop":1,"address":"192.168.1.1",)"
                        R"("hops_total":4,"loss_pct":100.0,"traces":2,"access_network":false,)"
                        R"("partly_answering":[],"where":"own_network"})"));
  // How bad it was, beside where: six of seven locations cut.
  EXPECT_EQ((*local)["loss_pct"], 100.0);
  EXPECT_EQ((*local)["mos"], 1.15);

  const Json* spike = Find(incidents, "latency_spike");
  ASSERT_TRUE(spike);
  EXPECT_EQ((*spike)["path"]["verdict"], "on_the_way");
  EXPECT_EQ((*spike)["path"]["hop"], 3);
  EXPECT_EQ((*spike)["path"]["address"], "198.51.100.9");

  // Two route changes, in start order among the other incidents.
  std::vector<const Json*> changes;
  std::string lastStart;
  // The starts are ISO texts of one form, so comparing them as text compares times; the empty
  // lastStart sorts before any of them.
  for (const Json& incident : incidents) {
    EXPECT_GE(incident["start"].get<std::string>(), lastStart);
    lastStart = incident["start"];
    if (incident["kind"] == "route_change") changes.push_back(&incident);
  }
  ASSERT_EQ(changes.size(), 2u);
  const Json& ceu = *changes[0];
  EXPECT_EQ(ceu["locations"], Json::array({"Location CEU-5"}));
  // The change runs from the last trace on the old route (09:01:00) to the first on the new one
  // (09:20:00); index 2 is TTL 3.
  EXPECT_EQ(ceu["start"], "2026-12-16T09:01:00");
  EXPECT_EQ(ceu["end"], "2026-12-16T09:20:00");
  EXPECT_EQ(ceu["before"][2], Json::parse(R"({"ttl":3,"addresses":["198.51.100.9"]})"));
  EXPECT_EQ(ceu["after"][2], Json::parse(R"({"ttl":3,"addresses":["198.51.100.77"]})"));
  ASSERT_TRUE(ceu["latency_change_ms"].is_number_integer());
  // The change is given in whole milliseconds, after minus before.
  EXPECT_EQ(ceu["latency_change_ms"].get<int>(),
            ceu["median_after_ms"].get<int>() - ceu["median_before_ms"].get<int>());
  EXPECT_NEAR(ceu["median_before_ms"].get<int>(), loggen::BaseLatencyMs[2], 2);
  // A label the analytics log does not know: kept as written, without latencies.
  EXPECT_EQ((*changes[1])["locations"], Json::array({OddLabel}));
  EXPECT_TRUE((*changes[1])["latency_change_ms"].is_null());
}

// Without a path log, paths_file is null, no route change is found and every incident's path is
// null.
TEST_F(PathsCommandTest, WithoutAPathLogThePathIsNull) {
  const Json summary = SummaryJson();
  EXPECT_TRUE(summary["paths_file"].is_null());
  ASSERT_FALSE(summary["incidents"].empty());
  for (const Json& incident : summary["incidents"]) {
    EXPECT_NE(incident["kind"], "route_change");
    EXPECT_TRUE(incident["path"].is_null());
  }
  // With an empty one, every incident is asked about and none was traced.
  WriteFile(PathsPath(), "");
  // An empty path log differs from none: every incident gets a path, with verdict unknown and no
  // traces.
  const Json withEmptyLog = SummaryJson();
  for (const Json& incident : withEmptyLog["incidents"]) {
    EXPECT_EQ(incident["path"]["verdict"], "unknown");
    EXPECT_EQ(incident["path"]["traces"], 0);
  }
}

TEST_F(PathsCommandTest, TextListsWhereAndRouteChanges) {
  WritePaths();
  const Outcome run = Trace({"--summary"});
  ASSERT_EQ(run.status, 0) << run.err;
  std::istringstream lines(run.out);
  std::string header, local, change;
  for (std::string line; std::getline(lines, line);) {
    if (line.find("  Start ") != std::string::npos) header = line;
    if (line.find("local outage") != std::string::npos) local = line;
    // Only the first route-change row is kept, which is CEU-5's because rows go in start order.
    if (line.find("  route change  ") != std::string::npos && change.empty()) change = line;
  }
  EXPECT_NE(header.find("Where"), std::string::npos);
  // The line under the table names the file and counts the traces and the skipped lines.
  EXPECT_NE(run.out.find("Path log: " + PathsPath() + ", 10 traces, 1 lines skipped\n"),
            std::string::npos);
  EXPECT_NE(local.find("your own network: the router at 192.168.1.1 \u2014 check the cable or "
                       "Wi-Fi, restart the router"),
            std::string::npos)
      << local;
  EXPECT_NE(change.find("Location CEU-5"), std::string::npos) << change;
  EXPECT_NE(change.find("from hop 3: 198.51.100.9 -> 198.51.100.77"), std::string::npos) << change;
}

TEST_F(PathsCommandTest, PathsPerLocation) {
  WritePaths();
  const Outcome all = Trace({"--paths"});
  ASSERT_EQ(all.status, 0) << all.err;
  // Without --location, every trace of the file is in the range.
  EXPECT_NE(all.out.find("10 traces in the range; lines skipped: 1"), std::string::npos) << all.out;
  EXPECT_NE(all.out.find("Location Nordic-7"), std::string::npos);

  // "ceu-5" in lower case still selects Location CEU-5 and leaves Nordic-7 out.
  const Outcome one = Trace({"--paths", "--location", "ceu-5"});
  ASSERT_EQ(one.status, 0) << one.err;
  EXPECT_EQ(one.out.find("Nordic-7"), std::string::npos) << one.out;
  // Five traces, two of them cut off from the first hop: two fifths of each hop's probes lost.
  for (const char* row :
       {"1  192.168.1.1", "2  100.64.0.1", "3  198.51.100.9, 198.51.100.77", "4  203.0.113.50"}) {
    EXPECT_NE(one.out.find(row), std::string::npos) << row << "\n" << one.out;
  }
  // 40.0 is the loss of two of CEU-5's five traces, which were silent, and 15 is five traces times
  // three probes.
  EXPECT_NE(
      one.out.find("1  192.168.1.1                    40.0      0.4        1.0       1.0      15"),
      std::string::npos)
      << one.out;
  EXPECT_NE(
      one.out.find("4  203.0.113.50                   40.0     20.0       20.0      22.0      15"),
      std::string::npos)
      << one.out;
  // The silent traces reach six TTLs but nothing answered past the fourth, so there is no row for
  // TTL 5.
  EXPECT_EQ(one.out.find("    5  "), std::string::npos) << one.out;
  EXPECT_NE(one.out.find("Where: your own network"), std::string::npos) << one.out;
  EXPECT_NE(one.out.find("Route changes: 1"), std::string::npos) << one.out;

  // From 09:15 only CEU-5's two traces at 09:20 are left, both reached, and the route change is
  // still counted.
  const Outcome window = Trace({"--paths", "--location", "CEU-5", "--from", "2026-12-16T09:15"});
  EXPECT_NE(window.out.find("2 traces, 2 reached"), std::string::npos) << window.out;
  EXPECT_NE(window.out.find("Route changes: 1"), std::string::npos) << window.out;
  // A location no trace has gets a message in place of a table.
  EXPECT_NE(Trace({"--paths", "--location", "Mars-1"}).out.find("No trace of Mars-1."),
            std::string::npos);
}

TEST_F(PathsCommandTest, WhereThePathLogComesFrom) {
  WritePaths();
  const std::string moved = (folder.Path() / "elsewhere.jsonl").string();
  std::filesystem::rename(PathsPath(), moved);

  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  // Each of these must exit with status 2 and name its cause on stderr: the path log no longer
  // beside the log, a named file that is not there, --location without --paths, --paths with JSON,
  // and --location with no value.
  const Case failures[] = {
      {{"--paths"}, "cannot read"},
      {{"--summary", "--paths-file", (folder.Path() / "none.jsonl").string()}, "none.jsonl"},
      {{"--location", "CEU-5"}, "--location goes with --paths"},
      {{"--paths", "--format", "json", "--paths-file", moved}, "--paths prints text"},
      {{"--paths", "--location"}, "needs a value"},
  };
  for (const Case& c : failures) {
    const Outcome run = Trace(c.args);
    EXPECT_EQ(run.status, 2) << c.message;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
  }

  // Named elsewhere, and the log gone: the routes need only the path log.
  std::filesystem::remove(LogPath());
  const Outcome named = Trace({"--paths", "--paths-file", moved});
  EXPECT_EQ(named.status, 0) << named.err;
  EXPECT_NE(named.out.find("Location CEU-5"), std::string::npos);
}

}  // namespace
}  // namespace vq::test

namespace vq::test {
namespace {

TEST_F(PathsCommandTest, TheReportSaysWhereEachIncidentHappened) {
  const std::string report = (folder.Path() / "report.html").string();
  const auto where = [&] {
    const Outcome run = Trace({LogPath(), "--report", report});
    EXPECT_EQ(run.status, 0) << run.err;
    std::ifstream in(report, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  };
  // Without a path log beside the log, the report has no column for it.
  EXPECT_EQ(where().find("<th>Where</th>"), std::string::npos);
  WritePaths();
  const std::string html = where();
  EXPECT_NE(html.find("<th>Where</th>"), std::string::npos);
  EXPECT_NE(html.find("your own network"), std::string::npos);
  EXPECT_NE(html.find("<p>Where: "), std::string::npos);
}

// A router every route shares loses 30 % for five minutes from 09:20, at hop 3 of 4: the
// routes of the seven locations part only at their servers, so that is the provider's
// network. The text, the JSON and the report's answer say so, with the loss and the MOS.
TEST_F(PathsCommandTest, ASharedRoutersLossIsWordedByWhereWithItsLossAndMos) {
  // The plant puts 30 % loss at 1200 s, 09:20, for 300 s.
  WriteFile(LogPath(), loggen::LogText(
                           HalfHourRecipe({{loggen::PlantKind::SharedLoss, 1200, 300, 0, 0, 30}})));
  const trace::SeriesLabels labels = trace::BuiltInSeriesLabels();
  // Every location's route shares its first three routers and ends at its own server,
  // 203.0.113.(10 + k).
  const auto route = [](int k, const char* third, const char* fourth) {
    const std::string server = "203.0.113." + std::to_string(10 + k);
    return std::vector<std::string>{"192.168.1.1 1 1 1", "198.51.100.2 5 5 5",
                                    std::string("198.51.100.6 ") + third, server + " " + fourth};
  };
  std::string lines;
  for (int k = 0; k < trace::SeriesCount; ++k) {
    // Only one digit holds k in the minute, so this time form needs fewer than ten series.
    const std::string at = "2026-12-16T09:0" + std::to_string(k) + ":00+01:00";
    lines += PathLine(MakeTrace(true, route(k, "10 10 10", "20 20 20"), labels[k]), at) + "\n";
  }
  // During it, a third of the probes lost from hop 3 on.
  lines += PathLine(MakeTrace(true, route(0, "10 * 10", "20 * 21"), labels[0]),
                    "2026-12-16T09:20:05+01:00") +
           "\n";
  WriteFile(PathsPath(), lines);

  const Json summary = SummaryJson();
  const Json* shared = nullptr;
  for (const Json& incident : summary["incidents"]) {
    // The incident is picked by its start at 09:20:00, the start of the plant.
    if (incident["start"] == "2026-12-16T09:20:00") shared = &incident;
  }
  ASSERT_TRUE(shared);
  EXPECT_EQ((*shared)["kind"], "local_outage");
  EXPECT_EQ((*shared)["path"]["verdict"], "on_the_way");
  EXPECT_EQ((*shared)["path"]["where"], "provider_network");
  EXPECT_EQ((*shared)["path"]["hop"], 3);
  // The loss is checked loosely, within 8 points of 30, and the MOS only between 1.0 and 2.5.
  EXPECT_NEAR((*shared)["loss_pct"].get<double>(), 30, 8);
  EXPECT_LT((*shared)["mos"].get<double>(), 2.5);
  EXPECT_GT((*shared)["mos"].get<double>(), 1.0);
  // The user's own line apart: the cut at 09:10 is the worst of its periods.
  EXPECT_EQ(summary["local_outage_worst_loss_pct"], 100.0);

  const Outcome text = Trace({"--summary"});
  ASSERT_EQ(text.status, 0) << text.err;
  const auto at = text.out.find("2026-12-16T09:20:00  ");
  ASSERT_NE(at, std::string::npos) << text.out;
  // The row runs from the incident's start to the end of its line.
  const std::string row = text.out.substr(at, text.out.find('\n', at) - at);
  EXPECT_NE(row.find("% of probes lost: calls break up"), std::string::npos) << row;
  EXPECT_NE(row.find("your provider's network, hop 3 of 4 (198.51.100.6) \u2014 call your "
                     "provider and send them this report"),
            std::string::npos)
      << row;

  const std::string report = (folder.Path() / "report.html").string();
  ASSERT_EQ(Trace({LogPath(), "--report", report}).status, 0);
  std::ifstream in(report, std::ios::binary);
  const std::string html((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Checks are made from the report's answer block on, so text before it cannot satisfy them.
  const std::string answer = html.substr(html.find("<div class=\"answer\">"));
  EXPECT_NE(answer.find("<li>09:20\xE2\x80\x93"), std::string::npos) << answer;
  // In the report, the provider's apostrophe is escaped as &#39;.
  EXPECT_NE(answer.find("your provider&#39;s network, hop 3 of 4 (198.51.100.6)"),
            std::string::npos)
      << answer.substr(0, 2000);
}

}  // namespace
}  // namespace vq::test
