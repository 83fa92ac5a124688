/*
 * Reduces a trace's per-row latencies to a given number of screen columns over a time range.
 * Decimate clips each timed block to the view, splits it at column boundaries, and maps seconds to
 * row indices. It then folds each column's rows into one ColumnValue per series, either through a
 * RowPyramid or through ColumnFolder, which reads latencies in chunks and sets drop rows aside as
 * losses. FoldRows and FoldRowsOnward fold a single row range. Extent and GapsIn report the
 * covered time and the uncovered stretches between blocks.
 */
#include "trace/Decimation.h"

#include <algorithm>
#include <array>
#include <iterator>

#include "trace/RowPyramid.h"
#include "trace/SideBySide.h"

namespace vq::trace {
namespace {

// Folds the latencies of one series over rows whose column is the same, leaving out the rows
// in which its drop count rose: the latency logged then is stale, not a sample.
class ColumnFolder {
 public:
  ColumnFolder(const TraceColumns& columns, int k) : columns_(columns), k_(k) {}

  // drop must point to the first entry, in the row-sorted DropSeconds, at or after first. The rows
  // between this series' drops are folded as samples, and each drop row itself is skipped and
  // marks loss. lossLatency ends up holding the latency of the last such drop in the range.
  void Fold(RowIndex first, RowIndex end, std::vector<DropSecond>::const_iterator drop,
            ColumnValue& value) const {
    const auto& drops = columns_.DropSeconds();
    RowIndex row = first;
    for (; drop != drops.end() && drop->row < end; ++drop) {
      // This drop belongs to other series only, so this series' row there is still a sample.
      if (drop->rise[k_] == 0) continue;
      FoldSamples(row, drop->row, value);
      value.loss = true;
      value.lossLatency = columns_.Latency(k_, drop->row);
      row = drop->row + 1;
    }
    FoldSamples(row, end, value);
  }

 private:
  // Rows without drops of this series; a 0 is "nothing measured yet".
  void FoldSamples(RowIndex row, RowIndex end, ColumnValue& value) const {
    constexpr RowIndex ReadRows = 4096;
    std::array<std::uint16_t, ReadRows> latencies;
    const std::uint16_t* x = latencies.data();
    while (row < end) {
      const RowIndex run =
          columns_.ReadLatencies(k_, row, std::min(ReadRows, end - row), latencies.data());
      std::uint16_t lo = UINT16_MAX;
      std::uint16_t hi = 0;
      for (RowIndex i = 0; i < run; ++i) {
        // Zeros become UINT16_MAX so they never win the minimum. For example, 0, 12, 0, 7 gives lo
        // 7, hi 12 and last 7.
        lo = std::min<std::uint16_t>(lo, x[i] == 0 ? UINT16_MAX : x[i]);
        hi = std::max(hi, x[i]);
      }
      if (hi != 0) {
        value.min = value.HasSample() ? std::min(value.min, lo) : lo;
        value.max = std::max(value.max, hi);
        // hi is nonzero, so the backward scan stops at the chunk's last measured latency. Later
        // chunks overwrite it, which leaves the last one in the whole range.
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

LocalSeconds CeilDiv(LocalSeconds a, LocalSeconds b) {
  // Rounds up for both signs: 7 over 2 gives 4, and -7 over 2 gives -3, because integer division
  // already rounds negatives toward zero.
  return a >= 0 ? (a + b - 1) / b : -((-a) / b);
}

}  // namespace

LocalSeconds Decimated::ColumnStart(int c) const {
  // Returns the smallest second whose ColumnOf is c. With from 0, to 10 and 4 columns, the starts
  // are 0, 3, 5, 8 and 10.
  return from + CeilDiv(static_cast<LocalSeconds>(c) * (to - from), columns);
}

int Decimated::ColumnOf(LocalSeconds t) const {
  // Rounds down for t at or after from. In the same example, second 2 falls in column 0 and second
  // 3 in column 1.
  return static_cast<int>((t - from) * columns / (to - from));
}

void FoldRows(const TraceColumns& columns, int k, RowIndex first, RowIndex end,
              ColumnValue& value) {
  const auto& drops = columns.DropSeconds();
  const auto drop = std::lower_bound(drops.begin(), drops.end(), first,
                                     [](const DropSecond& d, RowIndex row) { return d.row < row; });
  ColumnFolder(columns, k).Fold(first, end, drop, value);
}

void FoldRowsOnward(const TraceColumns& columns, int k, RowIndex first, RowIndex end,
                    ColumnValue& value, std::vector<DropSecond>::const_iterator& drop) {
  const auto& drops = columns.DropSeconds();
  // The caller's position is reused only when every drop before it lies below first, as happens
  // when ranges come in increasing order; otherwise it is found anew. The short circuit keeps prev
  // from being applied to begin.
  if (drop == drops.begin() || std::prev(drop)->row >= first) {
    drop = std::lower_bound(drops.begin(), drops.end(), first,
                            [](const DropSecond& d, RowIndex row) { return d.row < row; });
  }
  while (drop != drops.end() && drop->row < first) ++drop;
  ColumnFolder(columns, k).Fold(first, end, drop, value);
}

Decimated Decimate(const TraceColumns& columns, const std::vector<TimedBlock>& timeline,
                   TimeRange view, int columnCount, const RowPyramid* pyramid) {
  Decimated out;
  out.from = view.from;
  out.to = view.to;
  // This allows at least one second per column and at most 2^30 columns, so every column starts at
  // a distinct second. The empty view is handled just below.
  out.columns = std::max(1, std::min<int>(columnCount, static_cast<int>(std::min<LocalSeconds>(
                                                           view.to - view.from, 1 << 30))));
  if (view.to <= view.from) {
    out.columns = 0;
    return out;
  }
  for (auto& series : out.series) series.assign(static_cast<std::size_t>(out.columns), {});
  const auto& drops = columns.DropSeconds();
  // Series [kFirst, kEnd), block by block and column by column: the rows that fall into each.
  const auto fold = [&](int kFirst, int kEnd) {
    for (const TimedBlock& block : timeline) {
      const LocalSeconds start = std::max(block.start, view.from);
      const LocalSeconds end = std::min<LocalSeconds>(block.start + block.rows, view.to);
      for (LocalSeconds t = start; t < end;) {
        const int c = out.ColumnOf(t);
        // next is the end of the column or the end of the block, whichever comes first. A column
        // that spans two blocks is therefore folded from both into the same value.
        const LocalSeconds next = std::min(end, out.ColumnStart(c + 1));
        // A row index is the block's first row plus the second's offset into the block, one row
        // per second.
        const auto first = static_cast<RowIndex>(block.firstRow + (t - block.start));
        const auto stop = static_cast<RowIndex>(block.firstRow + (next - block.start));
        if (pyramid != nullptr) {
          for (int k = kFirst; k < kEnd; ++k) {
            pyramid->Fold(columns, k, first, stop, out.series[k][c]);
          }
        } else {
          const auto drop =
              std::lower_bound(drops.begin(), drops.end(), first,
                               [](const DropSecond& d, RowIndex row) { return d.row < row; });
          for (int k = kFirst; k < kEnd; ++k) {
            ColumnFolder(columns, k).Fold(first, stop, drop, out.series[k][c]);
          }
        }
        t = next;
      }
    }
  };
  if (pyramid != nullptr) {
    // Each series writes only its own columns: half of them on a second core.
    RunSideBySide([&] { fold(0, 4); }, [&] { fold(4, SeriesCount); });
  } else {
    fold(0, SeriesCount);
  }
  return out;
}

TimeRange Extent(const std::vector<TimedBlock>& timeline) {
  // Stays {0, 0} when no block has rows.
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
  // Gaps are counted only between covered spans and are clipped to the view; nothing before the
  // first span or after the last one counts. Spans [0,5), [3,8) and [10,12) give the single gap
  // [8,10).
  LocalSeconds coveredTo = covered.front().to;
  for (const TimeRange& span : covered) {
    if (span.from > coveredTo) {
      const TimeRange gap{std::max(coveredTo, view.from), std::min(span.from, view.to)};
      if (gap.from < gap.to) gaps.push_back(gap);
    }
    coveredTo = std::max(coveredTo, span.to);
  }
  return gaps;
}

}  // namespace vq::trace
