/*
 * Cuts a time view into pixel columns and folds every logged row into the column its second falls
 * in, per series. Timeline blocks are clipped to the view and walked column by column, once to
 * count rows and once to fold each series, through the pyramid when given or through the drop
 * seconds.
 */
#include "trace/draw/Decimation.h"

#include <algorithm>
#include <array>
#include <iterator>

#include "trace/SideBySide.h"
#include "trace/draw/RowPyramid.h"

namespace vq::trace {
namespace {

LocalSeconds CeilDiv(LocalSeconds a, LocalSeconds b) {
  // Rounds up for either sign: 7/2 gives 4, and -7/2 gives -3.
  return a >= 0 ? (a + b - 1) / b : -((-a) / b);
}

}  // namespace

LocalSeconds Decimated::ColumnStart(int c) const {
  // With from 0, to 10 and 4 columns, the starts are 0, 3, 5, 8 and 10.
  return from + CeilDiv(static_cast<LocalSeconds>(c) * (to - from), columns);
}

int Decimated::ColumnOf(LocalSeconds t) const {
  // The floor of the same fraction; with no more columns than seconds, ColumnOf(ColumnStart(c)) is
  // c. In the example, seconds 3 and 4 give column 1.
  return static_cast<int>((t - from) * columns / (to - from));
}

Decimated Decimate(const TraceColumns& columns, const std::vector<TimedBlock>& timeline,
                   TimeRange view, int columnCount, const RowPyramid* pyramid) {
  Decimated out;
  out.from = view.from;
  out.to = view.to;
  // No more columns than seconds and at least one; the span is capped at 2^30 before it is
  // narrowed to int.
  out.columns = std::max(1, std::min<int>(columnCount, static_cast<int>(std::min<LocalSeconds>(
                                                           view.to - view.from, 1 << 30))));
  if (view.to <= view.from) {
    out.columns = 0;
    return out;
  }
  for (auto& series : out.series) series.assign(static_cast<std::size_t>(out.columns), {});
  out.rows.assign(static_cast<std::size_t>(out.columns), 0);
  for (const TimedBlock& block : timeline) {
    const LocalSeconds start = std::max(block.start, view.from);
    const LocalSeconds end = std::min<LocalSeconds>(block.start + block.rows, view.to);
    for (LocalSeconds t = start; t < end;) {
      const int c = out.ColumnOf(t);
      // Steps to the next column boundary or to the block's end, whichever comes first.
      const LocalSeconds next = std::min(end, out.ColumnStart(c + 1));
      out.rows[c] += static_cast<std::uint32_t>(next - t);
      t = next;
    }
  }
  // Series [kFirst, kEnd), block by block and column by column: the rows that fall into each.
  const auto fold = [&](int kFirst, int kEnd) {
    for (const TimedBlock& block : timeline) {
      const LocalSeconds start = std::max(block.start, view.from);
      const LocalSeconds end = std::min<LocalSeconds>(block.start + block.rows, view.to);
      for (LocalSeconds t = start; t < end;) {
        const int c = out.ColumnOf(t);
        const LocalSeconds next = std::min(end, out.ColumnStart(c + 1));
        // A block's rows are consecutive seconds, so a second's row is the block's first row plus
        // its offset.
        const auto first = static_cast<RowIndex>(block.firstRow + (t - block.start));
        const auto stop = static_cast<RowIndex>(block.firstRow + (next - block.start));
        if (pyramid != nullptr) {
          for (int k = kFirst; k < kEnd; ++k) {
            pyramid->Fold(columns, k, first, stop, out.series[k][c]);
          }
        } else {
          // Looked up once per stretch and shared by every series folded over it.
          const auto drop = columns.DropsFrom(first);
          for (int k = kFirst; k < kEnd; ++k) {
            FoldRowsFrom(columns, k, first, stop, drop, out.series[k][c]);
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

}  // namespace vq::trace
