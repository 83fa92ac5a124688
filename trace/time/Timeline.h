#pragma once

#include <vector>

#include "trace/log/LocalTime.h"
#include "trace/log/TraceColumns.h"

namespace vq::trace {

// A block of rows placed on the local clock.
struct TimedBlock {
  LocalSeconds start;  // the time of its first row; row i of the block is start + i
  RowIndex firstRow;
  RowIndex rows;
  // The clock went back by more than a few seconds before this block (a clock step), or the
  // file began: the times start afresh.
  bool newSegment;
};

// A clock that goes back by more than this starts a new segment.
inline constexpr LocalSeconds ClockStepToleranceSeconds = 5;

// Chooses, for every date format in the file, which number is the day and which the month
// (the reading that keeps the times going forward, a day at a time where it can; then the one that
// puts the format's last row closest to when the file was last written, never more than a day after
// it; then a two-digit year last; then the reader's preference; then day first), and places every
// block on the clock. Cheap: one step per block and per date.
std::vector<TimedBlock> PlaceOnClock(const TraceColumns& columns);

// The order chosen for the shape of date texts given (an index into TraceColumns::Shapes()).
DateOrder ChosenOrder(const TraceColumns& columns, std::uint32_t shape);

}  // namespace vq::trace
