#include "trace/draw/RowPyramid.h"

#include <algorithm>

#include "trace/SideBySide.h"

namespace vq::trace {

RowPyramid::RowPyramid(RowIndex firstBucketRows, RowIndex factor, int levels) {
  RowIndex rows = firstBucketRows;
  for (int i = 0; i < levels; ++i, rows *= factor) levels_.push_back({rows, {}});
}

void RowPyramid::Clear() {
  for (Level& level : levels_) {
    for (auto& buckets : level.buckets) buckets.clear();
  }
}

void RowPyramid::Update(const TraceColumns& columns) {
  const RowIndex rows = columns.RowCount();
  // Each series writes only its own buckets: half of them on a second core.
  const auto update = [&](int first, int end) {
    for (int k = first; k < end; ++k) {
      // The buckets are worked out in row order: the drops are stepped through once.
      std::vector<DropSecond>::const_iterator drop = columns.DropSeconds().begin();
      for (std::size_t l = 0; l < levels_.size(); ++l) {
        Level& level = levels_[l];
        std::vector<ColumnValue>& buckets = level.buckets[k];
        const std::size_t full = rows / level.rows;
        if (buckets.empty()) buckets.reserve(full);  // later, grown as vectors grow
        for (std::size_t b = buckets.size(); b < full; ++b) {
          ColumnValue value;
          const auto first = static_cast<RowIndex>(b * level.rows);
          if (l == 0) {
            FoldRowsOnward(columns, k, first, first + level.rows, value, drop);
          } else {
            // The finer level's buckets, which are full too.
            const Level& finer = levels_[l - 1];
            const std::size_t per = level.rows / finer.rows;
            for (std::size_t f = b * per; f < (b + 1) * per; ++f) {
              FoldAfter(value, finer.buckets[k][f]);
            }
          }
          buckets.push_back(value);
        }
      }
    }
  };
  RunSideBySide([&] { update(0, 4); }, [&] { update(4, SeriesCount); });
}

void RowPyramid::Fold(const TraceColumns& columns, int k, RowIndex first, RowIndex end,
                      ColumnValue& value) const {
  RowIndex row = first;
  while (row < end) {
    bool folded = false;
    // The largest full bucket that starts here and ends within the rows.
    for (auto level = levels_.rbegin(); level != levels_.rend(); ++level) {
      const std::size_t b = row / level->rows;
      if (row % level->rows == 0 && b < level->buckets[k].size() && end - row >= level->rows) {
        FoldAfter(value, level->buckets[k][b]);
        row += level->rows;
        folded = true;
        break;
      }
    }
    if (folded) continue;
    // Single rows up to where the smallest buckets start (or the end).
    const RowIndex next =
        levels_.empty()
            ? end
            : std::min<RowIndex>(end, (row / levels_.front().rows + 1) * levels_.front().rows);
    FoldRows(columns, k, row, next, value);
    row = next;
  }
}

}  // namespace vq::trace
