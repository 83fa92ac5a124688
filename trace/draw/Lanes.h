#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "trace/analysis/Incidents.h"
#include "trace/analysis/Summary.h"
#include "trace/draw/Decimation.h"
#include "trace/draw/TimeAxis.h"
#include "trace/log/TraceColumns.h"
#include "trace/time/Timeline.h"

namespace vq::trace {

class RowPyramid;

// What a lanes chart shows of each location in a view: per pixel column the lowest, highest
// and median sample and whether a loss second fell into it, and the lane's 99th percentile.
struct LaneFigures {
  Decimated decimated;                                         // min, max and loss per column
  std::array<std::vector<std::uint16_t>, SeriesCount> median;  // 0: no sample in the column
  std::array<std::uint16_t, SeriesCount> p99Ms{};
};

// Folds the view into `columnCount` columns. The lowest and highest come from the pyramid when
// there is one. The medians and percentiles take every sample of the view, or, with
// `samplesPerColumn`, about that many rows in short runs spread over a column: exact where a column
// holds no more, an estimate that keeps a redraw of a year quick where it does.
LaneFigures FigureLanes(const TraceColumns& columns, const std::vector<TimedBlock>& timeline,
                        TimeRange view, int columnCount, const RowPyramid* pyramid = nullptr,
                        RowIndex samplesPerColumn = 0);

// The top of a lane's scale: a round number of ms a little above its 99th percentile, so the
// usual latencies fill the lane and a rare spike is clipped rather than squashing the rest.
std::uint16_t LaneScaleMs(std::uint16_t p99Ms);

struct PixelBox {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
  double Right() const { return x + width; }
  double Bottom() const { return y + height; }
};

struct PixelPoint {
  double x;
  double y;
};

// One location's lane, in pixels of the chart (y grows downwards).
struct LaneDrawing {
  int series = 0;
  std::string label;          // the log's text as it is: each back end makes it safe for its output
  PixelBox box;               // where the latency is drawn
  std::uint16_t scaleMs = 0;  // the latency at the box's top
  std::vector<PixelBox> bands;                       // min to max per column with samples
  std::vector<std::vector<PixelPoint>> medianLines;  // unbroken runs of columns
  std::vector<PixelBox> lossMarks;                   // at the lane's foot
  std::vector<int> lossShades;      // of each loss mark, its LossShade: how much of it was lost
  std::vector<PixelBox> clipMarks;  // at its top: a spike above the scale
};

struct AxisMark {
  double x;
  std::string label;
};

// Everything a lanes chart draws, and where; a back end only paints it.
struct LanesDrawing {
  double width = 0;
  double height = 0;
  TimeRange view;
  PixelBox plot;           // all lanes, the label column left of it, the time axis below it
  double columnWidth = 1;  // of a pixel column of the figures
  std::vector<LaneDrawing> lanes;
  std::vector<PixelBox> localOutages;  // each across every lane
  std::vector<PixelBox> gaps;          // not measured, across every lane
  std::vector<AxisMark> ticks;         // at the plot's foot
  double tickLabelY = 0;               // the baseline of the time axis' labels
};

struct LanesLayout {
  int width = 1200;
  int height = 560;
  int labelWidth = 170;
  int axisHeight = 26;
  int laneGap = 6;
  int pixelsPerTick = 110;
};

// Where the time `t` falls across the plot of the view, held to the plot.
double XOf(const PixelBox& plot, TimeRange view, LocalSeconds t);

// The span [from, to) across the plot of the view, at least `minWidth` wide (widened about its
// middle, held to the plot) so that a second in an hour still shows.
PixelBox SpanAcross(const PixelBox& plot, TimeRange view, LocalSeconds from, LocalSeconds to,
                    double minWidth);

// Lays out the lanes of the series in `order` (best first, say) over the view.
LanesDrawing DrawLanes(const TraceColumns& columns, const std::vector<TimedBlock>& timeline,
                       const std::vector<Incident>& incidents, const SeriesLabels& labels,
                       const std::array<int, SeriesCount>& order, TimeRange view,
                       const LanesLayout& layout, const RowPyramid* pyramid = nullptr);

// The same from figures already worked out for `view` with one column per plot pixel.
LanesDrawing DrawLanes(const LaneFigures& figures, const std::vector<TimedBlock>& timeline,
                       const std::vector<Incident>& incidents, const SeriesLabels& labels,
                       const std::array<int, SeriesCount>& order, const LanesLayout& layout);

// How many columns the plot of a layout has.
int PlotColumns(const LanesLayout& layout);

}  // namespace vq::trace
