#pragma once

#include <limits>
#include <vector>

#include "trace/log/LocalTime.h"
#include "trace/time/Timeline.h"

namespace vq::trace {

// [from, to) on the local clock; the whole file by default.
struct TimeRange {
  LocalSeconds from = std::numeric_limits<LocalSeconds>::min();
  LocalSeconds to = std::numeric_limits<LocalSeconds>::max();
  bool Contains(LocalSeconds t) const { return t >= from && t < to; }
  bool Overlaps(LocalSeconds start, LocalSeconds end) const { return start < to && end > from; }
};

// Rows of the timeline that fall into a range, with the time of the first.
struct TimelineSlice {
  LocalSeconds start;
  RowIndex firstRow;
  RowIndex rows;
};

// The slices of the timeline's blocks within the range, in file order.
std::vector<TimelineSlice> SliceTimeline(const std::vector<TimedBlock>& timeline, TimeRange range);

// The spans in [view.from, view.to) between the file's first and last row in which no row was
// written (the measuring was stopped or the program not running), in time order.
std::vector<TimeRange> GapsIn(const std::vector<TimedBlock>& timeline, TimeRange view);

// The first row's time and the second after the last row's; an empty range when there is none.
TimeRange Extent(const std::vector<TimedBlock>& timeline);

}  // namespace vq::trace
