#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "trace/draw/ColumnFold.h"
#include "trace/log/LocalTime.h"
#include "trace/log/TraceColumns.h"
#include "trace/time/TimeRanges.h"
#include "trace/time/Timeline.h"

namespace vq::trace {

class RowPyramid;

// A view [from, to) cut into equal pixel columns, and per series what each column holds: a
// chart never needs more than min, max and last per column, however many seconds it spans.
struct Decimated {
  LocalSeconds from = 0;
  LocalSeconds to = 0;
  int columns = 0;
  std::array<std::vector<ColumnValue>, SeriesCount> series;
  std::vector<std::uint32_t> rows;  // per column: the logged seconds in it, of every series

  // The first second that falls into column c (ColumnStart(columns) == to).
  LocalSeconds ColumnStart(int c) const;
  // The column a second in [from, to) falls into.
  int ColumnOf(LocalSeconds t) const;
};

// Folds the rows of the view into `columns` columns; one column per second is no decimation.
// With the pyramid of the columns' rows, whole buckets are folded at once, to the same result.
Decimated Decimate(const TraceColumns& columns, const std::vector<TimedBlock>& timeline,
                   TimeRange view, int columnCount, const RowPyramid* pyramid = nullptr);

}  // namespace vq::trace
