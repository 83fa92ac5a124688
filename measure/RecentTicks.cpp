/*
 * Keeps what each of a location's totals rose by between consecutive tick readings, in a ring that
 * is read back oldest first by index.
 */
#include "measure/RecentTicks.h"

namespace vq {
namespace {

std::uint64_t RiseSince(std::uint64_t before, std::uint64_t now) {
  // A total that went down means the counters restarted, so the whole new value counts as the
  // rise.
  return now >= before ? now - before : now;
}

}  // namespace

void RecentTicks::Record(const RowTotals& now) {
  TickSample& sample = samples_[next_];
  sample.probes = RiseSince(last_.probes, now.probes);
  sample.drops = RiseSince(last_.drops, now.drops);
  sample.stepSumMs = RiseSince(last_.stepSumMs, now.stepSumMs);
  sample.steps = RiseSince(last_.steps, now.steps);
  sample.lastLatencyMs = now.lastLatencyMs;
  sample.answered = sample.probes > sample.drops;
  last_ = now;
  next_ = (next_ + 1) % RecentTickCount;
  if (size_ < RecentTickCount) ++size_;
}

const TickSample& RecentTicks::operator[](std::size_t i) const {
  // The oldest sample sits size_ slots behind next_. For example, a full ring with next_ at 5 maps
  // index 0 to slot 5.
  return samples_[(next_ + RecentTickCount - size_ + i) % RecentTickCount];
}

}  // namespace vq
