#include "platform/Clock.h"

#include <windows.h>

#include <algorithm>
#include <memory>
#include <type_traits>

namespace vq {
namespace {

// 100-nanosecond intervals between 1601-01-01, where FILETIME counts from, and 1970-01-01.
constexpr std::int64_t UnixEpochInFileTime = 116'444'736'000'000'000;

// Windows 10 1803 and later offer a timer not bound to the scheduler tick; MinGW's headers do not
// name the flag yet.
constexpr DWORD HighResolutionTimerFlag = 0x00000002;

struct HandleCloser {
  void operator()(HANDLE handle) const {
    if (handle != nullptr) CloseHandle(handle);
  }
};
using UniqueHandle = std::unique_ptr<std::remove_pointer_t<HANDLE>, HandleCloser>;

// This thread's high-resolution timer; empty where the system has none, and Sleep, which
// wakes on the scheduler's tick of about 15.6 ms, stands in.
HANDLE ThreadPauseTimer() {
  thread_local const UniqueHandle timer(
      CreateWaitableTimerExW(nullptr, nullptr, HighResolutionTimerFlag, TIMER_ALL_ACCESS));
  return timer.get();
}

void PauseAtMost(std::int64_t ns) {
  if (const HANDLE timer = ThreadPauseTimer()) {
    // Negative: relative, in 100 ns units.
    LARGE_INTEGER due{};
    due.QuadPart = -std::max<std::int64_t>(1, ns / 100);
    if (SetWaitableTimer(timer, &due, 0, nullptr, nullptr, FALSE) &&
        WaitForSingleObject(timer, INFINITE) == WAIT_OBJECT_0) {
      return;
    }
  }
  Sleep(static_cast<DWORD>((ns + 999'999) / 1'000'000));
}

std::int64_t CounterFrequency() {
  LARGE_INTEGER frequency{};
  QueryPerformanceFrequency(&frequency);
  return frequency.QuadPart;
}

}  // namespace

std::int64_t MonotonicNowNs() {
  static const std::int64_t frequency = CounterFrequency();
  LARGE_INTEGER count{};
  QueryPerformanceCounter(&count);
  // Split so that the product does not overflow after a long uptime.
  const std::int64_t seconds = count.QuadPart / frequency;
  const std::int64_t rest = count.QuadPart % frequency;
  return seconds * 1'000'000'000 + rest * 1'000'000'000 / frequency;
}

std::int64_t RealtimeNowNs() {
  FILETIME now{};
  GetSystemTimePreciseAsFileTime(&now);
  const std::int64_t ticks =
      (static_cast<std::int64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
  return (ticks - UnixEpochInFileTime) * 100;
}

LocalDateTime LocalNow() {
  SYSTEMTIME local{};
  GetLocalTime(&local);
  return LocalDateTime{local.wYear,   local.wMonth,  local.wDay,         local.wHour,
                       local.wMinute, local.wSecond, local.wMilliseconds};
}

void SleepMs(int milliseconds) {
  if (milliseconds > 0) SleepUntilMonotonicNs(MonotonicNowNs() + milliseconds * 1'000'000LL);
}

void SleepUntilMonotonicNs(std::int64_t deadlineNs) {
  // A wake-up a little early is made up for by pausing again, so the pause never ends before
  // its deadline.
  for (;;) {
    const std::int64_t remaining = deadlineNs - MonotonicNowNs();
    if (remaining <= 0) return;
    PauseAtMost(remaining);
  }
}

}  // namespace vq
