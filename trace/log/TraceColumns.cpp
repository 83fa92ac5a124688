/*
 * Holds the out-of-line parts of TraceColumns: the labels used when no header names the series, an
 * estimate of the memory held, and the search for the first drop row at or after a given row.
 */
#include "trace/log/TraceColumns.h"

#include <algorithm>

namespace vq::trace {

const SeriesLabels& BuiltInSeriesLabels() {
  static const SeriesLabels labels = {"Location Nordic-1", "Location Nordic-2", "Location CEU-5",
                                      "Location Nordic-7", "Location CEU-8",    "Location CEU-9",
                                      "Location SEM-10"};
  return labels;
}

std::size_t TraceColumns::MemoryBytes() const {
  // Counts reserved capacity, not size, so room already allocated for growth is included in the
  // estimate.
  return latencies_.MemoryBytes() + blocks_.capacity() * sizeof(Block) +
         drops_.capacity() * sizeof(DropSecond) + runs_.capacity() * sizeof(Run) +
         dates_.entries.capacity() * sizeof(DateEntry);
}

std::vector<DropSecond>::const_iterator TraceColumns::DropsFrom(RowIndex row) const {
  // A binary search that relies on drops_ being ordered by row: with drop rows 3, 8 and 15, row 8
  // finds the entry for 8 and row 9 the one for 15.
  return std::lower_bound(drops_.begin(), drops_.end(), row,
                          [](const DropSecond& d, RowIndex r) { return d.row < r; });
}

}  // namespace vq::trace
