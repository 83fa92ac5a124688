/*
 * Tests the TThread lifecycle with CountingThread, whose Execute counts passes until StopRequested
 * turns true. A new thread does not run until Launch; RequestStop sets the flag the loop checks;
 * Finished reports that Execute has ended. Stopping before Launch, destroying a thread that was
 * never launched, and throwing from Execute must each end without a hang or crash.
 */
#include "platform/Thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <stdexcept>

#include "platform/Clock.h"

namespace vq {
namespace {

class CountingThread final : public TThread {
 public:
  explicit CountingThread(bool throwInBody = false) : throwInBody_(throwInBody) {}
  // Waits for Execute to end before the counters it touches are destroyed.
  ~CountingThread() override { WaitForEnd(); }

  std::atomic<int> passes{0};
  std::atomic<bool> ran{false};

 protected:
  void Execute() override {
    ran.store(true);
    if (throwInBody_) throw std::runtime_error("ends the thread quietly");
    while (!StopRequested()) {
      passes.fetch_add(1);
      SleepMs(1);
    }
  }

 private:
  bool throwInBody_;
};

bool WaitUntil(const std::function<bool()>& condition) {
  // A 10-second deadline in nanoseconds, so a broken thread fails the test instead of hanging it.
  const std::int64_t deadline = MonotonicNowNs() + 10'000'000'000;
  while (!condition()) {
    if (MonotonicNowNs() > deadline) return false;
    SleepMs(1);
  }
  return true;
}

TEST(TThread, RunsOnlyOnceLaunchedAndStopsOnRequest) {
  CountingThread thread;
  // Gives an unlaunched thread 20 ms in which it could wrongly have started.
  SleepMs(20);
  EXPECT_FALSE(thread.ran.load());
  thread.Launch();
  ASSERT_TRUE(WaitUntil([&] { return thread.passes.load() > 0; }));
  thread.RequestStop();
  ASSERT_TRUE(WaitUntil([&] { return thread.Finished(); }));
}

TEST(TThread, StopBeforeLaunchNeverRunsTheBody) {
  CountingThread thread;
  // The stop is requested before Launch; Finished must still turn true, while ran stays false.
  thread.RequestStop();
  thread.Launch();
  ASSERT_TRUE(WaitUntil([&] { return thread.Finished(); }));
  EXPECT_FALSE(thread.ran.load());
}

TEST(TThread, ReleaseOfANeverLaunchedThreadReturns) {
  auto thread = std::make_unique<CountingThread>();
  // The destructor's WaitForEnd must return for a thread that never ran.
  thread.reset();
  SUCCEED();
}

TEST(TThread, AnExceptionEndsTheThreadQuietly) {
  // Execute throws at once; the thread is expected to end and report Finished.
  CountingThread thread(true);
  thread.Launch();
  ASSERT_TRUE(WaitUntil([&] { return thread.Finished(); }));
  EXPECT_TRUE(thread.ran.load());
}

}  // namespace
}  // namespace vq
