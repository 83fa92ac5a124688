/*
 * Builds a lanes chart from a trace's per-second latency rows. FigureLanes folds the view into one
 * column per plot pixel, taking the lowest, highest and loss from Decimate (through a RowPyramid
 * when one is given), and reads the rows again for each column's median and each series' 99th
 * percentile. DrawLanes then stacks one lane per series in the given order, scales each lane to a
 * round figure above its percentile, and adds joined spans for local outages and unmeasured gaps,
 * plus time ticks. XOf and SpanAcross map times to x within the plot.
 */
#include "trace/draw/Lanes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

#include "trace/SideBySide.h"
#include "trace/analysis/Summary.h"
#include "trace/draw/LossShade.h"

namespace vq::trace {
namespace {

using Histogram = std::array<std::uint32_t, 65536>;

using Slice = TimelineSlice;

// Time slices of the timeline inside the view, earliest first: a column's samples then come
// together (a clock step that makes two blocks cover the same seconds is the exception: the
// median of such a column is that of its later samples).
std::vector<Slice> SlicesIn(const std::vector<TimedBlock>& timeline, TimeRange view) {
  std::vector<Slice> slices = SliceTimeline(timeline, view);
  std::stable_sort(slices.begin(), slices.end(),
                   [](const Slice& a, const Slice& b) { return a.start < b.start; });
  return slices;
}

std::uint16_t Median(std::vector<std::uint16_t>& samples) {
  if (samples.empty()) return 0;
  const auto middle = samples.begin() + static_cast<std::ptrdiff_t>(samples.size() / 2);
  std::nth_element(samples.begin(), middle, samples.end());
  return *middle;
}

// The medians of series k per column, and its 99th percentile over the view.
void MedianAndPercentile(const TraceColumns& columns, const std::vector<Slice>& slices,
                         const Decimated& grid, int k, RowIndex samplesPerColumn,
                         std::vector<std::uint16_t>& medians, std::uint16_t& p99) {
  medians.assign(static_cast<std::size_t>(grid.columns), 0);
  // The histogram counts every possible 16-bit latency (65536 counters of four bytes) and is put
  // on the heap rather than the stack; the p99 is read from it by rank.
  auto histogram = std::make_unique<Histogram>();
  std::uint64_t samples = 0;
  std::vector<std::uint16_t> column;
  std::array<std::uint16_t, 4096> latencies;
  // The value -1 means no column has been started yet, so the first flush writes nothing.
  int current = -1;
  const auto flush = [&] {
    // Columns without a kept sample keep the 0 set by assign, which the drawing treats as no
    // median.
    if (current >= 0 && !column.empty()) medians[current] = Median(column);
    column.clear();
  };
  const auto& drops = columns.DropSeconds();
  for (const Slice& slice : slices) {
    // The cursor starts at the first drop at or after the slice's first row, and take only moves
    // it forward.
    auto drop = columns.DropsFrom(slice.firstRow);
    const RowIndex end = slice.firstRow + slice.rows;
    for (RowIndex row = slice.firstRow; row < end;) {
      const LocalSeconds t = slice.start + (row - slice.firstRow);
      const int c = grid.ColumnOf(t);
      const auto columnEnd =
          static_cast<RowIndex>(std::min<LocalSeconds>(end, row + (grid.ColumnStart(c + 1) - t)));
      if (c != current) {
        flush();
        current = c;
      }
      // Rows come in order: the drops are stepped through once.
      const auto take = [&](RowIndex at, std::uint16_t x) {
        // A loss second's latency is the stale one before it; a 0 is nothing measured yet.
        if (x == 0) return;
        while (drop != drops.end() && drop->row < at) ++drop;
        // A row at which series k's drop count rose is a loss second, so its latency is left out
        // of both the median and the percentile.
        if (drop != drops.end() && drop->row == at && drop->rise[k] != 0) return;
        column.push_back(x);
        ++(*histogram)[x];
        ++samples;
      };
      // The sampled path is taken only when a cap is set and the column holds more rows than the
      // cap; otherwise every row is read.
      if (samplesPerColumn > 0 && columnEnd - row > samplesPerColumn) {
        // Short runs of consecutive rows spread over the column: a few cache lines each.
        constexpr RowIndex RunRows = 8;
        const RowIndex rows = columnEnd - row;
        const RowIndex runs = std::max<RowIndex>(1, samplesPerColumn / RunRows);
        for (RowIndex r = 0; r < runs; ++r) {
          // Runs start at evenly spaced offsets. For example, with 1000 rows and a cap of 64 there
          // are 8 runs, starting 0, 125, 250 … 875 rows in, and each run reads up to 8 rows.
          const auto first =
              static_cast<RowIndex>(row + static_cast<std::uint64_t>(r) * rows / runs);
          const RowIndex n = columns.ReadLatencies(
              k, first, std::min(first + RunRows, columnEnd) - first, latencies.data());
          for (RowIndex i = 0; i < n; ++i) take(first + i, latencies[i]);
        }
        // The rows between the runs are skipped, so the median of such a column is an estimate
        // from about samplesPerColumn rows.
        row = columnEnd;
        continue;
      }
      while (row < columnEnd) {
        const RowIndex run = columns.ReadLatencies(
            k, row, std::min<RowIndex>(latencies.size(), columnEnd - row), latencies.data());
        for (RowIndex i = 0; i < run; ++i) take(row + i, latencies[i]);
        row += run;
      }
    }
  }
  flush();
  p99 = 0;
  if (samples == 0) return;
  // This is the 0-based rank ceil(0.99 * samples) - 1. For 200 samples it is 19899 / 100 - 1 =
  // 197, and for a single sample it is 0.
  const std::uint64_t rank = (samples * 99 + 99) / 100 - 1;  // the 0-based rank of the p99
  std::uint64_t seen = 0;
  for (std::size_t v = 0; v < histogram->size(); ++v) {
    seen += (*histogram)[v];
    // The first latency whose running count passes the rank is the one at that rank.
    if (seen > rank) {
      p99 = static_cast<std::uint16_t>(v);
      return;
    }
  }
}

// A span across every lane, at least a pixel wide so a second in a week still shows.
PixelBox Across(const PixelBox& plot, TimeRange view, LocalSeconds from, LocalSeconds to) {
  const double left = XOf(plot, view, from);
  // The right edge is at least a pixel past the left, but never past the plot's right edge.
  const double right = std::max(XOf(plot, view, to), std::min(plot.Right(), left + 1));
  return {left, plot.y, right - left, plot.height};
}

// Spans that meet or come within a pixel of each other are one: a long view holds more of
// them than it has pixels, and each would cost a back end a rectangle of the plot's height.
std::vector<PixelBox> Joined(std::vector<PixelBox> boxes) {
  std::sort(boxes.begin(), boxes.end(),
            [](const PixelBox& a, const PixelBox& b) { return a.x < b.x; });
  std::vector<PixelBox> joined;
  for (const PixelBox& box : boxes) {
    // Since the boxes are sorted by x, a box that starts no more than a pixel past the last joined
    // box's right edge extends that box.
    if (!joined.empty() && box.x <= joined.back().Right() + 1) {
      // The joined box's width runs to the farther of the two right edges, so a box lying inside
      // an earlier one does not shrink it.
      joined.back().width = std::max(joined.back().Right(), box.Right()) - joined.back().x;
    } else {
      joined.push_back(box);
    }
  }
  return joined;
}

}  // namespace

double XOf(const PixelBox& plot, TimeRange view, LocalSeconds t) {
  const double share =
      static_cast<double>(t - view.from) / static_cast<double>(view.to - view.from);
  // Times before or after the view are held to the plot's left or right edge.
  return plot.x + std::clamp(share, 0.0, 1.0) * plot.width;
}

PixelBox SpanAcross(const PixelBox& plot, TimeRange view, LocalSeconds from, LocalSeconds to,
                    double minWidth) {
  double left = XOf(plot, view, from);
  double right = XOf(plot, view, to);
  // The width is capped at the plot's width so that the clamp's lower bound, plot.x, never exceeds
  // its upper bound, plot.Right() - width.
  const double width = std::min(plot.width, minWidth);
  if (right - left < width) {
    const double middle = (left + right) / 2;
    // For example, a span from x 100 to 100.2 with a minimum width of 3 becomes 98.6 to 101.6, and
    // near an edge it is shifted inward instead.
    left = std::clamp(middle - width / 2, plot.x, plot.Right() - width);
    right = left + width;
  }
  return {left, plot.y, right - left, plot.height};
}

LaneFigures FigureLanes(const TraceColumns& columns, const std::vector<TimedBlock>& timeline,
                        TimeRange view, int columnCount, const RowPyramid* pyramid,
                        RowIndex samplesPerColumn) {
  LaneFigures figures;
  figures.decimated = Decimate(columns, timeline, view, columnCount, pyramid);
  // With no columns the medians and percentiles stay empty and zero, and DrawLanes returns before
  // reading them.
  if (figures.decimated.columns == 0) return figures;
  const std::vector<Slice> slices = SlicesIn(timeline, view);
  const auto figure = [&](int first, int end) {
    for (int k = first; k < end; ++k) {
      MedianAndPercentile(columns, slices, figures.decimated, k, samplesPerColumn,
                          figures.median[k], figures.p99Ms[k]);
    }
  };
  // Each series writes only its own figures: half of them on a second core.
  RunSideBySide([&] { figure(0, 4); }, [&] { figure(4, SeriesCount); });
  return figures;
}

std::uint16_t LaneScaleMs(std::uint16_t p99Ms) {
  // A p99 of 100 ms wants 115 ms. The steps 1 … 7.5 and 10 … 75 are too small, so 150 is returned;
  // a p99 of 0 still gets a scale of 10.
  const double wanted = std::max(10.0, p99Ms * 1.15);
  // 1, 1.5, 2, 3, 5, 7.5 times a power of ten: round figures on the lane's scale.
  for (double decade = 1;; decade *= 10) {
    for (const double m : {1.0, 1.5, 2.0, 3.0, 5.0, 7.5}) {
      // The min keeps the result within 16 bits, since a p99 near 65535 wants more than 75000.
      if (m * decade >= wanted) return static_cast<std::uint16_t>(std::min(65535.0, m * decade));
    }
    if (decade > 10000) return 65535;
  }
}

int PlotColumns(const LanesLayout& layout) {
  // The plot takes the width left after the label column and 8 more pixels, and never less than
  // one column.
  return std::max(1, layout.width - layout.labelWidth - 8);
}

LanesDrawing DrawLanes(const TraceColumns& columns, const std::vector<TimedBlock>& timeline,
                       const std::vector<Incident>& incidents, const SeriesLabels& labels,
                       const std::array<int, SeriesCount>& order, TimeRange view,
                       const LanesLayout& layout, const RowPyramid* pyramid) {
  return DrawLanes(FigureLanes(columns, timeline, view, PlotColumns(layout), pyramid), timeline,
                   incidents, labels, order, layout);
}

LanesDrawing DrawLanes(const LaneFigures& figures, const std::vector<TimedBlock>& timeline,
                       const std::vector<Incident>& incidents, const SeriesLabels& labels,
                       const std::array<int, SeriesCount>& order, const LanesLayout& layout) {
  const Decimated& grid = figures.decimated;
  LanesDrawing drawing;
  drawing.width = layout.width;
  drawing.height = layout.height;
  drawing.view = {grid.from, grid.to};
  // The plot starts right of the label column, 4 pixels down, and leaves axisHeight below it for
  // the time axis.
  drawing.plot = {static_cast<double>(layout.labelWidth), 4.0,
                  static_cast<double>(PlotColumns(layout)),
                  std::max(1.0, layout.height - 4.0 - layout.axisHeight)};
  const PixelBox& plot = drawing.plot;
  drawing.tickLabelY = plot.Bottom() + layout.axisHeight - 8;
  if (grid.columns == 0) return drawing;

  // The gaps between the lanes are taken out first, then the rest is shared evenly; no lane is
  // shorter than 4 pixels even when that overflows the plot.
  const double laneHeight =
      std::max(4.0, (plot.height - layout.laneGap * (SeriesCount - 1)) / SeriesCount);
  const double columnWidth = plot.width / grid.columns;
  drawing.columnWidth = columnWidth;
  // Loss and clip marks are a quarter of the lane's height, but no more than 4 pixels.
  const double markHeight = std::min(4.0, laneHeight / 4);
  for (int lane = 0; lane < SeriesCount; ++lane) {
    const int k = order[lane];
    LaneDrawing out;
    out.series = k;
    out.label = labels[k];
    out.box = {plot.x, plot.y + lane * (laneHeight + layout.laneGap), plot.width, laneHeight};
    out.scaleMs = LaneScaleMs(figures.p99Ms[k]);
    const double scale = out.scaleMs;
    const auto yOf = [&](std::uint16_t ms) {
      // Latencies at or above the scale land on the lane's top and 0 lands on its foot; with a
      // scale of 150, 75 ms lands halfway.
      return out.box.y + out.box.height * (1.0 - std::min<double>(ms, scale) / scale);
    };
    std::vector<PixelPoint> line;
    for (int c = 0; c < grid.columns; ++c) {
      const ColumnValue& v = grid.series[k][c];
      const double x = plot.x + c * columnWidth;
      if (v.Loss()) {
        out.lossMarks.push_back({x, out.box.Bottom() - markHeight, columnWidth, markHeight});
        // lossShades is kept in step with lossMarks, one entry per mark.
        out.lossShades.push_back(LossShade(LossShare(v, grid.rows[c])));
      }
      const std::uint16_t median = figures.median[k][c];
      // A column without a sample or median ends the current median line, so no line is drawn
      // across a gap.
      if (!v.HasSample() || median == 0) {
        if (!line.empty()) out.medianLines.push_back(std::move(line));
        line.clear();
        continue;
      }
      const double top = yOf(v.max);
      // At least a pixel high, so a steady latency still shows as a band.
      const double bottom = std::max(yOf(v.min), std::min(out.box.Bottom(), top + 1));
      out.bands.push_back({x, top, columnWidth, bottom - top});
      // A clip mark is added only when the column's highest sample is above the lane's scale,
      // since the band's top is held to the lane's top.
      if (v.max > out.scaleMs) out.clipMarks.push_back({x, out.box.y, columnWidth, markHeight});
      line.push_back({x + columnWidth / 2, yOf(median)});
    }
    if (!line.empty()) out.medianLines.push_back(std::move(line));
    drawing.lanes.push_back(std::move(out));
  }

  for (const Incident& incident : incidents) {
    if (incident.kind != IncidentKind::LocalOutage) continue;
    // Outages wholly outside the view are skipped; the ones that overlap it are held to the plot
    // by XOf.
    if (incident.end <= grid.from || incident.start >= grid.to) continue;
    drawing.localOutages.push_back(Across(plot, drawing.view, incident.start, incident.end));
  }
  drawing.localOutages = Joined(std::move(drawing.localOutages));
  for (const TimeRange& gap : GapsIn(timeline, drawing.view)) {
    drawing.gaps.push_back(Across(plot, drawing.view, gap.from, gap.to));
  }
  drawing.gaps = Joined(std::move(drawing.gaps));
  // One tick is allowed per pixelsPerTick pixels of plot, and at least one.
  const int maxTicks = std::max(1, static_cast<int>(plot.width) / layout.pixelsPerTick);
  for (TimeTick& tick : TimeTicks(grid.from, grid.to, maxTicks)) {
    drawing.ticks.push_back({XOf(plot, drawing.view, tick.at), std::move(tick.label)});
  }
  return drawing;
}

}  // namespace vq::trace
