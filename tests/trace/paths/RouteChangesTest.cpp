// Route changes between a location's traces, and the verdict an incident takes from the
// traces taken during it.

#include "trace/paths/RouteChanges.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "output/VerdictWords.h"
#include "tests/trace/PathTestSupport.h"
#include "tests/trace/TraceTestSupport.h"
#include "trace/paths/PathHistory.h"

namespace vq::test {
namespace {

using trace::PathVerdictKind;

// Each case is judged in both directions, first route to second and second to first, so the
// verdict must not depend on which route came first. A change needs two traces in a row on the new
// route, so the new route is traced twice after the old one.
TEST(RouteChangeTest, WhatCountsAsAnotherRoute) {
  // A trace on the first route, then two in a row on the second.
  struct Case {
    const char* name;
    std::vector<std::string> first;
    std::vector<std::string> second;
    // True when neither direction should report a change.
    bool same;
  };
  // By the case names, "- * * *" is a hop where no router answered and " | " joins routers seen at
  // one TTL; each string is one hop, in TTL order.
  const Case cases[] = {
      {"the same routers", CleanRoute(), CleanRoute(), true},
      {"another router at hop 3",
       CleanRoute(),
       {"192.168.1.1 1", "100.64.0.1 5", "198.51.100.77 10", "203.0.113.50 20"},
       false},
      {"a hop silent in one trace is ignored",
       CleanRoute(),
       {"192.168.1.1 1", "- * * *", "198.51.100.9 10", "203.0.113.50 20"},
       true},
      {"two routers at one TTL, seen in either order",
       {"192.168.1.1 1", "198.51.100.1 5 | 198.51.100.2 5", "203.0.113.50 20"},
       {"192.168.1.1 1", "198.51.100.2 5 | 198.51.100.1 5", "203.0.113.50 20"},
       true},
      {"one of the two routers that share the load answering alone",
       {"192.168.1.1 1", "198.51.100.1 5 | 198.51.100.2 5", "203.0.113.50 20"},
       {"192.168.1.1 1", "198.51.100.1 5 5", "203.0.113.50 20"},
       true},
      {"a router that sent no answer does not count as seen",
       {"192.168.1.1 1", "198.51.100.1 5 | 198.51.100.2 * *", "203.0.113.50 20"},
       {"192.168.1.1 1", "198.51.100.1 5 5", "203.0.113.50 20"},
       true},
      {"one hop more: the server one TTL further",
       {"192.168.1.1 1", "198.51.100.1 5", "203.0.113.50 20"},
       {"192.168.1.1 1", "198.51.100.1 5", "198.51.100.5 8", "203.0.113.50 20"},
       false},
  };
  // The three traces per run are 60 s apart, well inside the hour in which routers are remembered.
  const trace::LocalSeconds t0 = At("2026-12-16T14:00:00");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The pair of vectors is copied into each std::pair, so swapping the order leaves the case
    // untouched.
    for (const auto& [from, to] : {std::pair(c.first, c.second), std::pair(c.second, c.first)}) {
      // All three traces reach the server at one location: one on the old route, then two on the
      // new.
      const auto changes = trace::FindRouteChanges(
          trace::PathHistory({MakeTrace(true, from, "Location CEU-5", t0),
                              MakeTrace(true, to, "Location CEU-5", t0 + 60),
                              MakeTrace(true, to, "Location CEU-5", t0 + 120)}));
      // An empty result means the two routes counted as the same.
      EXPECT_EQ(changes.empty(), c.same);
    }
  }
}

// Two locations are interleaved, and each location's traces are compared only with that location's
// own. SEM-10 never changes: the "other" route at t0+1900 is followed by a known route, and when
// it comes back at t0+2100 it was seen 200 s earlier. CEU-5's return to CleanRoute at t0+1800 is
// known from t0, 1800 s back.
TEST(RouteChangeTest, ChangesBetweenTracesThatReachedInARow) {
  const trace::LocalSeconds t0 = At("2026-12-16T14:00:00");
  const std::vector<std::string> other = {"192.168.1.1 1", "100.64.0.1 5", "198.51.100.77 10",
                                          "203.0.113.50 20"};
  std::vector<trace::PathTrace> traces = {
      MakeTrace(true, CleanRoute(), "Location CEU-5", t0),
      MakeTrace(true, CleanRoute(), "Location SEM-10", t0 + 60),
      // Cut off: says nothing of the route, and does not stand between the two either side.
      MakeTrace(false, {"192.168.1.1 1", "- * * *"}, "Location CEU-5", t0 + 300),
      MakeTrace(true, other, "Location CEU-5", t0 + 600),
      MakeTrace(true, other, "Location CEU-5", t0 + 1200),
      MakeTrace(true, CleanRoute(), "Location SEM-10", t0 + 1260),
      // Back on routers seen within the hour: the same route.
      MakeTrace(true, CleanRoute(), "Location CEU-5", t0 + 1800),
      // Another router once, then the known ones: a member of a set met for the first time.
      MakeTrace(true, other, "Location SEM-10", t0 + 1900),
      MakeTrace(true, CleanRoute(), "Location SEM-10", t0 + 2000),
      MakeTrace(true, other, "Location SEM-10", t0 + 2100),
      // Over an hour later, the routers of an hour ago are forgotten.
      MakeTrace(true, CleanRoute(), "Location CEU-5", t0 + 5300),
      MakeTrace(true, other, "Location CEU-5", t0 + 5400),
      MakeTrace(true, other, "Location CEU-5", t0 + 5500),
  };
  const auto changes = trace::FindRouteChanges(trace::PathHistory(traces));
  // The second change comes from CEU-5's "other" route at t0+5400. That route was last seen there
  // at t0+1200, 4200 s back, which is beyond the hour, so it counts as new. It then holds twice,
  // at t0+5400 and t0+5500.
  ASSERT_EQ(changes.size(), 2u);
  EXPECT_EQ(changes[0].location, "Location CEU-5");
  // A change starts at the last trace on the old route (t0), not at the unreached trace at t0+300.
  // It ends at the first trace on the new route (t0+600).
  EXPECT_EQ(changes[0].start, t0);
  EXPECT_EQ(changes[0].end, t0 + 600);
  // Index 2 is the third hop, the only one where the two routes differ.
  EXPECT_EQ(changes[0].before[2].addresses, std::vector<std::string>{"198.51.100.9"});
  EXPECT_EQ(changes[0].after[2].addresses, std::vector<std::string>{"198.51.100.77"});
  EXPECT_EQ(changes[1].start, t0 + 5300);
  EXPECT_EQ(changes[1].end, t0 + 5400);
}

// The same two routes change at a location matching label L3 and at one matching no label. Only
// the first can be given latency from the log.
TEST(RouteChangeTest, MedianLatencyBeforeAndAfter) {
  TempDir folder;
  // CEU-5 (the third series) at 20 ms until 14:30, then 35 ms.
  std::string log = Header;
  // One row per second, 14:00:00 to 14:59:59. The first 1800 rows hold 20 and the rest 35, so the
  // switch falls at 14:30, between the change's 14:25 start and 14:35 end.
  for (int s = 0; s < 3600; ++s) {
    const int ms = s < 1800 ? 20 : 35;
    char row[128];
    // With s below 3600, s / 60 stays within 0 to 59, so every row falls in the 14 o'clock hour.
    std::snprintf(row, sizeof row, "16.12.2026;14:%02d:%02d;1;1;%d;1;1;1;1;0;0;0;0;0;0;0\r\n",
                  s / 60, s % 60, ms);
    log += row;
  }
  WriteFile(folder.Path() / "log.csv", log);
  ReadLog read(folder.Path() / "log.csv");
  const std::vector<std::string> other = {"192.168.1.1 1", "100.64.0.1 5", "198.51.100.77 10",
                                          "203.0.113.50 20"};
  auto changes = trace::FindRouteChanges(trace::PathHistory(
      {MakeTrace(true, CleanRoute(), "L3", At("2026-12-16T14:25:00")),
       MakeTrace(true, other, "L3", At("2026-12-16T14:35:00")),
       MakeTrace(true, CleanRoute(), "Location Nowhere", At("2026-12-16T14:25:00")),
       MakeTrace(true, other, "Location Nowhere", At("2026-12-16T14:35:00")),
       MakeTrace(true, other, "L3", At("2026-12-16T14:36:00")),
       MakeTrace(true, other, "Location Nowhere", At("2026-12-16T14:36:00"))}));
  // One change per location: each has its old route once and then the new route twice.
  ASSERT_EQ(changes.size(), 2u);
  // L3 is at index 2, the series whose column carries the 20/35 ms values.
  trace::SeriesLabels labels = {"L1", "L2", "L3", "L4", "L5", "L6", "L7"};
  trace::AddLatencyAround(changes, read.reader.Columns(), read.timeline, labels);
  // The order of the two changes is not assumed, so each is picked by its location.
  const auto& known = changes[0].location == "L3" ? changes[0] : changes[1];
  const auto& unknown = changes[0].location == "L3" ? changes[1] : changes[0];
  EXPECT_EQ(known.medianBeforeMs, 20);
  EXPECT_EQ(known.medianAfterMs, 35);
  EXPECT_EQ(known.LatencyChangeMs(), 15);
  // "Location Nowhere" matches no label, so it gets no medians and LatencyChangeMs is empty rather
  // than zero.
  EXPECT_FALSE(unknown.LatencyChangeMs());
}

// traced is how many traces JudgeIncident counts as taken during the incident, and hop is the hop
// its verdict points at.
struct IncidentCase {
  const char* name;
  trace::Incident incident;
  std::vector<trace::PathTrace> traces;
  PathVerdictKind kind;
  int hop;
  std::size_t traced;
};

// The verdict is the one most of the counted traces give. Traces are counted from the incident's
// start up to TraceGraceSeconds after its end, and only at the incident's own locations.
TEST(IncidentPathTest, MajorityOfTheTracesTakenDuringIt) {
  const trace::LocalSeconds t = At("2026-12-16T15:00:00");
  const trace::SeriesLabels labels = {"Location Nordic-1", "Location Nordic-2", "Location CEU-5",
                                      "Location Nordic-7", "Location CEU-8",    "Location CEU-9",
                                      "Location SEM-10"};
  // With CleanRoute four hops long, cutAt3 goes silent at hop 3, while serverDown answers through
  // hop 3 and goes silent at hop 4, the server.
  const std::vector<std::string> cutAt3 = {"192.168.1.1 1 1 1", "100.64.0.1 5 5 5", "- * * *"};
  const std::vector<std::string> serverDown = {"192.168.1.1 1 1 1", "100.64.0.1 5 5 5",
                                               "198.51.100.9 9 9 9", "- * * *"};
  const std::vector<std::string> silent = {"- * * *", "- * * *"};
  const std::vector<std::string> slowAt3 = {"192.168.1.1 1 1 1", "100.64.0.1 5 5 5",
                                            "198.51.100.9 90 95 99", "203.0.113.50 99 99 99"};
  // Every trace built here did not reach the server.
  const auto at = [](const std::vector<std::string>& hops, const char* where,
                     trace::LocalSeconds when) { return MakeTrace(false, hops, where, when); };
  // Series 2 is "Location CEU-5" in labels.
  const trace::Incident outage{trace::IncidentKind::LocationOutage, t, t + 60, {2}, 0};
  const trace::Incident local{trace::IncidentKind::LocalOutage, t, t + 60, {0, 1, 2, 3, 4}, 0};
  const IncidentCase cases[] = {
      {"no trace during it", outage, {}, PathVerdictKind::Unknown, 0, 0},
      {"two of three say the server",
       outage,
       {at(cutAt3, "Location CEU-5", t), at(serverDown, "Location CEU-5", t + 30),
        at(serverDown, "Location CEU-5", t + 59)},
       PathVerdictKind::Server,
       4,
       3},
      {"a tie goes to the earliest",
       outage,
       {at(serverDown, "Location CEU-5", t + 10), at(cutAt3, "Location CEU-5", t + 40)},
       PathVerdictKind::Server,
       4,
       2},
      {"clean traces do not outvote one that shows where",
       outage,
       {MakeTrace(true, CleanRoute(), "Location CEU-5", t),
        MakeTrace(true, CleanRoute(), "CEU-5", t + 1), at(cutAt3, "CEU-5", t + 2)},
       PathVerdictKind::OnTheWay,
       3,
       3},
      {"another location's traces are not this one's",
       outage,
       {at(cutAt3, "Location SEM-10", t + 5)},
       PathVerdictKind::Unknown,
       0,
       0},
      {"a trace just after the last second still counts, not one before the first",
       outage,
       {at(cutAt3, "Location CEU-5", t - 1),
        at(serverDown, "Location CEU-5", t + 60 + trace::TraceGraceSeconds - 1),
        at(cutAt3, "Location CEU-5", t + 60 + trace::TraceGraceSeconds)},
       PathVerdictKind::Server,
       4,
       1},
      {"a local outage takes every location's traces",
       local,
       {at(silent, "Location Nordic-1", t), at(silent, "Location SEM-10", t + 10),
        at(cutAt3, "Location CEU-5", t + 20)},
       PathVerdictKind::LocalNetwork,
       1,
       3},
      {"a latency spike goes by where the delay grows",
       {trace::IncidentKind::LatencySpike, t, t + 20, {2}, 400},
       {MakeTrace(true, slowAt3, "Location CEU-5", t + 3)},
       PathVerdictKind::OnTheWay,
       3,
       1},
  };
  for (const IncidentCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Every location's route was traced cleanly before: hop 1 answers, the route is 4 long.
    std::vector<trace::PathTrace> traces;
    // These clean traces are taken 600 s before the incident starts, so none is counted in traced.
    // They give the judgement the known route to compare against.
    for (const char* where : {"Location Nordic-1", "Location SEM-10", "Location CEU-5", "CEU-5"}) {
      traces.push_back(MakeTrace(true, CleanRoute(), where, t - 600));
    }
    // The incident's traces follow the earlier clean traces, in time order.
    traces.insert(traces.end(), c.traces.begin(), c.traces.end());
    const trace::PathHistory history(traces);
    const trace::IncidentPath path = trace::JudgeIncident(c.incident, history, labels);
    // Both kinds are compared through PathVerdictName, so a mismatch shows up as verdict words.
    EXPECT_EQ(output::PathVerdictName(path.verdict.kind),
              std::string(output::PathVerdictName(c.kind)));
    EXPECT_EQ(path.verdict.hop, c.hop);
    EXPECT_EQ(path.traces.size(), c.traced);
  }
}

// A label matches with or without its "Location " prefix, on either side. "Location CEU-9" finds
// the bare "CEU-9" at index 5. "Location CEU" is only the start of a name and matches none.
TEST(IncidentPathTest, LabelsWithAndWithoutTheirPrefix) {
  const trace::SeriesLabels labels = {"Location Nordic-1", "Location Nordic-2", "Location CEU-5",
                                      "Location Nordic-7", "Location CEU-8",    "CEU-9",
                                      "Location SEM-10"};
  EXPECT_EQ(trace::SeriesOfLabel(labels, "Location CEU-5"), 2);
  EXPECT_EQ(trace::SeriesOfLabel(labels, "CEU-5"), 2);
  EXPECT_EQ(trace::SeriesOfLabel(labels, "Location CEU-9"), 5);
  EXPECT_FALSE(trace::SeriesOfLabel(labels, "Location CEU"));
  // SameLocation ignores case and the prefix, but "CEU-50" is a different name, not a longer form
  // of "CEU-5".
  EXPECT_TRUE(trace::SameLocation("Location CEU-5", "ceu-5"));
  EXPECT_TRUE(trace::SameLocation("Location CEU-5", "Location CEU-5"));
  EXPECT_FALSE(trace::SameLocation("Location CEU-5", "CEU-50"));
}

}  // namespace
}  // namespace vq::test
