/*
 * Folds the logged latencies of one series over a span of rows into a chart column's min, max,
 * last sample and loss seconds. Each fold walks the sorted drop seconds alongside the rows: a row
 * in which this series' drop count rose counts as loss, and the stretches between such rows are
 * folded as samples, read in chunks. The entry points differ only in how they find the first drop.
 */
#include "trace/draw/ColumnFold.h"

#include <algorithm>
#include <array>
#include <iterator>

namespace vq::trace {
namespace {

// Folds the latencies of one series over rows whose column is the same, leaving out the rows
// in which its drop count rose: the latency logged then is stale, not a sample.
class ColumnFolder {
 public:
  ColumnFolder(const TraceColumns& columns, int k) : columns_(columns), k_(k) {}

  void Fold(RowIndex first, RowIndex end, std::vector<DropSecond>::const_iterator drop,
            ColumnValue& value) const {
    const auto& drops = columns_.DropSeconds();
    RowIndex row = first;
    // Drop seconds in which only other series dropped are passed over; for this series, the rows
    // before the drop are samples and the drop's own row is loss.
    for (; drop != drops.end() && drop->row < end; ++drop) {
      if (drop->rise[k_] == 0) continue;
      FoldSamples(row, drop->row, value);
      ++value.lossSeconds;
      // Overwritten at each loss, so it ends as the latency of the column's last loss second.
      value.lossLatency = columns_.Latency(k_, drop->row);
      row = drop->row + 1;
    }
    FoldSamples(row, end, value);
  }

 private:
  // Rows without drops of this series; a 0 is "nothing measured yet".
  void FoldSamples(RowIndex row, RowIndex end, ColumnValue& value) const {
    // Latencies are read in chunks of 4096 into a stack buffer, and each chunk's bounds are merged
    // into `value` once.
    constexpr RowIndex ReadRows = 4096;
    std::array<std::uint16_t, ReadRows> latencies;
    const std::uint16_t* x = latencies.data();
    while (row < end) {
      const RowIndex run =
          columns_.ReadLatencies(k_, row, std::min(ReadRows, end - row), latencies.data());
      std::uint16_t lo = UINT16_MAX;
      std::uint16_t hi = 0;
      for (RowIndex i = 0; i < run; ++i) {
        // A 0 becomes UINT16_MAX so that it never wins the minimum; hi stays 0 only when the whole
        // chunk was 0.
        lo = std::min<std::uint16_t>(lo, x[i] == 0 ? UINT16_MAX : x[i]);
        hi = std::max(hi, x[i]);
      }
      if (hi != 0) {
        value.min = value.HasSample() ? std::min(value.min, lo) : lo;
        value.max = std::max(value.max, hi);
        RowIndex i = run;
        while (x[i - 1] == 0) --i;
        value.last = x[i - 1];
      }
      row += run;
    }
  }

  const TraceColumns& columns_;
  int k_;
};

}  // namespace

void FoldRows(const TraceColumns& columns, int k, RowIndex first, RowIndex end,
              ColumnValue& value) {
  const auto drop = columns.DropsFrom(first);
  ColumnFolder(columns, k).Fold(first, end, drop, value);
}

void FoldRowsOnward(const TraceColumns& columns, int k, RowIndex first, RowIndex end,
                    ColumnValue& value, std::vector<DropSecond>::const_iterator& drop) {
  const auto& drops = columns.DropSeconds();
  // The cursor is looked up again when it is still at the start or its predecessor lies at or
  // after `first`, since it may then have passed drops of this range; otherwise it is only stepped
  // forward.
  if (drop == drops.begin() || std::prev(drop)->row >= first) {
    drop = columns.DropsFrom(first);
  }
  while (drop != drops.end() && drop->row < first) ++drop;
  ColumnFolder(columns, k).Fold(first, end, drop, value);
}

void FoldRowsFrom(const TraceColumns& columns, int k, RowIndex first, RowIndex end,
                  std::vector<DropSecond>::const_iterator drop, ColumnValue& value) {
  ColumnFolder(columns, k).Fold(first, end, drop, value);
}

// `b` comes later, so its last sample and loss latency replace the ones held, while loss seconds
// add up.
void FoldAfter(ColumnValue& into, const ColumnValue& b) {
  if (b.HasSample()) {
    into.min = into.HasSample() ? std::min(into.min, b.min) : b.min;
    into.max = std::max(into.max, b.max);
    into.last = b.last;
  }
  if (b.Loss()) {
    into.lossSeconds += b.lossSeconds;
    into.lossLatency = b.lossLatency;
  }
}

}  // namespace vq::trace
