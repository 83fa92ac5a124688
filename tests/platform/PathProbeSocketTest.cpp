/*
 * Tests PathProbeSocket against a local IaxResponder that answers each datagram with a pong after
 * a set delay. Send returns an id for each probe, Open counts probes still waiting for an answer,
 * and Collect returns the answers that come before a deadline. Forget drops every waiting probe,
 * so that a later answer to one of them is not reported.
 */
#include "platform/PathProbeSocket.h"

#include <gtest/gtest.h>

#include <array>
#include <cstddef>

#include "platform/Clock.h"
#include "platform/UdpClient.h"
#include "tests/support/IaxResponder.h"

namespace vq {
namespace {

using test::IaxResponder;

constexpr std::array<std::byte, 4> Payload{std::byte{1}, std::byte{2}, std::byte{3}, std::byte{4}};
// Nanoseconds per millisecond, matching MonotonicNowNs; e.g. waitMs 3000 puts the deadline
// 3'000'000'000 ns ahead.
constexpr std::int64_t Ms = 1'000'000;

// Collects until `probes` answers came or the wait is over.
std::vector<PathAnswer> CollectAll(PathProbeSocket& socket, std::size_t probes,
                                   std::int64_t waitMs) {
  std::vector<PathAnswer> all;
  const std::int64_t deadline = MonotonicNowNs() + waitMs * Ms;
  // One Collect may return fewer answers than asked for, so it is called again until enough have
  // come or the deadline passes.
  while (all.size() < probes && MonotonicNowNs() < deadline) {
    for (const PathAnswer& answer : socket.Collect(deadline)) all.push_back(answer);
  }
  return all;
}

TEST(PathProbeSocket, AHostOnThisMachineAnswersEachProbeItselfAndOnlyOnce) {
  IaxResponder server(IaxResponder::Mode::Pong, std::chrono::milliseconds{2});
  const std::uint32_t target = ResolveIPv4(server.Host());
  PathProbeSocket socket(target, 4569, Payload);
  // The two sends differ in argument but must still get distinct ids.
  const int first = socket.Send(1);
  const int second = socket.Send(64);
  EXPECT_NE(first, second);
  EXPECT_EQ(socket.Open(), 2);
  const std::vector<PathAnswer> answers = CollectAll(socket, 2, 3000);
  ASSERT_EQ(answers.size(), 2u);
  for (const PathAnswer& answer : answers) {
    EXPECT_TRUE(answer.probe == first || answer.probe == second);
    EXPECT_EQ(answer.kind, PathAnswerKind::TargetReply);
    EXPECT_EQ(answer.from, target);
    EXPECT_GE(answer.seenMonoNs, answer.sentMonoNs);
    // The arrival time on the real clock is optional, so it is compared only when present.
    if (answer.arrivalRealNs) {
      EXPECT_GE(*answer.arrivalRealNs, answer.sentRealNs);
    }
  }
  EXPECT_NE(answers[0].probe, answers[1].probe);
  EXPECT_EQ(socket.Open(), 0);
  // Nothing is open: the wait returns at once, with nothing.
  const std::int64_t before = MonotonicNowNs();
  // With no probe open, Collect must return at once rather than wait for the deadline; the 400 ms
  // limit stays clear of the 500 ms deadline.
  EXPECT_TRUE(socket.Collect(before + 500 * Ms).empty());
  EXPECT_LT(MonotonicNowNs() - before, 400 * Ms);
}

TEST(PathProbeSocket, AForgottenProbeIsNotReportedWhenItsAnswerComes) {
  IaxResponder server(IaxResponder::Mode::Pong, std::chrono::milliseconds{50});
  PathProbeSocket socket(ResolveIPv4(server.Host()), 4569, Payload);
  socket.Send(8);
  socket.Forget();
  EXPECT_EQ(socket.Open(), 0);
  const int later = socket.Send(8);
  // Asks for two answers over 1000 ms, so that a report of the forgotten probe would be caught;
  // with the 50 ms delay, its answer comes well within the wait.
  const std::vector<PathAnswer> answers = CollectAll(socket, 2, 1000);
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0].probe, later);
}

}  // namespace
}  // namespace vq
