/*
 * Runs TracePath against a responder on this machine and checks AnswerRttMs on hand-built answers.
 * Trace resolves the host once, opens a PathProbeSocket aimed at IaxPort that sends PokeFrame, and
 * fills a fresh PathRecord while reading the shared stop flag. Where PathProbeSocket::SendsIcmp is
 * true, the system's echo answers instead of the responder, so checks that depend on the responder
 * are skipped there.
 */
#include "measure/PingThread.h"
#include "measure/RouteFields.h"
#include "measure/RouteProber.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/Clock.h"
#include "platform/UdpClient.h"
#include "tests/support/IaxResponder.h"

namespace vq {
namespace {

using test::IaxResponder;

trace::PathRecord Trace(const std::string& host, const std::atomic<bool>& stop) {
  trace::PathRecord trace;
  const std::uint32_t address = ResolveIPv4(host);
  PathProbeSocket socket(address, IaxPort, PokeFrame);
  TracePath(socket, address, stop, trace);
  return trace;
}

TEST(RouteProber, AServerOnThisMachineIsItsOwnFirstHop) {
  IaxResponder server(IaxResponder::Mode::Pong, std::chrono::milliseconds{3});
  const std::atomic<bool> stop{false};
  const trace::PathRecord trace = Trace(server.Host(), stop);
  EXPECT_TRUE(trace.reached);
  EXPECT_EQ(trace.icmp, PathProbeSocket::SendsIcmp());
  ASSERT_EQ(trace.hops.size(), 1u);
  EXPECT_EQ(trace.hops[0].ttl, 1);
  EXPECT_EQ(trace.hops[0].address, AddressText(ResolveIPv4(server.Host())));
  ASSERT_EQ(trace.hops[0].rttMs.size(), static_cast<std::size_t>(RouteRounds));
  for (const std::optional<double>& rtt : trace.hops[0].rttMs) {
    ASSERT_TRUE(rtt.has_value());
    EXPECT_LT(*rtt, 900.0);  // the wide margin is for a loaded machine
  }
  // Windows' echo is answered by the system itself, without the responder.
  if (PathProbeSocket::SendsIcmp()) return;
  // The responder waits 3 ms before it answers.
  for (const std::optional<double>& rtt : trace.hops[0].rttMs) EXPECT_GE(*rtt, 2.9);
  // The workers' own POKE: once a round for TTL 1, plus those of round 1 sent before the first
  // answer came (a few milliseconds apart); later rounds stop at the server's hop.
  EXPECT_GE(server.Received(), RouteRounds);
  EXPECT_LE(server.Received(), RouteRounds + TtlsPastLastAnswer - 1);
  // ... but for its time-stamp field (bytes 4 to 7), which numbers the probes.
  std::vector<unsigned char> poke(
      reinterpret_cast<const unsigned char*>(PokeFrame.data()),
      reinterpret_cast<const unsigned char*>(PokeFrame.data()) + PokeFrame.size());
  std::vector<unsigned char> request = server.LastRequest();
  ASSERT_EQ(request.size(), poke.size());
  // Bytes 4 to 7 are zeroed on the received copy, so only the rest must equal PokeFrame byte for
  // byte.
  std::fill(request.begin() + 4, request.begin() + 8, 0);
  EXPECT_EQ(request, poke);
}

TEST(RouteProber, ASilentServerIsProbedFivePastTheLastAnswerForThreeFullWaits) {
  // Skipped where the system's echo would answer, since this server must stay silent.
  if (PathProbeSocket::SendsIcmp()) GTEST_SKIP() << "every host on this machine answers an echo";
  IaxResponder server(IaxResponder::Mode::Silent);
  const std::atomic<bool> stop{false};
  const std::int64_t startNs = MonotonicNowNs();
  const trace::PathRecord trace = Trace(server.Host(), stop);
  const std::int64_t tookMs = (MonotonicNowNs() - startNs) / 1'000'000;
  EXPECT_FALSE(trace.reached);
  // With no answer at all, the limit stays at TtlsPastLastAnswer, and every hop keeps one empty
  // slot per round.
  ASSERT_EQ(trace.hops.size(), static_cast<std::size_t>(TtlsPastLastAnswer));
  for (const trace::PathHop& hop : trace.hops) {
    EXPECT_EQ(hop.address, std::nullopt);
    EXPECT_EQ(hop.rttMs, std::vector<std::optional<double>>(RouteRounds, std::nullopt));
  }
  // Every TTL lands on the silent server itself.
  EXPECT_EQ(server.Received(), RouteRounds * TtlsPastLastAnswer);
  // Each round waits its full RouteAnswerWaitMs for answers that never come, so the trace lasts at
  // least the rounds times that wait.
  EXPECT_GE(tookMs, RouteRounds * RouteAnswerWaitMs);
}

TEST(RouteProber, AStopEndsATraceWithinItsNextWait) {
  IaxResponder server(IaxResponder::Mode::Silent);
  std::atomic<bool> stop{false};
  std::thread stopper([&] {
    // The stop lands 200 ms in, during round 1's wait; the trace must return before one full wait
    // would have ended.
    std::this_thread::sleep_for(std::chrono::milliseconds{200});
    stop.store(true);
  });
  const std::int64_t startNs = MonotonicNowNs();
  const trace::PathRecord trace = Trace(server.Host(), stop);
  stopper.join();
  EXPECT_LT((MonotonicNowNs() - startNs) / 1'000'000, RouteAnswerWaitMs);
  // reached is checked only where the responder, not the system's echo, decides whether the host
  // answers.
  if (!PathProbeSocket::SendsIcmp()) {
    EXPECT_FALSE(trace.reached);
  }
}

TEST(RouteProber, RoundTripsComeFromTheKernelStampWhileTheClocksHoldSteady) {
  const std::int64_t sentReal = 1'700'000'000'000'000'000;
  struct Case {
    const char* name;
    std::optional<std::int64_t> arrivalAfterNs;
    std::int64_t seenAfterNs;
    std::int64_t wallStepNs;  // the wall clock's step between the send and the wake-up
    std::optional<double> systemMs;
    double rttMs;
  };
  // A stamp inside the interval wins, giving 4.0, and no stamp falls back to the monotonic 9.0. A
  // stamp later than the wake-up is not believed. A 5 s wall step makes the wall readings disagree
  // with the monotonic ones, so 9.0 again. The system's own figure is returned as is, even over a
  // stamp.
  const Case cases[] = {
      {"stamped", 4'000'000, 9'000'000, 0, std::nullopt, 4.0},
      {"no stamp", std::nullopt, 9'000'000, 0, std::nullopt, 9.0},
      {"stamp after the wake-up", 12'000'000, 9'000'000, 0, std::nullopt, 9.0},
      {"wall clock stepped", 4'000'000, 9'000'000, 5'000'000'000, std::nullopt, 9.0},
      {"the system's own figure", 4'000'000, 9'000'000, 0, 17.0, 17.0},
  };
  for (const Case& c : cases) {
    PathAnswer answer;
    answer.sentMonoNs = 50'000'000;
    answer.sentRealNs = sentReal;
    answer.seenMonoNs = answer.sentMonoNs + c.seenAfterNs;
    // The wake-up's wall reading carries the step, while the arrival stamp does not.
    answer.seenRealNs = sentReal + c.seenAfterNs + c.wallStepNs;
    if (c.arrivalAfterNs) answer.arrivalRealNs = sentReal + *c.arrivalAfterNs;
    answer.systemRttMs = c.systemMs;
    EXPECT_DOUBLE_EQ(AnswerRttMs(answer), c.rttMs) << c.name;
  }
}

}  // namespace
}  // namespace vq
