/*
 * Drives TRouteTracer end to end. After Launch, its thread takes each job given to Start, traces
 * the host and hands a FinishedRoute back through TakeFinished. StopAndTakeFinished ends the
 * thread and returns what is left. A job carries a location index with its trigger, a location
 * name and a host.
 */
#include "measure/RouteTracer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "measure/RouteFields.h"
#include "platform/Clock.h"
#include "platform/UdpClient.h"
#include "tests/support/IaxResponder.h"

namespace vq {
namespace {

using test::IaxResponder;

// What the thread finished within `waitMs`, polled as the window's tick does.
std::vector<FinishedRoute> WaitForFinished(TRouteTracer& tracer, std::size_t count, int waitMs) {
  // Polls every 20 ms until count routes are collected or waitMs passes. It can return fewer, or
  // more if one poll yields several, so callers check the size.
  std::vector<FinishedRoute> all;
  const std::int64_t deadline = MonotonicNowNs() + waitMs * 1'000'000LL;
  while (all.size() < count && MonotonicNowNs() < deadline) {
    for (FinishedRoute& finished : tracer.TakeFinished()) all.push_back(std::move(finished));
    std::this_thread::sleep_for(std::chrono::milliseconds{20});
  }
  return all;
}

TEST(RouteTracer, TracesEachJobOnItsOwnThreadAndHandsTheTraceBack) {
  IaxResponder server;
  TRouteTracer tracer;
  tracer.Launch();
  // before and after bracket the trace's start, and the expected UTC offset is taken at before.
  const trace::LocalSeconds before = LocalSecondsOf(LocalNow());
  const int offset = trace::UtcOffsetMinutes(before, RealtimeNowNs());
  tracer.Start({{4, trace::PathTrigger::LocalOutage}, "Location Nordic-7", server.Host()});
  std::vector<FinishedRoute> finished = WaitForFinished(tracer, 1, 5000);
  const trace::LocalSeconds after = LocalSecondsOf(LocalNow());
  // Started only after the first job's result came back, so the two results arrive in order.
  tracer.Start({{5, trace::PathTrigger::Schedule}, "Location CEU-8", test::UnresolvableHost()});
  const std::vector<FinishedRoute> more = WaitForFinished(tracer, 1, 5000);
  finished.insert(finished.end(), more.begin(), more.end());

  ASSERT_EQ(finished.size(), 2u);
  EXPECT_EQ(finished[0].request.location, 4);
  ASSERT_TRUE(finished[0].trace.has_value());
  const trace::PathRecord& trace = *finished[0].trace;
  EXPECT_EQ(trace.location, "Location Nordic-7");
  EXPECT_EQ(trace.host, server.Host());
  EXPECT_EQ(trace.address, AddressText(ResolveIPv4(server.Host())));
  EXPECT_EQ(trace.trigger, trace::PathTrigger::LocalOutage);
  EXPECT_TRUE(trace.reached);
  // Stamped with the local time at its start and that time's offset from UTC.
  EXPECT_GE(trace.time, before);
  EXPECT_LE(trace.time, after);
  EXPECT_EQ(trace.utcOffsetMinutes, offset);
  EXPECT_GE(finished[0].endedMonoNs, 0);
  // A name that does not resolve is probed not at all, and said so.
  EXPECT_EQ(finished[1].request.location, 5);
  EXPECT_FALSE(finished[1].trace.has_value());
  // endedMonoNs does not go back between jobs run one after another.
  EXPECT_GE(finished[1].endedMonoNs, finished[0].endedMonoNs);
}

TEST(RouteTracer, AStopCutsATraceShortAndKeepsWhatItFound) {
  IaxResponder server(IaxResponder::Mode::Silent);
  TRouteTracer tracer;
  tracer.Launch();
  tracer.Start({{2, trace::PathTrigger::LocationLoss}, "Location Nordic-2", server.Host()});
  // 300 ms in, the silent server keeps the trace inside a wait. StopAndTakeFinished must cut it
  // short within 800 ms and still return the partial trace.
  std::this_thread::sleep_for(std::chrono::milliseconds{300});
  const std::int64_t before = MonotonicNowNs();
  const std::vector<FinishedRoute> finished = tracer.StopAndTakeFinished();
  EXPECT_LT(MonotonicNowNs() - before, 800'000'000);
  EXPECT_TRUE(tracer.Finished());
  ASSERT_EQ(finished.size(), 1u);
  ASSERT_TRUE(finished[0].trace.has_value());
  EXPECT_EQ(finished[0].trace->trigger, trace::PathTrigger::LocationLoss);
}

}  // namespace
}  // namespace vq
