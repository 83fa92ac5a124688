// Where a route's loss or delay begins, on hand-written traces.

#include "trace/paths/PathVerdict.h"

#include <gtest/gtest.h>

#include "output/VerdictWords.h"
#include "tests/trace/PathTestSupport.h"

namespace vq::test {
namespace {

using trace::PathVerdictKind;

// One hand-written trace and the verdict expected for it. As the cases use them, a hop string is
// an address and one round trip per probe, "*" marks a lost probe, "-" a hop where nothing
// answered, and "|" a second router at the same TTL.
struct VerdictCase {
  const char* name;
  bool reached;
  std::vector<std::string> hops;
  // The earlier trace lets a cut trace name hops it never reached. Cut after hop 2 of a four-hop
  // earlier route, hop 3 is blamed with its earlier address, and the earlier route's length
  // becomes hopsTotal.
  std::vector<std::string> earlier;  // the location's last trace that reached; none if empty
  PathVerdictKind kind;
  // The hop where the fault begins, counted from 1; 0 when nothing is blamed.
  int hop;
  std::optional<std::string> address;
  // None when the route's length is not known: the trace did not reach, and there is no earlier
  // route or the route has grown past it.
  std::optional<int> hopsTotal;
  // Whether the blamed hop lies inside the provider's access network, as the cases using shared
  // and private addresses set it.
  bool accessNetwork;
  // Hops that lost probes without the loss being blamed on them, such as a first router that
  // limits its answers.
  std::vector<int> partlyAnswering;
};

// Loss cases worked through: in "a later hop with less than half", hop 2 loses 3 of 4 probes but
// hop 3 loses none, while hop 4 and the server each lose 2 of 4. Loss therefore begins at hop 4,
// and hop 2 is only listed as partly answering.
const VerdictCase LossCases[] = {
    {"clean route", true, CleanRoute(), {}, PathVerdictKind::Clean, 0, {}, 4, false, {}},
    {"first router limits its answers: named, not blamed",
     true,
     {"192.168.1.1 0.5 * *", "100.64.0.1 5 5 5", "198.51.100.9 10 10 10", "203.0.113.50 20 20 20"},
     {},
     PathVerdictKind::Clean,
     0,
     {},
     4,
     false,
     {1}},
    {"loss begins at hop 3 and the server shows it too",
     true,
     {"192.168.1.1 1 1 1", "198.51.100.1 5 5 5", "198.51.100.9 10 * 10", "203.0.113.50 20 * 20"},
     {},
     PathVerdictKind::OnTheWay,
     3,
     "198.51.100.9",
     4,
     false,
     {}},
    {"loss at hop 3 behind a rate-limiting hop 1",
     true,
     {"192.168.1.1 1 * *", "198.51.100.1 5 5 5", "198.51.100.9 10 * 10", "203.0.113.50 20 * 20"},
     {},
     PathVerdictKind::OnTheWay,
     3,
     "198.51.100.9",
     4,
     false,
     {1}},
    {"a later hop with less than half the last hop's loss does not start it",
     true,
     {"192.168.1.1 1 1 1 1", "198.51.100.1 * * * 5", "198.51.100.2 6 6 6 6",
      "198.51.100.9 * * 10 10", "203.0.113.50 * * 20 20"},
     {},
     PathVerdictKind::OnTheWay,
     4,
     "198.51.100.9",
     5,
     false,
     {2}},
    {"silent router in the middle neither starts nor breaks it",
     true,
     {"192.168.1.1 1 1 1", "- * * *", "198.51.100.9 10 * 10", "203.0.113.50 20 * 20"},
     {},
     PathVerdictKind::OnTheWay,
     3,
     "198.51.100.9",
     4,
     false,
     {}},
    {"server answers partly, every router cleanly",
     true,
     {"192.168.1.1 1 1 1", "198.51.100.1 5 5 5", "198.51.100.9 10 10 10", "203.0.113.50 20 * *"},
     {},
     PathVerdictKind::Server,
     4,
     "203.0.113.50",
     4,
     false,
     {}},
    {"loss from hop 1 on: the user's own network",
     true,
     {"192.168.1.1 1 * 1", "198.51.100.1 5 * 5", "198.51.100.9 10 * 10", "203.0.113.50 20 * 20"},
     {},
     PathVerdictKind::LocalNetwork,
     1,
     "192.168.1.1",
     4,
     false,
     {}},
    {"cut after hop 2, the earlier route four long: a router on the way",
     false,
     {"192.168.1.1 1 1 1", "100.64.0.1 5 5 5", "- * * *", "- * * *"},
     CleanRoute(),
     PathVerdictKind::OnTheWay,
     3,
     "198.51.100.9",
     4,
     false,
     {}},
    {"cut after hop 3, the earlier route four long: the server",
     false,
     {"192.168.1.1 1 1 1", "100.64.0.1 5 5 5", "198.51.100.9 10 10 10", "- * * *"},
     CleanRoute(),
     PathVerdictKind::Server,
     4,
     "203.0.113.50",
     4,
     false,
     {}},
    {"cut after hop 3 with no earlier route: on the way, length unknown",
     false,
     {"192.168.1.1 1 1 1", "100.64.0.1 5 5 5", "198.51.100.9 10 10 10", "- * * *"},
     {},
     PathVerdictKind::OnTheWay,
     4,
     {},
     {},
     false,
     {}},
    {"cut past a route that has grown since the earlier trace",
     false,
     {"192.168.1.1 1 1 1", "100.64.0.1 5 5 5", "198.51.100.9 10 10 10", "198.51.100.10 12 12 12",
      "- * * *"},
     CleanRoute(),
     PathVerdictKind::OnTheWay,
     5,
     {},
     {},
     false,
     {}},
    {"hop 1 silent and nothing answers, hop 1 answered before",
     false,
     {"- * * *", "- * * *", "- * * *"},
     CleanRoute(),
     PathVerdictKind::LocalNetwork,
     1,
     "192.168.1.1",
     4,
     false,
     {}},
    {"nothing answers and no earlier route",
     false,
     {"- * * *", "- * * *"},
     {},
     PathVerdictKind::Unknown,
     0,
     {},
     {},
     false,
     {}},
    {"no hop at all", false, {}, {}, PathVerdictKind::Unknown, 0, {}, {}, false, {}},
    {"inside the provider's access network: shared and private addresses up to it",
     true,
     {"192.168.1.1 1 1 1", "100.64.0.1 5 * 5", "10.20.0.1 6 * 6", "203.0.113.50 20 * 20"},
     {},
     PathVerdictKind::OnTheWay,
     2,
     "100.64.0.1",
     4,
     true,
     {}},
    {"a private hop behind a public one is not the access network",
     true,
     {"192.168.1.1 1 1 1", "198.51.100.1 5 5 5", "172.16.5.1 6 * 6", "203.0.113.50 20 * 20"},
     {},
     PathVerdictKind::OnTheWay,
     3,
     "172.16.5.1",
     4,
     false,
     {}},
    {"cut at a hop known from the earlier route as shared address space",
     false,
     {"192.168.1.1 1 1 1", "- * * *"},
     CleanRoute(),
     PathVerdictKind::OnTheWay,
     2,
     "100.64.0.1",
     4,
     true,
     {}},
    {"one TTL answered by two routers: their probes are one hop's",
     true,
     {"192.168.1.1 1 1 1", "198.51.100.1 5 | 198.51.100.2 5 *", "203.0.113.50 20 20 20"},
     {},
     PathVerdictKind::Clean,
     0,
     {},
     3,
     false,
     {2}},
    {"TTLs past the server's own answer do not count",
     true,
     {"192.168.1.1 1 1 1", "203.0.113.50 20 20 20", "- * * *"},
     {},
     PathVerdictKind::Clean,
     0,
     {},
     2,
     false,
     {}},
};

// Each case's name is shown with any failure inside the loop.
TEST(PathVerdictTest, WhereLossBegins) {
  for (const VerdictCase& c : LossCases) {
    SCOPED_TRACE(c.name);
    // The earlier trace is built even when empty, but it is passed only when the case has one;
    // otherwise JudgeLoss gets nullptr.
    const trace::PathTrace earlier = MakeTrace(true, c.earlier);
    const trace::PathVerdict verdict =
        trace::JudgeLoss(MakeTrace(c.reached, c.hops), c.earlier.empty() ? nullptr : &earlier);
    // The kinds are compared through their output names as strings, so a mismatch shows as
    // readable words.
    EXPECT_EQ(output::PathVerdictName(verdict.kind), std::string(output::PathVerdictName(c.kind)));
    EXPECT_EQ(verdict.hop, c.hop);
    EXPECT_EQ(verdict.address, c.address);
    EXPECT_EQ(verdict.hopsTotal, c.hopsTotal);
    EXPECT_EQ(verdict.accessNetwork, c.accessNetwork);
    EXPECT_EQ(verdict.partlyAnswering, c.partlyAnswering);
  }
}

TEST(PathVerdictTest, LossAtTheHopWhereItBegins) {
  // Hop 2 loses 1 of 4 probes and the server 2 of 4. The verdict carries the loss at the hop where
  // it begins, 25%, not the server's 50%.
  const trace::PathVerdict partial = trace::JudgeLoss(
      MakeTrace(true, {"192.168.1.1 1 1 1 1", "198.51.100.9 10 * 10 10", "203.0.113.50 20 * * 20"}),
      nullptr);
  EXPECT_EQ(partial.hop, 2);
  EXPECT_DOUBLE_EQ(partial.lossPct, 25);
  const trace::PathTrace earlier = MakeTrace(true, CleanRoute());
  // A trace cut right after hop 1 gives hop 2 a loss of 100%.
  EXPECT_DOUBLE_EQ(
      trace::JudgeLoss(MakeTrace(false, {"192.168.1.1 1 1 1", "- * * *"}), &earlier).lossPct, 100);
}

TEST(PathVerdictTest, WhereDelayGrows) {
  struct DelayCase {
    const char* name;
    std::vector<std::string> hops;
    PathVerdictKind kind;
    int hop;
  };
  // A rise must exceed 50 ms and hold to the server. In the first case, about 5 ms at hop 2 rises
  // to about 85 at hop 3 and the server stays near 95, so hop 3 is named. A rise of exactly 50, or
  // one that falls back to 40 at the server, names no hop.
  const DelayCase cases[] = {
      {"grows at hop 3 and stays up",
       {"192.168.1.1 1 1 1", "198.51.100.1 5 5 5", "198.51.100.9 80 90 85",
        "203.0.113.50 90 95 99"},
       PathVerdictKind::OnTheWay,
       3},
      {"one slow router that later hops do not follow",
       {"192.168.1.1 1 1 1", "198.51.100.1 90 95 99", "198.51.100.9 10 11 10",
        "203.0.113.50 12 12 12"},
       PathVerdictKind::Clean,
       0},
      {"rises by exactly 50 ms: not more than 50",
       {"192.168.1.1 1 1 1", "198.51.100.1 51 51 51", "203.0.113.50 52 52 52"},
       PathVerdictKind::Clean,
       0},
      {"a full home link from hop 1",
       {"192.168.1.1 120 130 125", "198.51.100.1 130 131 140", "203.0.113.50 140 150 145"},
       PathVerdictKind::LocalNetwork,
       1},
      {"rises and falls back below the rise",
       {"192.168.1.1 1 1 1", "198.51.100.1 5 5 5", "198.51.100.9 80 80 80",
        "203.0.113.50 40 40 40"},
       PathVerdictKind::Clean,
       0},
      {"only the server is slow",
       {"192.168.1.1 1 1 1", "198.51.100.1 5 5 5", "203.0.113.50 300 * 310"},
       PathVerdictKind::Server,
       3},
  };
  for (const DelayCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Delay is judged on the trace alone, with no earlier route.
    const trace::PathVerdict verdict = trace::JudgeDelay(MakeTrace(true, c.hops), nullptr);
    EXPECT_EQ(output::PathVerdictName(verdict.kind), std::string(output::PathVerdictName(c.kind)));
    EXPECT_EQ(verdict.hop, c.hop);
  }
}

TEST(PathVerdictTest, PrivateAndSharedAddresses) {
  const std::pair<const char*, bool> cases[] = {
      {"10.0.0.1", true},        {"10.255.255.255", true},  {"172.16.0.1", true},
      {"172.31.255.255", true},  {"172.15.0.1", false},     {"172.32.0.1", false},
      {"192.168.0.1", true},     {"192.169.0.1", false},    {"100.64.0.1", true},
      {"100.127.255.255", true}, {"100.63.255.255", false}, {"100.128.0.1", false},
      {"203.0.113.9", false},    {"10.0.0", false},         {"10.0.0.1.5", false},
      {"10.0.0.256", false},     {"10.0.0.1 ", false},      {"10..0.1", false},
      {"0010.0.0.1", false},     {"fd00::1", false},        {"", false},
  };
  for (const auto& [address, inside] : cases) {
    EXPECT_EQ(trace::IsPrivateOrSharedAddress(address), inside) << address;
  }
}

TEST(PathVerdictTest, VerdictInWords) {
  const trace::PathTrace earlier = MakeTrace(true, CleanRoute());
  // Nothing answers at all, so hop 1 is taken from the earlier clean route, and the fault is the
  // user's own router.
  EXPECT_EQ(
      output::PathVerdictText(trace::JudgeLoss(MakeTrace(false, {"- * * *", "- * * *"}), &earlier)),
      "your own network \u2014 the router at 192.168.1.1");
  // Cut after hop 1: hop 2's address comes from the earlier route, and its shared address space
  // marks the access network.
  EXPECT_EQ(output::PathVerdictText(
                trace::JudgeLoss(MakeTrace(false, {"192.168.1.1 1 1 1", "- * * *"}), &earlier)),
            "on the way: hop 2 of 4, 100.64.0.1, inside your provider's access network");
  // Three hops answer before the cut, and the earlier route is four long, so the missing fourth
  // hop is the server.
  EXPECT_EQ(output::PathVerdictText(trace::JudgeLoss(
                MakeTrace(false, {"192.168.1.1 1 1 1", "100.64.0.1 5 5 5", "198.51.100.9 9 9 9"}),
                &earlier)),
            "the server (hop 4, 203.0.113.50)");
}

TEST(PathVerdictTest, ARefusingRouterIsNamedWhereItStands) {
  const trace::PathTrace earlier = MakeTrace(true, CleanRoute());
  struct Case {
    const char* name;
    trace::PathTrace trace;
    const char* words;
  };
  // The second router passes nothing on: its time-exceeded at TTL 2, its refusal at TTL 3.
  trace::PathTrace refused =
      MakeTrace(false, {"192.168.1.1 1 1 1", "100.64.0.1 5 5 5", "100.64.0.1 6 6 6"});
  // The third entry is TTL 3; its refusal comes from the same router that answered at TTL 2, so
  // hop 2 is named.
  refused.hops[2].answer = trace::HopAnswer::AdminProhibited;
  // Two routers share TTL 2; the second refuses at once, before any TTL runs out there.
  trace::PathTrace shared =
      MakeTrace(false, {"192.168.1.1 1 1 1", "198.51.100.1 5 | 198.51.100.2 6 6"});
  // Each router at a TTL is its own entry. Index 2 is the second router at TTL 2, the one that
  // refused.
  shared.hops[2].answer = trace::HopAnswer::HostUnreachable;
  trace::PathTrace first = MakeTrace(false, {"192.168.1.1 1 1 1"});
  // The only hop is the user's router, which refuses at once, so the verdict falls in the user's
  // own network.
  first.hops[0].answer = trace::HopAnswer::NetUnreachable;
  const Case cases[] = {
      {"refused past its hop", refused,
       "on the way: hop 2, 100.64.0.1 refused the traffic (administratively prohibited)"},
      {"one of two at a TTL", shared,
       "on the way: hop 2, 198.51.100.2 refused the traffic (host unreachable)"},
      {"the user's own router", first,
       "your own network \u2014 hop 1, 192.168.1.1 refused the traffic (network unreachable)"},
  };
  for (const Case& c : cases) {
    const trace::PathVerdict verdict = trace::JudgeLoss(c.trace, &earlier);
    EXPECT_EQ(output::PathVerdictText(verdict), c.words) << c.name;
  }
}

TEST(PathVerdictTest, AHostWithoutItsServiceAndAForgedOneNearerBy) {
  // The trace reached the server, and the service's port answered unreachable.
  trace::PathTrace down = MakeTrace(true, CleanRoute());
  down.answer = trace::ServerAnswer::PortUnreachable;
  down.hops.back().answer = trace::HopAnswer::PortUnreachable;
  const trace::PathVerdict verdict = trace::JudgeLoss(down, nullptr);
  EXPECT_EQ(verdict.kind, PathVerdictKind::Server);
  EXPECT_EQ(output::PathVerdictText(verdict),
            "the server (hop 4, 203.0.113.50): the server's host answers, its telephony "
            "service does not");

  // Once the route is known to be four hops long, a port-unreachable "from the server" at TTL
  // 2 is no answer of the server: the trace did not reach it, and its router is not blamed.
  trace::PathTrace forged = MakeTrace(true, {"192.168.1.1 1 1 1", "203.0.113.50 2 2 2"}, "L", 60);
  // The forged trace comes 60 later than the clean one, so the four-hop route is already known
  // when it is judged.
  forged.answer = trace::ServerAnswer::PortUnreachable;
  forged.hops.back().answer = trace::HopAnswer::PortUnreachable;
  trace::PathTrace clean = MakeTrace(true, CleanRoute(), "L", 0);
  clean.answer = trace::ServerAnswer::Datagram;
  // The history judges each trace against the earlier ones, and there it clears the forged trace's
  // reached flag.
  const trace::PathHistory history({clean, forged});
  EXPECT_FALSE(history.Traces()[1].reached);
  EXPECT_NE(history.LossVerdict(1).kind, PathVerdictKind::Server);
  EXPECT_FALSE(history.LossVerdict(1).refusal);
  // The same answer with no route known before it is the host's.
  EXPECT_TRUE(trace::PathHistory({forged}).Traces()[0].reached);
}

}  // namespace
}  // namespace vq::test
