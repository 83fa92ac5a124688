#include "measure/PathWatchSchedule.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <vector>

namespace vq {
namespace {

constexpr std::int64_t S = 1'000'000'000;

// The schedule as the session drives it: every tick through the outage tracker first.
struct TrackedSchedule {
  std::optional<RouteRequest> Tick(std::int64_t nowNs, const LocationArray<Counter>& counts,
                                   bool quorum) {
    return schedule.Tick(nowNs, tracker.Tick(nowNs, counts, quorum));
  }
  void TraceEnded(std::int64_t nowNs) { schedule.TraceEnded(nowNs); }

  OutageTracker tracker;
  PathWatchSchedule schedule{0};
};

struct Started {
  std::int64_t atS;
  RouteRequest request;
};

// Runs the schedule over one tick a second for `seconds`, every trace lasting `traceS`.
// `drops(t, k)` says whether location k dropped in second t; `quorum(t)` whether tick t saw
// five or more drop at once.
std::vector<Started> RunTicks(std::int64_t seconds, std::int64_t traceS,
                              const std::function<bool(std::int64_t, LocationIndex)>& drops,
                              const std::function<bool(std::int64_t)>& quorum) {
  TrackedSchedule schedule;
  LocationArray<Counter> counts{};
  std::vector<Started> started;
  std::int64_t endsAtS = -1;  // none running
  for (std::int64_t t = 1; t <= seconds; ++t) {
    if (endsAtS >= 0 && t >= endsAtS) {
      schedule.TraceEnded(endsAtS * S);
      endsAtS = -1;
    }
    for (LocationIndex k = 1; k <= LocationCount; ++k) counts[k] += drops(t, k) ? 1 : 0;
    if (const auto request = schedule.Tick(t * S, counts, quorum(t))) {
      EXPECT_LT(endsAtS, 0) << "a trace started at " << t << " while one ran";
      started.push_back({t, *request});
      endsAtS = t + traceS;
    }
  }
  return started;
}

std::vector<Started> Only(const std::vector<Started>& all, trace::PathTrigger trigger) {
  std::vector<Started> kept;
  for (const Started& s : all) {
    if (s.request.trigger == trigger) kept.push_back(s);
  }
  return kept;
}

const auto NoDrops = [](std::int64_t, LocationIndex) { return false; };
const auto NoQuorum = [](std::int64_t) { return false; };

TEST(PathWatchSchedule, EveryLocationEveryTenMinutesNeverTwoTogether) {
  const std::vector<Started> started = RunTicks(3 * 600, 4, NoDrops, NoQuorum);
  ASSERT_EQ(started.size(), 3u * LocationCount);
  LocationArray<std::vector<std::int64_t>> times;
  for (std::size_t i = 0; i < started.size(); ++i) {
    EXPECT_EQ(started[i].request.trigger, trace::PathTrigger::Schedule);
    times[started[i].request.location].push_back(started[i].atS);
    if (i > 0) {
      EXPECT_GE(started[i].atS - started[i - 1].atS, 60) << i;
    }
  }
  for (LocationIndex k = 1; k <= LocationCount; ++k) {
    ASSERT_EQ(times[k].size(), 3u) << k;
    EXPECT_EQ(times[k][1] - times[k][0], 600) << k;
    EXPECT_EQ(times[k][2] - times[k][1], 600) << k;
  }
  EXPECT_EQ(times[1][0], FirstScheduledTraceS);
}

TEST(PathWatchSchedule, ALocationThatStartsDroppingIsTracedAtOnceThenEveryThirtySeconds) {
  // Location 3 drops every second from 100 s to 1400 s, then again from 1500 s (after more than
  // 30 s without), and once more at 1510 s (less than 30 s without: the same outage).
  const auto drops = [](std::int64_t t, LocationIndex k) {
    return k == 3 && ((t >= 100 && t < 1400) || t == 1500 || t == 1510);
  };
  const std::vector<Started> loss =
      Only(RunTicks(1600, 4, drops, NoQuorum), trace::PathTrigger::LocationLoss);
  ASSERT_EQ(loss.size(), LossTracesPerOutage + 1u);
  EXPECT_EQ(loss[0].atS, 100);
  for (std::size_t i = 1; i < LossTracesPerOutage; ++i) {
    EXPECT_EQ(loss[i].request.location, 3);
    // Every 30 s, give or take the schedule's own trace in the way.
    EXPECT_GE(loss[i].atS - loss[i - 1].atS, LossTraceEveryS) << i;
    EXPECT_LE(loss[i].atS - loss[i - 1].atS, LossTraceEveryS + 6) << i;
  }
  EXPECT_EQ(loss.back().atS, 1500);
}

TEST(PathWatchSchedule, DropsFromTheFirstTickAreAnOutageButTheCountsAlreadyThereAreNot) {
  TrackedSchedule schedule;
  LocationArray<Counter> counts{};
  counts[2] = 40;  // a run that restarted: the first tick only learns the counts
  EXPECT_FALSE(schedule.Tick(1 * S, counts, false).has_value());
  counts[2] = 41;
  const auto request = schedule.Tick(2 * S, counts, false);
  ASSERT_TRUE(request.has_value());
  EXPECT_EQ(request->location, 2);
  EXPECT_EQ(request->trigger, trace::PathTrigger::LocationLoss);
}

TEST(PathWatchSchedule, ALocalOutageTracesEveryTenSecondsOneLocationAfterAnother) {
  // Everything drops from 200 s to 276 s; the quorum is missed on one tick in three, as the
  // workers' slots are a little longer than a tick.
  const auto drops = [](std::int64_t t, LocationIndex) { return t >= 200 && t < 276; };
  const auto quorum = [](std::int64_t t) { return t >= 200 && t < 276 && t % 3 != 1; };
  const std::vector<Started> started = RunTicks(330, 4, drops, quorum);
  const std::vector<Started> local = Only(started, trace::PathTrigger::LocalOutage);
  ASSERT_EQ(local.size(), 8u);
  for (std::size_t i = 0; i < local.size(); ++i) {
    EXPECT_EQ(local[i].request.location, static_cast<LocationIndex>(i % LocationCount + 1));
    if (i > 0) {
      // Every 10 s, give or take a scheduled trace that started first.
      EXPECT_GE(local[i].atS - local[i - 1].atS, LocalOutageTraceEveryS) << i;
      EXPECT_LE(local[i].atS - local[i - 1].atS, LocalOutageTraceEveryS + 6) << i;
    }
  }
  EXPECT_EQ(local[0].atS, 200);
  // Each location's own loss is the local outage's: none is traced for itself during it, and
  // those still dropping after it are traced a period later.
  for (const Started& s : Only(started, trace::PathTrigger::LocationLoss)) {
    EXPECT_GE(s.atS, 276);
  }
}

TEST(PathWatchSchedule, NoTraceWithinTwoSecondsOfTheLastOnesEnd) {
  TrackedSchedule schedule;
  LocationArray<Counter> counts{};
  ASSERT_FALSE(schedule.Tick(1 * S, counts, false).has_value());
  counts[1] = 1;
  ASSERT_TRUE(schedule.Tick(2 * S, counts, false).has_value());
  counts[4] = 1;
  EXPECT_FALSE(schedule.Tick(3 * S, counts, false).has_value());  // still running
  schedule.TraceEnded(3 * S + S / 2);
  EXPECT_FALSE(schedule.Tick(4 * S, counts, false).has_value());
  EXPECT_FALSE(schedule.Tick(5 * S, counts, false).has_value());  // 1.5 s after the end
  const auto request = schedule.Tick(6 * S, counts, false);
  ASSERT_TRUE(request.has_value());
  EXPECT_EQ(request->location, 4);
}

}  // namespace
}  // namespace vq
