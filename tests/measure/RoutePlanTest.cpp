#include "measure/RoutePlan.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace vq {
namespace {

// In network byte order, as the socket gives them; the hops hold them as the path log writes
// them.
constexpr std::uint32_t RouterA = 0x0107A8C0;  // 192.168.7.1
constexpr std::uint32_t RouterB = 0x026433C6;  // 198.51.100.2
constexpr std::uint32_t RouterC = 0x0A6433C6;  // 198.51.100.10
constexpr std::uint32_t Server = 0x0A7100CB;   // 203.0.113.10

// Sends every TTL the plan allows in the current round, as the prober does when nothing
// answers in between.
void SendAllowed(RoutePlan& plan) {
  for (int ttl = 1; ttl <= plan.Limit(); ++ttl) plan.NoteSent(ttl);
}

TEST(RoutePlan, ProbesAtMostFivePastTheHighestAnswerAndNeverPastThirty) {
  struct Case {
    std::vector<int> answered;  // TTLs answered by routers, in round 1
    int limit;
  };
  const Case cases[] = {
      {{}, 5}, {{1}, 6}, {{1, 2, 3}, 8}, {{4}, 9}, {{2, 1}, 7}, {{24}, 29}, {{25}, 30}, {{29}, 30},
  };
  for (const Case& c : cases) {
    RoutePlan plan;
    ASSERT_TRUE(plan.NextRound());
    for (int ttl = 1; ttl <= MaxRouteTtl; ++ttl) plan.NoteSent(ttl);
    for (int ttl : c.answered)
      plan.NoteAnswer(1, ttl, RouterA, false, PathAnswerKind::TimeExceeded, 1.0);
    EXPECT_EQ(plan.Limit(), c.limit) << testing::PrintToString(c.answered);
  }
}

TEST(RoutePlan, TheServersHopEndsThePathForLaterRoundsAndCutsWhatLayBeyond) {
  RoutePlan plan;
  ASSERT_TRUE(plan.NextRound());
  SendAllowed(plan);  // 1..5
  plan.NoteAnswer(1, 1, RouterA, false, PathAnswerKind::TimeExceeded, 1.5);
  // The server answers TTL 5 first, then TTL 3 as well: its hop is the lower one.
  plan.NoteAnswer(1, 5, Server, true, PathAnswerKind::TargetReply, 9.0);
  EXPECT_EQ(plan.Limit(), 5);
  plan.NoteAnswer(1, 3, Server, true, PathAnswerKind::TargetReply, 8.0);
  EXPECT_EQ(plan.Limit(), 3);
  ASSERT_TRUE(plan.NextRound());
  SendAllowed(plan);
  plan.NoteAnswer(2, 3, Server, true, PathAnswerKind::TargetReply, 7.0);
  EXPECT_TRUE(plan.Reached());
  EXPECT_EQ(plan.ServerHop(), 3);

  const std::vector<trace::PathHop> hops = plan.Hops();
  ASSERT_EQ(hops.size(), 3u);
  EXPECT_EQ(hops[0].address, "192.168.7.1");
  EXPECT_EQ(hops[0].rttMs, (std::vector<std::optional<double>>{1.5, std::nullopt}));
  EXPECT_EQ(hops[1].address, std::nullopt);  // silent in both rounds
  EXPECT_EQ(hops[1].rttMs, (std::vector<std::optional<double>>{std::nullopt, std::nullopt}));
  EXPECT_EQ(hops[2].address, "203.0.113.10");
  EXPECT_EQ(hops[2].rttMs, (std::vector<std::optional<double>>{8.0, 7.0}));
}

TEST(RoutePlan, ARouterThatCannotGoOnEndsThePathThere) {
  RoutePlan plan;
  ASSERT_TRUE(plan.NextRound());
  SendAllowed(plan);
  plan.NoteAnswer(1, 1, RouterA, false, PathAnswerKind::TimeExceeded, 1.0);
  plan.NoteAnswer(1, 2, RouterB, false, PathAnswerKind::AdminProhibited, 2.0);
  EXPECT_EQ(plan.Limit(), 2);
  EXPECT_FALSE(plan.Reached());
  const std::vector<trace::PathHop> hops = plan.Hops();
  ASSERT_EQ(hops.size(), 5u);
  EXPECT_EQ(hops[1].answer, trace::HopAnswer::AdminProhibited);
  EXPECT_EQ(hops[0].answer, std::nullopt);
}

TEST(RoutePlan, EachProbeIsCreditedToTheRouterThatAnsweredIt) {
  RoutePlan plan;
  for (int round = 1; plan.NextRound(); ++round) {
    plan.NoteSent(1);
    plan.NoteSent(2);
    plan.NoteAnswer(round, 1, RouterA, false, PathAnswerKind::TimeExceeded, 1.0);
    // Two routers share the load at TTL 2; round 2 lost its probe there.
    if (round != 2)
      plan.NoteAnswer(round, 2, round == 1 ? RouterB : RouterC, false, PathAnswerKind::TimeExceeded,
                      2.0 + round);
  }
  const std::vector<trace::PathHop> hops = plan.Hops();
  ASSERT_EQ(hops.size(), 3u);
  EXPECT_EQ(hops[1].ttl, 2);
  EXPECT_EQ(hops[1].address, "198.51.100.2");
  EXPECT_EQ(hops[1].rttMs, (std::vector<std::optional<double>>{3.0, std::nullopt}));
  EXPECT_EQ(hops[2].ttl, 2);
  EXPECT_EQ(hops[2].address, "198.51.100.10");
  EXPECT_EQ(hops[2].rttMs, (std::vector<std::optional<double>>{5.0}));
}

TEST(RoutePlan, OnlyAnAnswerFromPastEveryRouterIsTheServers) {
  struct Case {
    const char* name;
    PathAnswerKind kind;  // the server's address answers TTL 2 so, a router TTL 1 and 3
    bool routerAtThree;
    std::optional<int> serverHop;
    std::optional<trace::ServerAnswer> how;
  };
  const Case cases[] = {
      {"datagram", PathAnswerKind::TargetReply, false, 2, trace::ServerAnswer::Datagram},
      {"the host's port-unreachable", PathAnswerKind::PortUnreachable, false, 2,
       trace::ServerAnswer::PortUnreachable},
      {"time exceeded from the server's address", PathAnswerKind::TimeExceeded, false, std::nullopt,
       std::nullopt},
      {"port-unreachable nearer than a router", PathAnswerKind::PortUnreachable, true, std::nullopt,
       std::nullopt},
      {"datagram taken for a probe nearer than a router", PathAnswerKind::TargetReply, true,
       std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    RoutePlan plan;
    ASSERT_TRUE(plan.NextRound());
    for (int ttl = 1; ttl <= 5; ++ttl) plan.NoteSent(ttl);
    plan.NoteAnswer(1, 1, RouterA, false, PathAnswerKind::TimeExceeded, 1.0);
    plan.NoteAnswer(1, 2, Server, true, c.kind, 2.0);
    if (c.routerAtThree) plan.NoteAnswer(1, 3, RouterB, false, PathAnswerKind::TimeExceeded, 3.0);
    EXPECT_EQ(plan.ServerHop(), c.serverHop) << c.name;
    // Five past the highest router: the host's refusals of every later TTL draw nothing on.
    if (c.kind == PathAnswerKind::PortUnreachable && !c.routerAtThree) {
      plan.NoteAnswer(1, 5, Server, true, c.kind, 5.0);
      EXPECT_EQ(plan.Limit(), 6) << c.name;
    }
    EXPECT_EQ(plan.HowReached(), c.how) << c.name;
    const std::vector<trace::PathHop> hops = plan.Hops();
    if (c.serverHop) {
      ASSERT_EQ(hops.size(), 2u) << c.name;
      EXPECT_EQ(hops[1].address, "203.0.113.10") << c.name;
    } else if (c.kind == PathAnswerKind::TargetReply) {
      // Not a router's answer either: the probe counts as unanswered.
      EXPECT_EQ(hops[1].address, std::nullopt) << c.name;
    }
  }
}

TEST(RoutePlan, ThreeRoundsAndOneRoundTripPerProbeSent) {
  RoutePlan plan;
  int rounds = 0;
  while (plan.NextRound()) {
    ++rounds;
    SendAllowed(plan);
    if (plan.Round() != 2)
      plan.NoteAnswer(plan.Round(), 1, RouterA, false, PathAnswerKind::TimeExceeded, 1.0);
  }
  EXPECT_EQ(rounds, RouteRounds);
  const std::vector<trace::PathHop> hops = plan.Hops();
  // Round 1 sent 1..5; rounds 2 and 3, after TTL 1 answered, 1..6.
  ASSERT_EQ(hops.size(), 6u);
  EXPECT_EQ(hops[0].rttMs, (std::vector<std::optional<double>>{1.0, std::nullopt, 1.0}));
  EXPECT_EQ(hops[4].rttMs.size(), 3u);
  EXPECT_EQ(hops[5].rttMs.size(), 2u);
  EXPECT_FALSE(plan.Reached());
}

TEST(RoutePlan, AnswersThatMatchNoProbeChangeNothing) {
  RoutePlan plan;
  ASSERT_TRUE(plan.NextRound());
  plan.NoteSent(1);
  plan.NoteAnswer(1, 1, RouterA, false, PathAnswerKind::TimeExceeded, 1.0);
  plan.NoteAnswer(1, 1, RouterB, false, PathAnswerKind::TimeExceeded,
                  2.0);  // a second answer to the same probe
  plan.NoteAnswer(2, 1, RouterB, false, PathAnswerKind::TimeExceeded,
                  3.0);  // a round that never sent TTL 1
  plan.NoteAnswer(1, 7, Server, true, PathAnswerKind::TargetReply, 4.0);  // a TTL never sent
  plan.NoteAnswer(1, 0, Server, true, PathAnswerKind::TargetReply, 4.0);
  const std::vector<trace::PathHop> hops = plan.Hops();
  ASSERT_EQ(hops.size(), 1u);
  EXPECT_EQ(hops[0].address, "192.168.7.1");
  EXPECT_EQ(hops[0].rttMs, (std::vector<std::optional<double>>{1.0}));
  EXPECT_FALSE(plan.Reached());
  EXPECT_EQ(plan.Limit(), 6);
}

}  // namespace
}  // namespace vq
