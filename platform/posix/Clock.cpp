#include "platform/Clock.h"

#include <ctime>
#include <mutex>

#include <cerrno>

namespace vq {
namespace {

std::int64_t ReadNs(clockid_t clock) {
  timespec ts{};
  clock_gettime(clock, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

}  // namespace

std::int64_t MonotonicNowNs() {
  return ReadNs(CLOCK_MONOTONIC);
}

std::int64_t RealtimeNowNs() {
  return ReadNs(CLOCK_REALTIME);
}

LocalDateTime LocalNow() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  // localtime_r reads the time zone only once per process; tzset reads it again (TZ, or
  // /etc/localtime when that changed), so rows follow a change of the system's time zone.
  // tzset replaces the C library's zone while another thread may be reading it (the tick and
  // the path prober both stamp times): one at a time.
  static std::mutex zone;
  tm local{};
  {
    const std::lock_guard<std::mutex> reading(zone);
    tzset();
    localtime_r(&ts.tv_sec, &local);
  }
  return LocalDateTime{local.tm_year + 1900,
                       local.tm_mon + 1,
                       local.tm_mday,
                       local.tm_hour,
                       local.tm_min,
                       local.tm_sec,
                       static_cast<int>(ts.tv_nsec / 1'000'000)};
}

void SleepMs(int milliseconds) {
  if (milliseconds > 0) SleepUntilMonotonicNs(MonotonicNowNs() + milliseconds * 1'000'000LL);
}

void SleepUntilMonotonicNs(std::int64_t deadlineNs) {
  // An absolute deadline, so that a signal does not stretch the pause.
  const timespec deadline{static_cast<time_t>(deadlineNs / 1'000'000'000),
                          static_cast<long>(deadlineNs % 1'000'000'000)};
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {
  }
}

}  // namespace vq
