/*
 * Keeps one due time per location for the hop watch rounds, staggered across the period. Due picks
 * the most overdue location, NextDueNs gives the earliest due time to wait for, and Taken moves a
 * started location to its next beat after now.
 */
#include "measure/HopWatchSchedule.h"

#include "measure/RoutePlan.h"

namespace vq {
namespace {

constexpr std::int64_t NsPerS = 1'000'000'000;
constexpr std::int64_t PeriodNs = HopWatchEveryS * NsPerS;

}  // namespace

HopWatchSchedule::HopWatchSchedule(std::int64_t startNs) {
  // Example: the period is 20 s, so location k first falls due at start + 2 s + (k-1)·20/7 s,
  // about 2.86 s apart.
  for (LocationIndex k = 1; k <= LocationCount; ++k)
    dueNs_[k] = startNs + FirstHopRoundS * NsPerS + (k - 1) * PeriodNs / LocationCount;
}

std::optional<LocationIndex> HopWatchSchedule::Due(std::int64_t nowNs) const {
  std::optional<LocationIndex> due;
  for (LocationIndex k = 1; k <= LocationCount; ++k) {
    // The strict < keeps the lower location on equal due times.
    if (dueNs_[k] <= nowNs && (!due || dueNs_[k] < dueNs_[*due])) due = k;
  }
  return due;
}

std::int64_t HopWatchSchedule::NextDueNs() const {
  std::int64_t next = dueNs_[1];
  for (LocationIndex k = 2; k <= LocationCount; ++k) next = std::min(next, dueNs_[k]);
  return next;
}

void HopWatchSchedule::Taken(LocationIndex location, std::int64_t nowNs) {
  if (location < 1 || location > LocationCount) return;
  std::int64_t& due = dueNs_[location];
  while (due <= nowNs) due += PeriodNs;
}

int HopRoundMaxTtl(std::optional<int> lastServerHop) {
  if (lastServerHop && *lastServerHop >= 1) return std::min(*lastServerHop, MaxRouteTtl);
  return MaxRouteTtl;
}

}  // namespace vq
