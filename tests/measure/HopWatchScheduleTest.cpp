#include "measure/HopWatchSchedule.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "measure/ProbeBudget.h"
#include "measure/RoutePlan.h"

namespace vq {
namespace {

constexpr std::int64_t S = 1'000'000'000;
constexpr std::int64_t Ms = 1'000'000;

struct Taken {
  std::int64_t atNs;
  LocationIndex location;
};

// The tracer's loop over the schedule alone: a round as soon as one is due, each lasting
// `roundNs`; `busy(t)` holds the thread (a trace under way) until the time it returns.
std::vector<Taken> RunRounds(std::int64_t untilNs, std::int64_t roundNs,
                             std::int64_t (*busy)(std::int64_t) = nullptr) {
  HopWatchSchedule schedule(0);
  std::vector<Taken> taken;
  std::int64_t now = 0;
  while (now < untilNs) {
    if (busy) now = std::max(now, busy(now));
    const auto due = schedule.Due(now);
    if (!due) {
      now = std::max(now + 1, schedule.NextDueNs());
      continue;
    }
    schedule.Taken(*due, now);
    taken.push_back({now, *due});
    now += roundNs;
  }
  return taken;
}

TEST(HopWatchScheduleTest, EveryLocationOnItsOwnBeatASeventhApart) {
  const std::vector<Taken> taken = RunRounds(3600 * S, 300 * Ms);
  ASSERT_EQ(taken.front().atNs, FirstHopRoundS * S);
  LocationArray<std::vector<std::int64_t>> perLocation;
  for (const Taken& t : taken) perLocation[t.location].push_back(t.atNs);
  for (LocationIndex k = 1; k <= LocationCount; ++k) {
    ASSERT_GE(perLocation[k].size(), 179u) << k;
    EXPECT_EQ(perLocation[k].front(), FirstHopRoundS * S + (k - 1) * HopWatchEveryS * S / 7);
    for (std::size_t i = 1; i < perLocation[k].size(); ++i)
      EXPECT_EQ(perLocation[k][i] - perLocation[k][i - 1], HopWatchEveryS * S) << k;
  }
  // No two rounds bunch: one after the other, a seventh of the beat apart (to the nanosecond
  // that the division leaves).
  for (std::size_t i = 1; i < taken.size(); ++i) {
    EXPECT_GE(taken[i].atNs - taken[i - 1].atNs, HopWatchEveryS * S / 7 - 1);
    EXPECT_NE(taken[i].location, taken[i - 1].location);
  }
}

TEST(HopWatchScheduleTest, ARoundHeldUpComesLateAndTheNextKeepsTheBeat) {
  // The thread is busy from 9 s to 15 s (a trace): the rounds due then come at 15 s, the
  // longest overdue first, and their next ones on their beat.
  const std::vector<Taken> taken = RunRounds(60 * S, 100 * Ms, [](std::int64_t now) {
    return now >= 9 * S && now < 15 * S ? 15 * S : now;
  });
  std::vector<LocationIndex> at15;
  for (const Taken& t : taken) {
    if (t.atNs >= 15 * S && t.atNs < 15 * S + 300 * Ms) at15.push_back(t.location);
  }
  // Due at 10.57 s, 13.43 s: locations 4 and 5, in that order.
  EXPECT_EQ(at15, (std::vector<LocationIndex>{4, 5}));
  for (const Taken& t : taken) {
    if (t.location == 4 && t.atNs > 16 * S) {
      EXPECT_EQ(t.atNs, FirstHopRoundS * S + 3 * HopWatchEveryS * S / 7 + HopWatchEveryS * S);
      break;
    }
  }
  // However late, never more than the beat and the hold-up between two rounds of a location.
  LocationArray<std::int64_t> last{};
  for (const Taken& t : taken) {
    if (last[t.location] != 0) {
      EXPECT_LE(t.atNs - last[t.location], HopWatchEveryS * S + 6 * S);
    }
    last[t.location] = t.atNs;
  }
}

TEST(HopWatchScheduleTest, RoundDepth) {
  struct Case {
    std::optional<int> serverHop;
    int maxTtl;
  } cases[] = {{std::nullopt, MaxRouteTtl},    {4, 4},          {1, 1}, {MaxRouteTtl, MaxRouteTtl},
               {MaxRouteTtl + 3, MaxRouteTtl}, {0, MaxRouteTtl}};
  for (const Case& c : cases) EXPECT_EQ(HopRoundMaxTtl(c.serverHop), c.maxTtl);
}

TEST(ProbeBudgetTest, ExactRules) {
  ProbeBudget budget;
  EXPECT_EQ(budget.FreeAtNs(5, 100), 5);
  EXPECT_EQ(budget.FreeAtNs(5, 101), ProbeBudget::Never);
  EXPECT_EQ(budget.FreeAtNs(5, 1, 0), ProbeBudget::Never);
  for (int i = 0; i < 70; ++i) budget.NoteSent(i * Ms);
  // A trace leaves the reserve: its 71st probe waits for the first to leave the window.
  EXPECT_EQ(budget.FreeAtNs(80 * Ms, 1, PathProbeBudget - HopWatchReserve), PathProbeWindowNs);
  // The watch's round of 30 fits now; of 31, once the first probe has left.
  EXPECT_EQ(budget.FreeAtNs(80 * Ms, 30), 80 * Ms);
  EXPECT_EQ(budget.FreeAtNs(80 * Ms, 31), PathProbeWindowNs);
  EXPECT_EQ(budget.FreeAtNs(80 * Ms, 32), PathProbeWindowNs + Ms);
  for (int i = 70; i < 250; ++i) budget.NoteSent(i * Ms);
  // Only the last hundred count: sends at 150..249 ms.
  EXPECT_EQ(budget.FreeAtNs(300 * Ms, 1), 150 * Ms + PathProbeWindowNs);
  EXPECT_EQ(budget.FreeAtNs(300 * Ms, 100), 249 * Ms + PathProbeWindowNs);
  EXPECT_EQ(budget.FreeAtNs(20 * S, 100), 20 * S);
}

TEST(ProbeBudgetTest, TracesAndRoundsTogetherStayWithinEveryWindow) {
  // Traces that want a probe every 5 ms for seconds at a time and rounds of 4 to 30 probes
  // whenever they are due, as the prober's thread mixes them; every window of the sends holds
  // at most the budget, and the traces' alone at most what they may take.
  std::mt19937 random(7);
  ProbeBudget budget;
  HopWatchSchedule schedule(0);
  std::vector<std::int64_t> all, traces;
  std::int64_t now = 0;
  while (now < 600 * S) {
    if (random() % 4 == 0) {
      for (int probe = 0; probe < 90; ++probe) {
        now = budget.FreeAtNs(now, 1, PathProbeBudget - HopWatchReserve);
        budget.NoteSent(now);
        all.push_back(now);
        traces.push_back(now);
        now += 5 * Ms;
      }
    }
    const auto due = schedule.Due(now);
    const int size = 4 + static_cast<int>(random() % 27);
    if (due && budget.FreeAtNs(now, size) == now) {
      schedule.Taken(*due, now);
      for (int probe = 0; probe < size; ++probe) {
        budget.NoteSent(now);
        all.push_back(now);
        now += 5 * Ms;
      }
    }
    now += 200 * Ms;
  }
  const auto most = [](const std::vector<std::int64_t>& sends) {
    std::size_t first = 0, most = 0;
    for (std::size_t i = 0; i < sends.size(); ++i) {
      while (sends[i] - sends[first] >= PathProbeWindowNs) ++first;
      most = std::max(most, i - first + 1);
    }
    return static_cast<int>(most);
  };
  EXPECT_LE(most(all), PathProbeBudget);
  EXPECT_LE(most(traces), PathProbeBudget - HopWatchReserve);
  EXPECT_GT(most(all), PathProbeBudget - HopWatchReserve);
}

}  // namespace
}  // namespace vq
