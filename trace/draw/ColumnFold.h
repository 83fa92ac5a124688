#pragma once

#include <cstdint>
#include <vector>

#include "trace/log/TraceColumns.h"

namespace vq::trace {

// What one series did within one pixel column of a chart.
struct ColumnValue {
  std::uint16_t min = 0;  // of the samples; all three 0 when there was none
  std::uint16_t max = 0;
  std::uint16_t last = 0;
  // The latency logged in the last loss second of the column is the stale last one, which
  // is where the loss is marked on the line (0 when nothing had been measured yet).
  std::uint16_t lossLatency = 0;
  // Seconds of the column in which the series' drop count rose: against the column's rows,
  // how much of it was lost, which is how strongly the loss is drawn.
  std::uint32_t lossSeconds = 0;
  bool HasSample() const { return max != 0; }
  bool Loss() const { return lossSeconds != 0; }
};

// Folds rows [first, end) of series k into `value` one by one, in row order.
void FoldRows(const TraceColumns& columns, int k, RowIndex first, RowIndex end, ColumnValue& value);
// The same for rows taken in order: `drop` is stepped on from where the last call left it
// (the first of the columns' drops before the first call).
void FoldRowsOnward(const TraceColumns& columns, int k, RowIndex first, RowIndex end,
                    ColumnValue& value, std::vector<DropSecond>::const_iterator& drop);
// The same from `drop`, the first of the columns' drops at or after `first`.
void FoldRowsFrom(const TraceColumns& columns, int k, RowIndex first, RowIndex end,
                  std::vector<DropSecond>::const_iterator drop, ColumnValue& value);

// Folds `b`, which comes after what `into` holds, into it.
void FoldAfter(ColumnValue& into, const ColumnValue& b);

}  // namespace vq::trace
