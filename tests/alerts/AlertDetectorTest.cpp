#include "alerts/AlertDetector.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "alerts/NotificationRate.h"

namespace vq {
namespace {

using enum AlertKind;
using enum AlertPhase;

constexpr std::int64_t NsPerS = 1'000'000'000;
constexpr trace::LocalSeconds Noon = 1'797'508'800;  // 2026-12-17T12:00:00

LocationArray<std::string> Labels() {
  LocationArray<std::string> labels;
  for (LocationIndex k = 1; k <= LocationCount; ++k) labels[k] = "Location L-" + std::to_string(k);
  return labels;
}

struct Seen {
  int tick;
  AlertKind kind;
  AlertPhase phase;
  LocationIndex location;
  bool operator==(const Seen&) const = default;
};

void PrintTo(const Seen& seen, std::ostream* out) {
  *out << "{tick " << seen.tick << ", kind " << int(seen.kind) << ", phase " << int(seen.phase)
       << ", location " << seen.location << "}";
}

// Ticks a second apart, each location completing one probe per tick; 'x' in a location's row
// is a tick at which that probe was a drop. The first tick only learns the counts.
struct Ticks {
  AlertDetector detector{Labels()};
  LocationArray<Counter> drops{};
  LocationArray<Counter> probes{};
  int tick = 0;
  std::vector<AlertEvent> all;

  std::vector<AlertEvent> Step(const std::array<bool, LocationCount + 1>& dropped,
                               std::vector<trace::PathRecord> traces = {}) {
    AlertTick input;
    input.nowNs = (tick + 1) * NsPerS;
    input.time = Noon + tick;
    for (LocationIndex k = 1; k <= LocationCount; ++k) {
      ++probes[k];
      if (dropped[k]) ++drops[k];
    }
    input.drops = drops;
    input.probes = probes;
    input.traces = std::move(traces);
    std::vector<AlertEvent> events = detector.Tick(input);
    ++tick;
    all.insert(all.end(), events.begin(), events.end());
    return events;
  }

  std::vector<Seen> Run(const std::array<std::string, LocationCount + 1>& rows) {
    std::vector<Seen> seen;
    std::size_t length = 0;
    for (const std::string& row : rows) length = std::max(length, row.size());
    for (std::size_t i = 0; i < length; ++i) {
      std::array<bool, LocationCount + 1> dropped{};
      for (LocationIndex k = 1; k <= LocationCount; ++k) {
        dropped[k] = i < rows[k].size() && rows[k][i] == 'x';
      }
      const int at = tick;
      for (const AlertEvent& event : Step(dropped)) {
        seen.push_back({at, event.kind, event.phase, event.location});
      }
    }
    return seen;
  }
};

std::string Repeat(const std::string& piece, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += piece;
  return text;
}

struct Case {
  const char* name;
  std::array<std::string, LocationCount + 1> rows;  // element 0 unused
  std::vector<Seen> expected;
};

void PrintTo(const Case& c, std::ostream* out) {
  *out << c.name;
}

class AlertDetectorCases : public ::testing::TestWithParam<Case> {};

TEST_P(AlertDetectorCases, TellsWhatTheIncidentsWillBe) {
  Ticks ticks;
  EXPECT_EQ(ticks.Run(GetParam().rows), GetParam().expected);
}

// Location k's row starts k % 5 ticks late.
std::array<std::string, LocationCount + 1> Staggered(const std::string& row) {
  std::array<std::string, LocationCount + 1> rows;
  for (LocationIndex k = 1; k <= LocationCount; ++k) rows[k] = Repeat(".", k % 5) + row;
  return rows;
}

INSTANTIATE_TEST_SUITE_P(
    TickSequences, AlertDetectorCases,
    ::testing::Values(
        // Two drops joined are stray: no call would notice them.
        Case{"StrayDrops", {"", "..xx...........", "", "", "", "", "", "....x.x......"}, {}},
        // The first tick only learns the counts.
        Case{"FirstTickLearns", {"", "xxx", "", "", "", "", "", ""}, {}},
        // The third drop makes the outage; it ends once more than the join passes without.
        Case{"LocationOutage",
             {"", "", "..xxx.........", "", "", "", "", ""},
             {{4, LocationOutage, Start, 2}, {8, LocationOutage, End, 2}}},
        // Drops three seconds apart are one outage, four apart stray drops each.
        Case{"JoinedAcrossGaps",
             {"", ".x..x..x.........", "", "", "", "", "", ".x...x.........."},
             {{7, LocationOutage, Start, 1}, {11, LocationOutage, End, 1}}},
        Case{"FlappingOutagesEachTold",
             {"", ".xxx.....xxx......"},
             {{3, LocationOutage, Start, 1},
              {7, LocationOutage, End, 1},
              {11, LocationOutage, Start, 1},
              {15, LocationOutage, End, 1}}},
        // Five of seven at once is the user's own line.
        Case{"LocalOutage",
             {"", "..x....", "..xx...", "..x....", "..x....", "..x....", "", ""},
             {{2, LocalOutage, Start, 0}, {6, LocalOutage, End, 0}}},
        // A location that had begun dropping and drops through the local outage is that one.
        Case{"LocalOutageHoldsLocationOutage",
             {"", "..xxxxxx.......", "....xx.........", "....x..........", "....x..........",
              "....x..........", "", ""},
             {{4, LocalOutage, Start, 0}, {8, LocalOutage, End, 0}}},
        // An outage that had started before stays one event through the local outage.
        Case{"LocationOutageThroughLocalOutage",
             {"", ".xxxxxxxx.......", "......x.........", "......x.........", "......x.........",
              "......x.........", "", ""},
             {{3, LocationOutage, Start, 1},
              {6, LocalOutage, Start, 0},
              {10, LocalOutage, End, 0},
              {12, LocationOutage, End, 1}}},
        // One probe in five lost, over ten seconds and more; never three drops close enough
        // for an outage.
        Case{"HeavyLoss",
             {"", "", "", Repeat("x....", 6) + Repeat(".", 12), "", "", "", ""},
             {{15, HeavyLoss, Start, 3}, {30, HeavyLoss, End, 3}}},
        // Never two locations in one tick, let alone the quorum: heavy loss all over is told
        // once, and none of the locations on its own.
        Case{"HeavyLossEverywhere",
             Staggered(Repeat("x....", 6) + Repeat(".", 12)),
             {{13, HeavyLoss, Start, 0}, {31, HeavyLoss, End, 0}}},
        // The loss of an outage is the outage's, and is not told again as heavy loss.
        Case{"OutageIsNoHeavyLoss",
             {"", Repeat("x", 12) + Repeat(".", 16)},
             {{3, LocationOutage, Start, 1}, {15, LocationOutage, End, 1}}}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

trace::PathRecord Trace(const std::string& label, trace::LocalSeconds time,
                        std::vector<std::optional<std::string>> hops, bool reached) {
  trace::PathRecord record;
  record.time = time;
  record.location = label;
  record.host = "l.example";
  record.address = "203.0.113.10";
  record.reached = reached;
  for (std::size_t i = 0; i < hops.size(); ++i) {
    trace::PathHop hop;
    hop.ttl = static_cast<int>(i) + 1;
    hop.address = hops[i];
    const std::optional<double> rtt = hops[i] ? std::optional(5.0) : std::nullopt;
    hop.rttMs = {rtt, rtt, rtt};
    record.hops.push_back(hop);
  }
  return record;
}

TEST(AlertDetector, AnOutageSaysWhereOnceATraceComesIn) {
  Ticks ticks;
  const std::array<bool, LocationCount + 1> none{};
  std::array<bool, LocationCount + 1> first{};
  first[1] = true;
  const std::string label = Labels()[1];
  ticks.Step(none,
             {Trace(label, Noon - 60, {"192.168.7.1", "198.51.100.2", "203.0.113.10"}, true)});
  for (int i = 0; i < 3; ++i) ticks.Step(first);
  ASSERT_EQ(ticks.all.size(), 1u);
  EXPECT_EQ(ticks.all[0].phase, Start);
  EXPECT_FALSE(ticks.all[0].where) << "not yet known";
  EXPECT_EQ(ticks.all[0].started, Noon + 1);
  EXPECT_EQ(ticks.all[0].lossPct, 100);

  // The server's own hop stays silent behind routers that answer.
  ticks.Step(first, {Trace(label, Noon + 1, {"192.168.7.1", "198.51.100.2", std::nullopt}, false)});
  ASSERT_EQ(ticks.all.size(), 2u);
  const AlertEvent& update = ticks.all[1];
  EXPECT_EQ(update.phase, Update);
  EXPECT_EQ(update.id, ticks.all[0].id);
  ASSERT_TRUE(update.where);
  EXPECT_EQ(update.where->verdict.kind, trace::PathVerdictKind::Server);
  EXPECT_EQ(update.where->traces, 1u);

  // A second trace that says the same tells nothing new; the end carries where and how long.
  ticks.Step(none, {Trace(label, Noon + 4, {"192.168.7.1", "198.51.100.2", std::nullopt}, false)});
  for (int i = 0; i < 4; ++i) ticks.Step(none);
  ASSERT_EQ(ticks.all.size(), 3u);
  const AlertEvent& end = ticks.all[2];
  EXPECT_EQ(end.phase, End);
  EXPECT_EQ(end.durationS, 4);
  ASSERT_TRUE(end.where);
  EXPECT_EQ(end.where->traces, 2u);
  EXPECT_EQ(end.lossPct, 100);
}

TEST(AlertDetector, ARouteChangeIsToldOnceAndCounted) {
  Ticks ticks;
  const std::array<bool, LocationCount + 1> none{};
  const std::string label = Labels()[4];
  ticks.Step(none,
             {Trace(label, Noon - 600, {"192.168.7.1", "198.51.100.2", "203.0.113.10"}, true)});
  ticks.Step(none, {Trace(label, Noon, {"192.168.7.1", "198.51.100.2", "203.0.113.10"}, true)});
  EXPECT_TRUE(ticks.all.empty());
  // One trace on another route is not yet a change: a second in a row confirms it.
  ticks.Step(none, {Trace(label, Noon + 1, {"192.168.7.1", "198.51.100.6", "203.0.113.10"}, true)});
  EXPECT_TRUE(ticks.all.empty());
  ticks.Step(none, {Trace(label, Noon + 2, {"192.168.7.1", "198.51.100.6", "203.0.113.10"}, true)});
  ASSERT_EQ(ticks.all.size(), 1u);
  EXPECT_EQ(ticks.all[0].kind, RouteChange);
  EXPECT_EQ(ticks.all[0].location, 4);
  EXPECT_EQ(ticks.all[0].after[1].addresses, std::vector<std::string>{"198.51.100.6"});
  EXPECT_EQ(ticks.detector.States().routeChanges[4], 1u);
}

TEST(AlertDetector, StopEndsWhatRunsAndStartsAfresh) {
  Ticks ticks;
  ticks.Run({"", "", "", "", "", "", "", ".xxxx"});
  EXPECT_TRUE(ticks.detector.States().locationOutage[7]);
  const std::vector<AlertEvent> ended = ticks.detector.Stop();
  ASSERT_EQ(ended.size(), 1u);
  EXPECT_EQ(ended[0].phase, End);
  EXPECT_EQ(ended[0].durationS, 4);
  EXPECT_FALSE(ticks.detector.States().locationOutage[7]);
  // Counts read after a restart are learnt again, not taken for drops.
  ticks.drops[7] = 0;
  EXPECT_TRUE(ticks.Run({"", "", "", "", "", "", "", "..."}).empty());
}

AlertEvent Event(AlertKind kind, AlertPhase phase, std::uint64_t id, LocationIndex location,
                 std::int64_t atS) {
  AlertEvent event;
  event.kind = kind;
  event.phase = phase;
  event.id = id;
  event.location = location;
  event.tickNs = atS * NsPerS;
  return event;
}

TEST(NotificationRate, OnePerKindAndLocationPerIntervalTheRestFolded) {
  NotificationRate rate;
  using Action = NotificationStep::Action;
  struct Step {
    AlertEvent event;
    Action action;
    std::uint64_t notification;
    std::size_t folded;
  };
  const std::vector<Step> steps{
      {Event(LocationOutage, Start, 1, 2, 0), Action::Show, 1, 0},
      {Event(LocationOutage, Update, 1, 2, 5), Action::Replace, 1, 0},
      // Another location, another kind: notifications of their own.
      {Event(LocationOutage, Start, 2, 3, 6), Action::Show, 2, 0},
      {Event(HeavyLoss, Start, 3, 2, 7), Action::Show, 3, 0},
      {Event(LocationOutage, End, 1, 2, 20), Action::Replace, 1, 0},
      // Flapping: the same location again within the interval goes on in the same one.
      {Event(LocationOutage, Start, 4, 2, 40), Action::Replace, 1, 1},
      {Event(LocationOutage, End, 4, 2, 50), Action::Replace, 1, 1},
      {Event(LocationOutage, Start, 5, 2, 60), Action::Replace, 1, 2},
      // An update of an event the notification has moved on from is left out.
      {Event(LocationOutage, Update, 4, 2, 61), Action::None, 0, 0},
      {Event(LocationOutage, End, 5, 2, 70), Action::Replace, 1, 2},
      // Once the interval has passed, a new one.
      {Event(LocationOutage, Start, 6, 2, 300), Action::Show, 6, 0},
      {Event(LocalOutage, Start, 7, 0, 301), Action::Show, 7, 0},
  };
  for (const Step& step : steps) {
    const NotificationStep taken = rate.Take(step.event);
    SCOPED_TRACE("event " + std::to_string(step.event.id) + " at " +
                 std::to_string(step.event.tickNs / NsPerS));
    EXPECT_EQ(taken.action, step.action);
    EXPECT_EQ(taken.notification, step.notification);
    EXPECT_EQ(taken.folded, step.folded);
    EXPECT_EQ(taken.critical, step.event.kind == LocalOutage);
  }
}

}  // namespace
}  // namespace vq
