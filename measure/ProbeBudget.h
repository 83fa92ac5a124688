#pragma once

#include <array>
#include <cstdint>
#include <limits>

namespace vq {

// All path probing together, the hop watch's rounds and the triggered traces alike: at most
// PathProbeBudget probes in any PathProbeWindowNs, so that no router on the way sees more than
// ten probes a second from us for long.
inline constexpr int PathProbeBudget = 100;
inline constexpr std::int64_t PathProbeWindowNs = 10'000'000'000;
// What a triggered trace leaves in every window for the hop watch's rounds.
inline constexpr int HopWatchReserve = 30;

// The sends of the last PathProbeBudget probes, and when more may go. Pure; one owner (the
// path prober's thread).
class ProbeBudget {
 public:
  static constexpr std::int64_t Never = std::numeric_limits<std::int64_t>::max();

  // The earliest time from `nowNs` on at which `count` more probes may be sent with at most
  // `allowed` (at most PathProbeBudget) in any window; Never when `count` exceeds it.
  std::int64_t FreeAtNs(std::int64_t nowNs, int count, int allowed = PathProbeBudget) const;
  // A probe went at `nowNs` (never earlier than the one before).
  void NoteSent(std::int64_t nowNs);

 private:
  // The send times, oldest at next_ once the ring is full.
  std::array<std::int64_t, PathProbeBudget> sent_{};
  int size_ = 0;
  int next_ = 0;
};

}  // namespace vq
