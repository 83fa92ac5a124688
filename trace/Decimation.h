#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "trace/LocalTime.h"
#include "trace/Summary.h"
#include "trace/Timeline.h"
#include "trace/TraceColumns.h"

namespace vq::trace {

class RowPyramid;

// What one series did within one pixel column of a chart.
struct ColumnValue {
  std::uint16_t min = 0;  // of the samples; all three 0 when there was none
  std::uint16_t max = 0;
  std::uint16_t last = 0;
  // A loss second fell into the column; the latency logged then is the stale last one, which
  // is where the loss is marked on the line (0 when nothing had been measured yet).
  bool loss = false;
  std::uint16_t lossLatency = 0;
  bool HasSample() const { return max != 0; }
};

// A view [from, to) cut into equal pixel columns, and per series what each column holds: a
// chart never needs more than min, max and last per column, however many seconds it spans.
struct Decimated {
  LocalSeconds from = 0;
  LocalSeconds to = 0;
  int columns = 0;
  std::array<std::vector<ColumnValue>, SeriesCount> series;

  // The first second that falls into column c (ColumnStart(columns) == to).
  LocalSeconds ColumnStart(int c) const;
  // The column a second in [from, to) falls into.
  int ColumnOf(LocalSeconds t) const;
};

// Folds the rows of the view into `columns` columns; one column per second is no decimation.
// With the pyramid of the columns' rows, whole buckets are folded at once, to the same result.
Decimated Decimate(const TraceColumns& columns, const std::vector<TimedBlock>& timeline,
                   TimeRange view, int columnCount, const RowPyramid* pyramid = nullptr);

// Folds rows [first, end) of series k into `value` one by one, in row order.
void FoldRows(const TraceColumns& columns, int k, RowIndex first, RowIndex end, ColumnValue& value);
// The same for rows taken in order: `drop` is stepped on from where the last call left it
// (the first of the columns' drops before the first call).
void FoldRowsOnward(const TraceColumns& columns, int k, RowIndex first, RowIndex end,
                    ColumnValue& value, std::vector<DropSecond>::const_iterator& drop);

// The spans in [view.from, view.to) between the file's first and last row in which no row was
// written (the measuring was stopped or the program not running), in time order.
std::vector<TimeRange> GapsIn(const std::vector<TimedBlock>& timeline, TimeRange view);

// The first row's time and the second after the last row's; an empty range when there is none.
TimeRange Extent(const std::vector<TimedBlock>& timeline);

}  // namespace vq::trace
