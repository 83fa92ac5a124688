// The lanes chart's geometry: what is drawn in which pixels, whatever back end paints it.

#include "trace/draw/Lanes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "loggen/LogGenerator.h"
#include "tests/trace/TwoHourTrace.h"
#include "trace/draw/LossShade.h"

namespace vq::trace {
namespace {

constexpr LocalSeconds Start = test::TwoHoursStart;
using Trace = test::TwoHourTrace;
using test::TwoHours;

// 720 columns of 10 s each over the two hours.
LanesLayout TenSecondColumns() {
  LanesLayout layout;
  layout.width = 170 + 8 + 720;
  layout.height = 7 * 60 + 6 * 6 + 4 + 26;
  return layout;
}

constexpr std::array<int, SeriesCount> Order = {6, 5, 4, 3, 2, 1, 0};

LanesDrawing Drawing() {
  const Trace& t = TwoHours();
  return DrawLanes(t.reader.Columns(), t.timeline, t.incidents, BuiltInSeriesLabels(), Order,
                   {Start, Start + 7200}, TenSecondColumns());
}

// The samples of a series in [from, to), by the plain rule: not a loss second, not 0.
std::vector<std::uint16_t> Samples(int k, LocalSeconds from, LocalSeconds to) {
  const Trace& t = TwoHours();
  const TraceColumns& c = t.reader.Columns();
  std::vector<std::uint16_t> samples;
  for (const TimedBlock& block : t.timeline) {
    for (RowIndex i = 0; i < block.rows; ++i) {
      const LocalSeconds when = block.start + i;
      if (when < from || when >= to) continue;
      const RowIndex row = block.firstRow + i;
      const bool loss = std::any_of(c.DropSeconds().begin(), c.DropSeconds().end(),
                                    [&](const DropSecond& d) { return d.row == row && d.rise[k]; });
      if (!loss && c.Latency(k, row) != 0) samples.push_back(c.Latency(k, row));
    }
  }
  std::sort(samples.begin(), samples.end());
  return samples;
}

TEST(LanesTest, MediansAndPercentilesAreThoseOfTheSamples) {
  const Trace& t = TwoHours();
  const LaneFigures figures =
      FigureLanes(t.reader.Columns(), t.timeline, {Start, Start + 7200}, 720);
  for (int k = 0; k < SeriesCount; ++k) {
    const std::vector<std::uint16_t> all = Samples(k, Start, Start + 7200);
    ASSERT_FALSE(all.empty());
    EXPECT_EQ(figures.p99Ms[k], all[(all.size() * 99 + 99) / 100 - 1]) << k;
    for (int c = 0; c < 720; ++c) {
      const std::vector<std::uint16_t> column = Samples(k, Start + c * 10, Start + c * 10 + 10);
      EXPECT_EQ(figures.median[k][c], column.empty() ? 0 : column[column.size() / 2])
          << k << " " << c;
    }
  }
}

// The window's quick figures: exact while a column holds no more rows than it samples, and
// otherwise medians that are samples of the column.
TEST(LanesTest, SampledFiguresAreExactUpToTheirLimitAndInsideTheColumnBeyondIt) {
  const Trace& t = TwoHours();
  const TimeRange view{Start, Start + 7200};
  const LaneFigures exact = FigureLanes(t.reader.Columns(), t.timeline, view, 720);
  const LaneFigures enough = FigureLanes(t.reader.Columns(), t.timeline, view, 720, nullptr, 10);
  EXPECT_EQ(enough.median, exact.median);
  EXPECT_EQ(enough.p99Ms, exact.p99Ms);
  const LaneFigures sampled = FigureLanes(t.reader.Columns(), t.timeline, view, 72, nullptr, 8);
  for (int k = 0; k < SeriesCount; ++k) {
    for (int c = 0; c < 72; ++c) {
      const ColumnValue& v = sampled.decimated.series[k][c];
      const std::uint16_t m = sampled.median[k][c];
      if (m != 0) {
        EXPECT_GE(m, v.min);
        EXPECT_LE(m, v.max);
      }
    }
  }
}

TEST(LanesTest, LanesAreStackedInTheGivenOrderInsideThePlot) {
  const LanesDrawing d = Drawing();
  ASSERT_EQ(d.lanes.size(), 7u);
  EXPECT_DOUBLE_EQ(d.plot.x, 170);
  EXPECT_DOUBLE_EQ(d.plot.width, 720);
  for (int i = 0; i < 7; ++i) {
    const LaneDrawing& lane = d.lanes[i];
    EXPECT_EQ(lane.series, Order[i]);
    EXPECT_EQ(lane.label, BuiltInSeriesLabels()[Order[i]]);
    EXPECT_DOUBLE_EQ(lane.box.height, 60);
    EXPECT_GE(lane.box.y, d.plot.y);
    EXPECT_LE(lane.box.Bottom(), d.plot.Bottom() + 1e-9);
    if (i > 0) {
      EXPECT_GE(lane.box.y, d.lanes[i - 1].box.Bottom());
    }
    for (const PixelBox& band : lane.bands) {
      EXPECT_GE(band.y, lane.box.y);
      EXPECT_LE(band.Bottom(), lane.box.Bottom() + 1e-9);
      EXPECT_GE(band.height, 1);
    }
  }
}

TEST(LanesTest, OutagesGapsAndLossesSitAtTheirTimes) {
  const LanesDrawing d = Drawing();
  // The local outage 600..900 s and the stop 3000..3700 s, across every lane.
  ASSERT_EQ(d.localOutages.size(), 1u);
  EXPECT_DOUBLE_EQ(d.localOutages[0].x, 170 + 60);
  EXPECT_DOUBLE_EQ(d.localOutages[0].width, 30);
  EXPECT_DOUBLE_EQ(d.localOutages[0].y, d.plot.y);
  EXPECT_DOUBLE_EQ(d.localOutages[0].height, d.plot.height);
  ASSERT_EQ(d.gaps.size(), 1u);
  EXPECT_DOUBLE_EQ(d.gaps[0].x, 170 + 300);
  EXPECT_DOUBLE_EQ(d.gaps[0].width, 70);

  const auto columnsOf = [](const std::vector<PixelBox>& boxes) {
    std::vector<int> columns;
    for (const PixelBox& box : boxes) columns.push_back(static_cast<int>(box.x) - 170);
    return columns;
  };
  const auto range = [](int from, int to) {
    std::vector<int> columns;
    for (int c = from; c < to; ++c) columns.push_back(c);
    return columns;
  };
  std::vector<int> location3 = range(60, 90);
  const std::vector<int> outage3 = range(150, 159);
  location3.insert(location3.end(), outage3.begin(), outage3.end());
  for (const LaneDrawing& lane : d.lanes) {
    // The first six locations are down in the local outage, location 3 on its own as well.
    const std::vector<int> want =
        lane.series == 3 ? location3 : (lane.series < 6 ? range(60, 90) : std::vector<int>{});
    EXPECT_EQ(columnsOf(lane.lossMarks), want) << lane.series;
    // Nothing is drawn where nothing was measured, and the median line breaks there.
    for (const PixelBox& band : lane.bands) {
      EXPECT_FALSE(band.x >= 470 && band.x < 540) << lane.series << " " << band.x;
    }
    for (const auto& line : lane.medianLines) {
      for (const PixelPoint& p : line) EXPECT_FALSE(p.x >= 470 && p.x < 540);
    }
    EXPECT_GE(lane.medianLines.size(), 2u);
  }
}

// A mark is as strong as the share of its column's seconds that lost: the cuts here fill
// their columns, so every mark is solid; on the scale a stray second in a long column is the
// faintest step, and any loss at all shows.
TEST(LanesTest, LossMarksAreAsStrongAsTheShareOfTheirColumnThatLost) {
  const LanesDrawing d = Drawing();
  for (const LaneDrawing& lane : d.lanes) {
    ASSERT_EQ(lane.lossShades.size(), lane.lossMarks.size());
    for (const int shade : lane.lossShades) EXPECT_EQ(shade, LossShades) << lane.series;
  }
  struct Case {
    double share;
    int shade;
  };
  for (const Case c :
       {Case{0, 0}, Case{1e-9, 1}, Case{1.0 / 3600, 1}, Case{1.0 / 256, 1}, Case{1.0 / 64, 2},
        Case{0.25, 8}, Case{1, LossShades}, Case{2, LossShades}}) {
    EXPECT_EQ(LossShade(c.share), c.shade) << c.share;
  }
  ColumnValue stray;
  stray.lossSeconds = 1;
  EXPECT_DOUBLE_EQ(LossShare(stray, 600), 1.0 / 600);
  EXPECT_EQ(LossShare(stray, 0), 0);
  // Opaque over the lane: the faintest step stays near its background, the strongest is the mark.
  EXPECT_EQ(LossMarkColour(LossShades), palette::LossMark);
  const Rgb faint = LossMarkColour(1);
  EXPECT_LE(std::abs(faint.g - palette::LaneBackground.g), 16);
  EXPECT_GT(faint.r - faint.g, 3);
}

TEST(LanesTest, ASpikeIsClippedAtTheLaneTopWithoutRescalingTheLane) {
  const LanesDrawing d = Drawing();
  for (const LaneDrawing& lane : d.lanes) {
    // The steady latencies (within 2 ms of the base) decide the scale, never the 480 ms.
    EXPECT_EQ(lane.scaleMs,
              LaneScaleMs(static_cast<std::uint16_t>(loggen::BaseLatencyMs[lane.series] + 2)))
        << lane.series;
    std::vector<int> clipped;
    for (const PixelBox& mark : lane.clipMarks) clipped.push_back(static_cast<int>(mark.x) - 170);
    EXPECT_EQ(clipped, lane.series == 2 ? (std::vector<int>{500, 501}) : std::vector<int>{});
    for (const PixelBox& band : lane.bands) {
      const int c = static_cast<int>(band.x) - 170;
      if (lane.series == 2 && (c == 500 || c == 501)) {
        EXPECT_DOUBLE_EQ(band.y, lane.box.y);
      }
    }
  }
}

TEST(LanesTest, TheScaleIsARoundFigureAboveThePercentile) {
  const struct {
    std::uint16_t p99;
    std::uint16_t scale;
  } cases[] = {{0, 10},    {8, 10},    {9, 15},      {33, 50},      {40, 50},
               {100, 150}, {140, 200}, {1000, 1500}, {65535, 65535}};
  for (const auto& c : cases) EXPECT_EQ(LaneScaleMs(c.p99), c.scale) << c.p99;
}

TEST(LanesTest, AnOutageOfASecondInAWeekStillShowsAndTicksStayInThePlot) {
  const Trace& t = TwoHours();
  const LanesDrawing d =
      DrawLanes(t.reader.Columns(), t.timeline, t.incidents, BuiltInSeriesLabels(), Order,
                {Start - 3 * SecondsPerDay, Start + 4 * SecondsPerDay}, TenSecondColumns());
  ASSERT_EQ(d.localOutages.size(), 1u);
  EXPECT_GE(d.localOutages[0].width, 1);
  ASSERT_FALSE(d.ticks.empty());
  EXPECT_LE(static_cast<int>(d.ticks.size()), 720 / TenSecondColumns().pixelsPerTick);
  for (const AxisMark& tick : d.ticks) {
    EXPECT_GE(tick.x, d.plot.x);
    EXPECT_LE(tick.x, d.plot.Right());
  }
  // A week is labelled with its days.
  EXPECT_NE(d.ticks.front().label.find("Oct"), std::string::npos) << d.ticks.front().label;
}

TEST(LanesTest, AnEmptyViewDrawsNoLanes) {
  const Trace& t = TwoHours();
  const LanesDrawing d =
      DrawLanes(t.reader.Columns(), t.timeline, t.incidents, BuiltInSeriesLabels(), Order,
                {Start, Start}, TenSecondColumns());
  EXPECT_TRUE(d.lanes.empty());
  EXPECT_TRUE(d.ticks.empty());
}

}  // namespace
}  // namespace vq::trace
