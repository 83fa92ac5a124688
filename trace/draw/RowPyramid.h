#pragma once

#include <array>
#include <vector>

#include "trace/draw/ColumnFold.h"
#include "trace/log/TraceColumns.h"

namespace vq::trace {

// What each series did in aligned buckets of rows, at a few sizes (by default 64, 4096 and
// 262144 rows): a view of a week or a year folds a few hundred thousand buckets instead of
// millions of seconds. Only full buckets are kept; a column's rows are folded from the
// largest buckets that fit inside them and single rows at the edges, so its value is exactly
// that of folding its rows one by one.
class RowPyramid {
 public:
  explicit RowPyramid(RowIndex firstBucketRows = 64, RowIndex factor = 64, int levels = 3);

  // Brings the buckets up to the rows of `columns`, working out only the ones that filled
  // since the last call. The rows already summed must not have changed since.
  void Update(const TraceColumns& columns);
  // Forgets every bucket, for a file read again from its start.
  void Clear();

  // Folds rows [first, end) of series k into `value`, in row order.
  void Fold(const TraceColumns& columns, int k, RowIndex first, RowIndex end,
            ColumnValue& value) const;

 private:
  struct Level {
    RowIndex rows;  // per bucket
    std::array<std::vector<ColumnValue>, SeriesCount> buckets;
  };
  std::vector<Level> levels_;
};

}  // namespace vq::trace
