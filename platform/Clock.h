#pragma once

#include <cstdint>

namespace vq {

// Nanoseconds on a clock that never steps; intervals and timeouts use it.
std::int64_t MonotonicNowNs();

// Nanoseconds since the Unix epoch on the wall clock, the clock that kernel packet
// timestamps are taken on.
std::int64_t RealtimeNowNs();

// The local wall-clock time, broken down; what log rows print.
struct LocalDateTime {
  int year = 1970;
  int month = 1;  // 1..12
  int day = 1;    // 1..31
  int hour = 0;   // 0..23
  int minute = 0;
  int second = 0;
  int millisecond = 0;
};

// In the system's time zone as it is at the call: a change of zone shows in the next reading.
LocalDateTime LocalNow();

void SleepMs(int milliseconds);
// Sleeps until the monotonic clock reads `deadlineNs`; returns at once when it already has.
void SleepUntilMonotonicNs(std::int64_t deadlineNs);

}  // namespace vq
