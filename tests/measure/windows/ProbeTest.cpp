/*
 * Checks the IAX2 prober against a local responder in each of its answering modes, first with one
 * direct ProbeOnce call and then with a launched TPing worker writing into one row of a
 * MeasurementBoard. Each worker test launches the worker, polls the board until enough has
 * happened, and destroys the worker before the final counters are read. Where a responder is
 * present, its received count is compared with the board, so each counted probe matches one
 * datagram that reached the server. Unreachable ports, unknown names and a stop during a wait are
 * all expected to end as drops without stopping the probing.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "measure/PingThread.h"
#include "platform/Clock.h"
#include "tests/support/IaxResponder.h"

namespace vq {
namespace {

using test::IaxResponder;
using Mode = IaxResponder::Mode;
using namespace std::chrono_literals;

// Generous: a loaded 2-core machine under Wine may be slow, but never this slow.
constexpr std::int64_t DeadlineNs = 30'000'000'000;

// Polls the condition every 5 ms on the monotonic clock and returns false only once DeadlineNs has
// passed with the condition still false. A hung worker therefore fails the assertion instead of
// blocking the test run.
bool WaitUntil(const std::function<bool()>& condition) {
  const std::int64_t deadline = MonotonicNowNs() + DeadlineNs;
  while (!condition()) {
    if (MonotonicNowNs() > deadline) return false;
    SleepMs(5);
  }
  return true;
}

// The board, host and row index k are set before Launch, so the worker has them from its first
// probe. The caller owns the returned worker, and destroying it is how the tests end it.
std::unique_ptr<TPing> LaunchWorker(MeasurementBoard& board, const std::string& host,
                                    LocationIndex k) {
  auto worker = std::make_unique<TPing>();
  worker->SetBoard(board);
  worker->SetServerHost(host);
  worker->SetLocationIndex(k);
  worker->Launch();
  return worker;
}

TEST(ProbeOnce, SendsThePokeFrameAndTimesTheAnswerOnTheMonotonicClock) {
  IaxResponder responder(Mode::Pong, 40ms);
  TUdpClient client;
  // The responder answers after 40 ms. The request bytes are compared exactly, and elapsed is
  // bounded below by 39 instead of 40 to allow one millisecond of rounding in the timing.
  const ProbeMeasurement probe = ProbeOnce(responder.Host(), client);
  EXPECT_EQ(responder.LastRequest(),
            (std::vector<unsigned char>{0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x06, 0x1E}));
  EXPECT_TRUE(probe.answered);
  EXPECT_FALSE(probe.kernelTimed);
  EXPECT_GE(probe.elapsed, 39);
  EXPECT_LT(probe.elapsed, 600);
}

struct WorkerCase {
  const char* name;
  Mode mode;
  bool answered;  // every probe a success, or every probe a drop
};

// Lets gtest name a failing case by its name instead of dumping the struct's bytes.
void PrintTo(const WorkerCase& c, std::ostream* out) {
  *out << c.name;
}

class WorkerAgainstServer : public ::testing::TestWithParam<WorkerCase> {};

TEST_P(WorkerAgainstServer, FillsItsRow) {
  const WorkerCase& c = GetParam();
  IaxResponder responder(c.mode, 30ms);
  MeasurementBoard board;
  {
    // Row 4 of the board. The inner scope destroys the worker before the row is read below.
    auto worker = LaunchWorker(board, responder.Host(), 4);
    ASSERT_TRUE(WaitUntil([&] { return board.PacketCount[4].load() >= 2; }));
  }
  const Counter packets = board.PacketCount[4].load();
  // Empty and Oversized replies count as answers, so any reply however long is a success. Silence,
  // or a reply from another port, is a drop on every probe.
  if (c.answered) {
    EXPECT_EQ(board.DropCount[4].load(), 0u);
    EXPECT_FALSE(board.DropFlag[4].load());
    EXPECT_GE(board.LastLatency[4].load(), 29);
    EXPECT_LT(board.LastLatency[4].load(), 600);
  } else {
    EXPECT_EQ(board.DropCount[4].load(), packets);
    EXPECT_TRUE(board.DropFlag[4].load());
    EXPECT_EQ(board.LastLatency[4].load(), 0);
  }
  // Each probe the board counted reached the responder exactly once.
  EXPECT_EQ(static_cast<Counter>(responder.Received()), packets);
}

INSTANTIATE_TEST_SUITE_P(Modes, WorkerAgainstServer,
                         ::testing::Values(WorkerCase{"Pong", Mode::Pong, true},
                                           WorkerCase{"Empty", Mode::Empty, true},
                                           WorkerCase{"Oversized", Mode::Oversized, true},
                                           WorkerCase{"Silent", Mode::Silent, false},
                                           WorkerCase{"FromOtherPort", Mode::FromOtherPort, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TPing, APortUnreachableOrAnUnknownNameIsADropAndProbingGoesOn) {
  // Both hosts fail in different ways, one at the port and one at name lookup, yet each must still
  // count every probe as a drop and keep probing past the first.
  for (const std::string& host : {test::UnusedLoopbackHost(), std::string("nowhere.invalid")}) {
    MeasurementBoard board;
    auto worker = LaunchWorker(board, host, 2);
    ASSERT_TRUE(WaitUntil([&] { return board.PacketCount[2].load() >= 2; })) << host;
    worker.reset();
    EXPECT_EQ(board.DropCount[2].load(), board.PacketCount[2].load()) << host;
    EXPECT_TRUE(board.DropFlag[2].load()) << host;
    EXPECT_EQ(board.LastLatency[2].load(), 0) << host;
  }
}

TEST(TPing, StopDuringTheWaitFinishesThatProbeOnly) {
  IaxResponder responder(Mode::Silent);
  MeasurementBoard board;
  auto worker = LaunchWorker(board, responder.Host(), 1);
  // The silent responder never answers, so the worker is still waiting on its first probe when the
  // stop is requested.
  ASSERT_TRUE(WaitUntil([&] { return responder.Received() == 1; }));
  worker->RequestStop();
  worker.reset();
  EXPECT_EQ(responder.Received(), 1);
  // Stopping ends the wait, but the probe already sent is still recorded as one packet and one
  // drop, and no second probe goes out.
  EXPECT_EQ(board.PacketCount[1].load(), 1u) << "the probe in progress is still written";
  EXPECT_EQ(board.DropCount[1].load(), 1u);
}

}  // namespace
}  // namespace vq
