/*
 * Clips timeline blocks to a time range, finds the whole timeline's extent, and lists the
 * uncovered spans between rows, all from the per-block start times and row counts that
 * PlaceOnClock produces. A block of n rows covers [start, start + n), one second per row.
 */
#include "trace/time/TimeRanges.h"

#include <algorithm>

namespace vq::trace {

// Each block is clipped independently, so overlapping blocks after a clock step can both yield
// slices. For example, a block starting at 100 with 50 rows from row 1000, sliced to [120, 200),
// gives start 120, first row 1020 and 30 rows.
std::vector<TimelineSlice> SliceTimeline(const std::vector<TimedBlock>& timeline, TimeRange range) {
  std::vector<TimelineSlice> slices;
  for (const TimedBlock& block : timeline) {
    const LocalSeconds end = block.start + block.rows;
    const LocalSeconds from = std::max(block.start, range.from);
    const LocalSeconds to = std::min(end, range.to);
    if (from >= to) continue;
    slices.push_back({from, static_cast<RowIndex>(block.firstRow + (from - block.start)),
                      static_cast<RowIndex>(to - from)});
  }
  return slices;
}

// Empty blocks are skipped, so a timeline with no rows returns {0, 0}.
TimeRange Extent(const std::vector<TimedBlock>& timeline) {
  TimeRange extent{0, 0};
  bool any = false;
  for (const TimedBlock& block : timeline) {
    if (block.rows == 0) continue;
    const LocalSeconds end = block.start + block.rows;
    extent.from = any ? std::min(extent.from, block.start) : block.start;
    extent.to = any ? std::max(extent.to, end) : end;
    any = true;
  }
  return extent;
}

std::vector<TimeRange> GapsIn(const std::vector<TimedBlock>& timeline, TimeRange view) {
  // A clock step makes blocks overlap in time: merge the covered spans in time order first.
  std::vector<TimeRange> covered;
  for (const TimedBlock& block : timeline) {
    if (block.rows > 0) covered.push_back({block.start, block.start + block.rows});
  }
  std::sort(covered.begin(), covered.end(),
            [](const TimeRange& a, const TimeRange& b) { return a.from < b.from; });
  std::vector<TimeRange> gaps;
  if (covered.empty()) return gaps;
  // Gaps are only looked for between covered spans, never before the first or after the last. A
  // span that begins exactly where coverage ends leaves no gap.
  LocalSeconds coveredTo = covered.front().to;
  for (const TimeRange& span : covered) {
    if (span.from > coveredTo) {
      // The gap is clipped to the view and dropped when nothing of it lies inside.
      const TimeRange gap{std::max(coveredTo, view.from), std::min(span.from, view.to)};
      if (gap.from < gap.to) gaps.push_back(gap);
    }
    coveredTo = std::max(coveredTo, span.to);
  }
  return gaps;
}

}  // namespace vq::trace
