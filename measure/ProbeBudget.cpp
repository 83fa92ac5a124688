#include "measure/ProbeBudget.h"

#include <algorithm>

namespace vq {

std::int64_t ProbeBudget::FreeAtNs(std::int64_t nowNs, int count, int allowed) const {
  allowed = std::min(allowed, PathProbeBudget);
  const int room = allowed - count;  // what the window before the new probes may hold
  if (count < 0 || room < 0) return Never;
  if (size_ <= room) return nowNs;
  // The (room + 1)-th most recent send must have left the window.
  const int index = (next_ - room - 1 + 2 * PathProbeBudget) % PathProbeBudget;
  return std::max(nowNs, sent_[static_cast<std::size_t>(index)] + PathProbeWindowNs);
}

void ProbeBudget::NoteSent(std::int64_t nowNs) {
  sent_[static_cast<std::size_t>(next_)] = nowNs;
  next_ = (next_ + 1) % PathProbeBudget;
  size_ = std::min(size_ + 1, PathProbeBudget);
}

}  // namespace vq
