#include "session/MeasuringSession.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "live/MetricsExport.h"
#include "live/PathLog.h"
#include "platform/Clock.h"
#include "tests/support/IaxResponder.h"
#include "tests/support/TempDir.h"
#include "trace/hops/HopHistory.h"
#include "trace/log/LogNames.h"

namespace vq {
namespace {

using namespace std::chrono_literals;
using test::IaxResponder;
using enum OutageChange;

constexpr std::int64_t NsPerS = 1'000'000'000;

std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A session over loopback responders, writing into a folder of the test's own. Its ticks run on
// the monotonic clock plus `skewNs_`, so that a test can let half a minute pass at once.
class MeasuringSessionTest : public ::testing::Test {
 protected:
  MeasuringSessionTest() {
    environment_.documentsPath = [folder = (documents_.Path() / "").string()] { return folder; };
    environment_.regionalSettings = [] { return RegionalSettings::FromPattern("yyyy-MM-dd", ":"); };
    environment_.pathWatch = false;
    environment_.version = "1.0";
  }

  // Location k's server at `host`; the session copies it at its start-up.
  void Serve(LocationIndex k, const std::string& host) {
    hosts_[k] = host;
    environment_.locations[k - 1].serverHost = hosts_[k];
  }
  void ServeAll(const std::string& host) {
    for (LocationIndex k = 1; k <= LocationCount; ++k) Serve(k, host);
  }

  MeasuredSecond Tick(MeasuringSession& session) {
    MeasuredSecond second = session.Tick(MonotonicNowNs() + skewNs_);
    seen_.insert(seen_.end(), second.outages.events.begin(), second.outages.events.end());
    return second;
  }
  // Ticks `every` apart until `done` holds for a tick; false when `deadline` passes first.
  bool TickUntil(MeasuringSession& session, const std::function<bool(const MeasuredSecond&)>& done,
                 std::chrono::milliseconds every, std::chrono::seconds deadline = 30s) {
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (std::chrono::steady_clock::now() < end) {
      std::this_thread::sleep_for(every);
      if (done(Tick(session))) return true;
    }
    return false;
  }
  bool Seen(OutageChange change, LocationIndex location) const {
    return std::find(seen_.begin(), seen_.end(), OutageEvent{change, location}) != seen_.end();
  }
  std::vector<OutageChange> SeenAt(LocationIndex location) const {
    std::vector<OutageChange> changes;
    for (const OutageEvent& event : seen_) {
      if (event.location == location) changes.push_back(event.change);
    }
    return changes;
  }
  static Counter Answered(const MeasuringSession& session, LocationIndex k) {
    return session.Board().PacketCount[k].load() - session.Board().DropCount[k].load();
  }

  test::TempDir documents_;
  SessionEnvironment environment_;
  LocationArray<std::string> hosts_;
  std::int64_t skewNs_ = 0;
  std::vector<OutageEvent> seen_;
};

TEST_F(MeasuringSessionTest, ALossStartsWhenTheServerStopsAnsweringAndEndsOnceItAnswersAgain) {
  if (!test::Loopback().respondersSideBySide) GTEST_SKIP() << "one responder at a time here";
  const IaxResponder others;
  auto lost = std::make_unique<IaxResponder>();
  const std::string lostHost = lost->Host();
  ServeAll(others.Host());
  Serve(3, lostHost);
  MeasuringSession session(environment_);
  session.StartUp();
  session.Start();

  ASSERT_TRUE(TickUntil(
      session, [&](const MeasuredSecond&) { return Answered(session, 3) >= 2; }, 250ms));
  // Whatever a busy machine dropped so far is over after the quiet period.
  skewNs_ += (QuietBeforeOutageS + 1) * NsPerS;
  Tick(session);
  seen_.clear();

  lost.reset();
  ASSERT_TRUE(TickUntil(
      session, [&](const MeasuredSecond&) { return Seen(LocationLossStarted, 3); }, 250ms));
  EXPECT_EQ(SeenAt(3), std::vector<OutageChange>{LocationLossStarted});

  lost = std::make_unique<IaxResponder>(IaxResponder::Mode::Pong, 0ms, lostHost);
  const Counter answeredBefore = Answered(session, 3);
  ASSERT_TRUE(TickUntil(
      session, [&](const MeasuredSecond&) { return Answered(session, 3) >= answeredBefore + 2; },
      250ms));
  EXPECT_FALSE(Seen(LocationLossEnded, 3)) << "ended before the quiet period";
  // From here every tick comes a quiet period after the one before: the first without a drop
  // ends the loss.
  ASSERT_TRUE(TickUntil(
      session,
      [&](const MeasuredSecond&) {
        skewNs_ += (QuietBeforeOutageS + 1) * NsPerS;
        return !SeenAt(3).empty() && SeenAt(3).back() == LocationLossEnded;
      },
      250ms));
  const std::vector<OutageChange> changes = SeenAt(3);
  for (std::size_t i = 0; i < changes.size(); ++i) {
    EXPECT_EQ(changes[i], i % 2 == 0 ? LocationLossStarted : LocationLossEnded) << i;
  }
  session.Stop();
  EXPECT_TRUE(session.ReleaseEndedWorkers());
}

TEST_F(MeasuringSessionTest, EveryServerSilentIsALocalOutageTracedAtOnceThatEndsWhenTheyAnswer) {
  auto server = std::make_unique<IaxResponder>();
  const std::string host = server->Host();
  ServeAll(host);
  environment_.pathWatch = true;
  MeasuringSession session(environment_);
  session.StartUp();
  session.Start();
  ASSERT_TRUE(TickUntil(
      session,
      [&](const MeasuredSecond&) {
        for (LocationIndex k = 1; k <= LocationCount; ++k) {
          if (Answered(session, k) == 0) return false;
        }
        return true;
      },
      1000ms));

  server.reset();
  // At the pace of the window's tick, as the quorum depends on it.
  MeasuredSecond atQuorum;
  ASSERT_TRUE(TickUntil(
      session,
      [&](const MeasuredSecond& second) {
        atQuorum = second;
        return second.quorum;
      },
      1000ms));
  EXPECT_TRUE(atQuorum.outages.localOutage);
  EXPECT_NE(std::find(atQuorum.outages.events.begin(), atQuorum.outages.events.end(),
                      OutageEvent{LocalOutageStarted, 0}),
            atQuorum.outages.events.end());

  // The path watch heard of it: the next trace is the local outage's.
  const std::filesystem::path paths = documents_.Path() / trace::PathLogFileName;
  ASSERT_TRUE(TickUntil(
      session,
      [&](const MeasuredSecond&) {
        return ReadAll(paths).find("\"trigger\":\"local_outage\"") != std::string::npos;
      },
      1000ms));

  server = std::make_unique<IaxResponder>(IaxResponder::Mode::Pong, 0ms, host);
  seen_.clear();
  ASSERT_TRUE(TickUntil(
      session, [&](const MeasuredSecond&) { return Seen(LocalOutageEnded, 0); }, 1000ms));
  session.Stop();
  EXPECT_TRUE(session.ReleaseEndedWorkers());
  // Between the traces the hop watch sampled the first location (2 s after the start), and the
  // stop wrote its minutes out whole.
  trace::HopHistory hops;
  const std::string written = ReadAll(documents_.Path() / trace::HopLogFileName);
  EXPECT_EQ(hops.ReadLines(written), written.size());
  EXPECT_EQ(hops.SkippedLines(), 0u);
  EXPECT_GE(hops.MinuteCount(1), 1u);
}

TEST_F(MeasuringSessionTest, AFailedRowIsThrownAfterTheMetricsHadTheSecond) {
  const test::TempDir textfile;
  environment_.metricsFolder = textfile.Path().string();
  bool failing = false;
  environment_.documentsPath = [&, folder = (documents_.Path() / "").string()] {
    if (failing) throw std::runtime_error("Could not determine My Documents path");
    return folder;
  };
  MeasuringSession session(environment_);
  session.StartUp();
  const std::filesystem::path metrics = textfile.Path() / MetricsFileName;

  failing = true;
  EXPECT_THROW(session.Tick(MonotonicNowNs()), std::runtime_error);
  EXPECT_NE(ReadAll(metrics).find("\nvelquor_measuring 1\n"), std::string::npos);

  failing = false;
  const MeasuredSecond second = session.Tick(MonotonicNowNs());
  EXPECT_FALSE(second.report.empty());
  session.Stop();
  EXPECT_NE(ReadAll(metrics).find("\nvelquor_measuring 0\n"), std::string::npos);
}

}  // namespace
}  // namespace vq
