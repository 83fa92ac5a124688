/*
 * Tests probing against local IAX responders. ProbeOnce sends a fixed frame and times the answer,
 * and PauseAfterProbe paces a worker from when its probe ended. TPing workers write packet, drop
 * and latency counters to their own board row. Each worker gets SetBoard, SetServerHost and
 * SetLocationIndex before Launch, and releasing it through its unique_ptr stops it. Most tests
 * wait on board counters with a deadline instead of sleeping for a fixed time.
 */
#include "measure/PingThread.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "platform/Clock.h"
#include "tests/support/IaxResponder.h"

namespace vq {
namespace {

using test::IaxResponder;
using Mode = IaxResponder::Mode;
using namespace std::chrono_literals;

// Generous: a loaded 2-core machine (under Wine, too) may be slow, but never this slow.
constexpr std::int64_t DeadlineNs = 30'000'000'000;

// Polls every 5 ms until the condition holds and gives up after DeadlineNs. It returns false on
// time-out so that callers can assert on it.
bool WaitUntil(const std::function<bool()>& condition) {
  const std::int64_t deadline = MonotonicNowNs() + DeadlineNs;
  while (!condition()) {
    if (MonotonicNowNs() > deadline) return false;
    SleepMs(5);
  }
  return true;
}

// The three setters come before Launch; the worker stops when the returned pointer is released.
std::unique_ptr<TPing> LaunchWorker(MeasurementBoard& board, const std::string& host,
                                    LocationIndex k) {
  auto worker = std::make_unique<TPing>();
  worker->SetBoard(board);
  worker->SetServerHost(host);
  worker->SetLocationIndex(k);
  worker->Launch();
  return worker;
}

TEST(ProbeOnce, SendsThePokeFrameAndTimesTheAnswer) {
  IaxResponder responder(Mode::Pong, 40ms);
  TUdpClient client;
  // The frame sent is compared byte for byte.
  const ProbeMeasurement probe = ProbeOnce(responder.Host(), client);
  EXPECT_EQ(responder.LastRequest(),
            (std::vector<unsigned char>{0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x06, 0x1E}));
  EXPECT_TRUE(probe.answered);
  // Whether the time came from the kernel depends on the loopback, which test::Loopback reports.
  EXPECT_EQ(probe.kernelTimed, test::Loopback().arrivalsKernelStamped);
  // The responder waits 40 ms, and the 39 ms bound leaves one millisecond for rounding.
  EXPECT_GE(probe.elapsed, 39);
  EXPECT_LT(probe.elapsed, 600);
}

TEST(PauseAfterProbe, CountsFromTheAnswerNotFromTheWakeUp) {
  // A worker that woke long after its answer arrived owes no further pause; twenty such pauses
  // taken from the wake-up would last at least 1400 ms.
  ProbeMeasurement longAgo;
  longAgo.answered = true;
  // Ten seconds ago, so any pause owed after this answer has long passed.
  longAgo.endMonoNs = MonotonicNowNs() - 10'000'000'000;
  const std::int64_t start = MonotonicNowNs();
  // With an answered probe the pause counts from its endMonoNs, so all twenty calls return at
  // once.
  for (int i = 0; i < 20; ++i) PauseAfterProbe(longAgo.endMonoNs - 5'000'000, longAgo);
  EXPECT_LT(MonotonicNowNs() - start, 700'000'000);

  // A probe that failed at once still fills its slot before the pause.
  const std::int64_t failedAt = MonotonicNowNs();
  // With no measurement, the pause counts from the given time and covers the receive timeout and
  // then the probe pause.
  PauseAfterProbe(failedAt, std::nullopt);
  EXPECT_GE(MonotonicNowNs() - failedAt, (ReceiveTimeoutMs + ProbePauseMs) * 1'000'000LL);
}

TEST(ProbeOnce, FailuresThrowBeforeAnythingIsMeasured) {
  TUdpClient client;
  // An unresolvable host throws ESocketError instead of returning an unanswered probe.
  EXPECT_THROW(ProbeOnce(test::UnresolvableHost(), client), ESocketError);
  // A port-unreachable is no failure of the probe: it waits its window for the datagram.
  const std::int64_t start = MonotonicNowNs();
  const ProbeMeasurement refused = ProbeOnce(test::UnusedLoopbackHost(), client);
  EXPECT_FALSE(refused.answered);
  EXPECT_GE(MonotonicNowNs() - start, ReceiveTimeoutMs * 1'000'000LL);
}

// Each mode of the server, and what a worker probing it writes to its row.
struct WorkerCase {
  const char* name;
  Mode mode;
  // Each case expects either all probes answered or all dropped, never a mix.
  bool answered;  // every probe a success, or every probe a drop
};

// Lets gtest name each parameter by its case name.
void PrintTo(const WorkerCase& c, std::ostream* out) {
  *out << c.name;
}

class WorkerAgainstServer : public ::testing::TestWithParam<WorkerCase> {};

TEST_P(WorkerAgainstServer, FillsItsRow) {
  const WorkerCase& c = GetParam();
  // The responder waits 30 ms, and the latency bounds below allow one millisecond under that.
  IaxResponder responder(c.mode, 30ms);
  MeasurementBoard board;
  {
    // The worker is released at the end of this block, so the counters read after it are final and
    // can be matched with what the responder received.
    auto worker = LaunchWorker(board, responder.Host(), 4);
    // Two probes are needed so that at least one answer follows another for RoundTripSteps.
    ASSERT_TRUE(WaitUntil([&] { return board.PacketCount[4].load() >= 2; }));
  }
  const Counter packets = board.PacketCount[4].load();
  if (c.answered) {
    EXPECT_EQ(board.DropCount[4].load(), 0u);
    EXPECT_FALSE(board.DropFlag[4].load());
    EXPECT_GE(board.LastLatency[4].load(), 29);
    EXPECT_LT(board.LastLatency[4].load(), 600);
    EXPECT_GE(board.AvgLatency[4].load(), 29);
    EXPECT_EQ(board.RoundTripSteps[4].load(), packets - 1) << "every answer after an answer";
  } else {
    EXPECT_EQ(board.DropCount[4].load(), packets);
    EXPECT_TRUE(board.DropFlag[4].load());
    EXPECT_EQ(board.LastLatency[4].load(), 0);
    EXPECT_EQ(board.AvgLatency[4].load(), 0);
    EXPECT_EQ(board.RoundTripSteps[4].load(), 0u);
  }
  // Every packet counted reached the responder, whether or not an answer counted.
  EXPECT_EQ(static_cast<Counter>(responder.Received()), packets);
}

INSTANTIATE_TEST_SUITE_P(Modes, WorkerAgainstServer,
                         ::testing::Values(WorkerCase{"Pong", Mode::Pong, true},
                                           WorkerCase{"Empty", Mode::Empty, true},
                                           WorkerCase{"Oversized", Mode::Oversized, true},
                                           WorkerCase{"Silent", Mode::Silent, false},
                                           WorkerCase{"FromOtherPort", Mode::FromOtherPort, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TPing, UnreachableLocationsCountAsDropsAndKeepBeingProbed) {
  // Covers both a loopback port with no listener and a host that cannot be resolved.
  for (const std::string& host : {test::UnusedLoopbackHost(), test::UnresolvableHost()}) {
    MeasurementBoard board;
    auto worker = LaunchWorker(board, host, 2);
    ASSERT_TRUE(WaitUntil([&] { return board.PacketCount[2].load() >= 3; })) << host;
    // The worker stops before the counts are compared, so they cannot move between the two loads.
    worker.reset();
    EXPECT_EQ(board.DropCount[2].load(), board.PacketCount[2].load()) << host;
    EXPECT_TRUE(board.DropFlag[2].load()) << host;
    EXPECT_EQ(board.AvgLatency[2].load(), 0) << host;
  }
}

TEST(TPing, AFailingLocationIsProbedOncePerSlot) {
  // Nothing listens there: each probe's wait runs out (the port-unreachable does not end it),
  // so probe n starts no earlier than n slots and pauses after the first, and the count seen
  // at any time has an exact upper bound.
  constexpr std::int64_t cycleNs = (ReceiveTimeoutMs + ProbePauseMs) * 1'000'000LL;
  MeasurementBoard board;
  const std::int64_t launchedAt = MonotonicNowNs();
  auto worker = LaunchWorker(board, test::UnusedLoopbackHost(), 6);
  SleepMs(2500);
  const Counter seen = board.PacketCount[6].load();
  const std::int64_t seenBy = MonotonicNowNs();
  // Allows one probe at launch plus one for each whole slot since then; a pause alone after a
  // failed probe would let more through.
  EXPECT_LE(seen, static_cast<Counter>(1 + (seenBy - launchedAt) / cycleNs))
      << "a failed probe was followed by the pause alone";
  ASSERT_TRUE(WaitUntil([&] { return board.PacketCount[6].load() >= 3; }));
  worker.reset();
  EXPECT_EQ(board.DropCount[6].load(), board.PacketCount[6].load());
}

TEST(TPing, StopDuringTheWaitFinishesThatProbeOnly) {
  IaxResponder responder(Mode::Silent);
  MeasurementBoard board;
  auto worker = LaunchWorker(board, responder.Host(), 1);
  // Waits until the first probe is out, so that the stop arrives while it waits for an answer.
  ASSERT_TRUE(WaitUntil([&] { return responder.Received() == 1; }));
  worker->RequestStop();
  const std::int64_t start = MonotonicNowNs();
  worker.reset();
  EXPECT_LT((MonotonicNowNs() - start) / 1'000'000, 1020 + 70 + 2000);
  EXPECT_EQ(responder.Received(), 1);
  EXPECT_EQ(board.PacketCount[1].load(), 1u) << "the probe in progress is still written";
  EXPECT_EQ(board.DropCount[1].load(), 1u);
}

TEST(TPing, StopBeforeLaunchProbesNothing) {
  IaxResponder responder(Mode::Pong);
  MeasurementBoard board;
  {
    TPing never;  // released without ever being launched
    never.SetBoard(board);
    never.SetServerHost(responder.Host());
    never.SetLocationIndex(1);
  }
  {
    TPing stopped;
    stopped.SetBoard(board);
    stopped.SetServerHost(responder.Host());
    stopped.SetLocationIndex(1);
    // A stop requested before Launch means the launched worker sends nothing.
    stopped.RequestStop();
    stopped.Launch();
  }
  // Gives a started thread time to send, so that a zero count shows nothing was sent.
  SleepMs(50);
  EXPECT_EQ(responder.Received(), 0);
  EXPECT_EQ(board.PacketCount[1].load(), 0u);
  EXPECT_FALSE(board.DropFlag[1].load());
}

TEST(TPing, SevenWorkersSideBySideEachWriteTheirOwnRow) {
  // Skipped where the loopback cannot host several responders at once.
  if (!test::Loopback().respondersSideBySide) GTEST_SKIP() << "one responder at a time here";
  std::vector<std::unique_ptr<IaxResponder>> responders;
  for (LocationIndex k = 1; k <= LocationCount; ++k) {
    // Location 5 never answers; the others answer after k * 20 ms.
    responders.push_back(std::make_unique<IaxResponder>(k == 5 ? Mode::Silent : Mode::Pong,
                                                        std::chrono::milliseconds(k * 20)));
  }
  MeasurementBoard board;
  {
    std::vector<std::unique_ptr<TPing>> workers;
    for (LocationIndex k = 1; k <= LocationCount; ++k)
      workers.push_back(LaunchWorker(board, responders[k - 1]->Host(), k));
    ASSERT_TRUE(WaitUntil([&] {
      for (LocationIndex k = 1; k <= LocationCount; ++k)
        if (board.PacketCount[k].load() < 3) return false;
      return true;
    }));
  }
  for (LocationIndex k = 1; k <= LocationCount; ++k) {
    SCOPED_TRACE(k);
    // Each row matches its own responder, so no worker wrote another location's row.
    EXPECT_EQ(board.PacketCount[k].load(), static_cast<Counter>(responders[k - 1]->Received()));
    if (k == 5) {
      EXPECT_EQ(board.DropCount[k].load(), board.PacketCount[k].load());
      EXPECT_EQ(board.LastLatency[k].load(), 0);
    } else {
      EXPECT_EQ(board.DropCount[k].load(), 0u);
      // Location k answers after k * 20 ms: for location 3 that is 60 ms, so its last latency must
      // lie from 60 up to 559.
      EXPECT_GE(board.LastLatency[k].load(), k * 20);
      EXPECT_LT(board.LastLatency[k].load(), k * 20 + 500);
    }
  }
  // Slots past LocationCount, up to MaxLocationIndex, stay untouched.
  for (LocationIndex k = LocationCount + 1; k <= MaxLocationIndex; ++k) {
    EXPECT_EQ(board.PacketCount[k].load(), 0u);
    EXPECT_FALSE(board.DropFlag[k].load());
  }
}

}  // namespace
}  // namespace vq
