#include "trace/draw/Decimation.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "loggen/LogGenerator.h"
#include "tests/trace/TwoHourTrace.h"
#include "trace/draw/RowPyramid.h"
#include "trace/log/LogReader.h"

namespace vq::trace {
namespace {

constexpr LocalSeconds Start = test::TwoHoursStart;
using Trace = test::TwoHourTrace;
using test::TwoHours;

// The plain reading: every row's time, one second at a time, and whether it is a sample.
Decimated Reference(const Trace& t, TimeRange view, int columns) {
  Decimated out = Decimate(t.reader.Columns(), t.timeline, view, columns);
  for (auto& series : out.series) std::fill(series.begin(), series.end(), ColumnValue{});
  const TraceColumns& c = t.reader.Columns();
  for (const TimedBlock& block : t.timeline) {
    for (RowIndex i = 0; i < block.rows; ++i) {
      const LocalSeconds when = block.start + i;
      if (!view.Contains(when)) continue;
      const RowIndex row = block.firstRow + i;
      const auto drop = std::find_if(c.DropSeconds().begin(), c.DropSeconds().end(),
                                     [&](const DropSecond& d) { return d.row == row; });
      for (int k = 0; k < SeriesCount; ++k) {
        ColumnValue& v = out.series[k][out.ColumnOf(when)];
        const std::uint16_t x = c.Latency(k, row);
        if (drop != c.DropSeconds().end() && drop->rise[k] > 0) {
          ++v.lossSeconds;
          v.lossLatency = x;
        } else if (x != 0) {
          v.min = v.HasSample() ? std::min(v.min, x) : x;
          v.max = std::max(v.max, x);
          v.last = x;
        }
      }
    }
  }
  return out;
}

void ExpectSameColumns(const Decimated& got, const Decimated& want) {
  ASSERT_EQ(got.columns, want.columns);
  for (int k = 0; k < SeriesCount; ++k) {
    for (int col = 0; col < got.columns; ++col) {
      const ColumnValue& g = got.series[k][col];
      const ColumnValue& w = want.series[k][col];
      ASSERT_EQ(std::tie(g.min, g.max, g.last, g.lossSeconds, g.lossLatency),
                std::tie(w.min, w.max, w.last, w.lossSeconds, w.lossLatency))
          << "series " << k << " column " << col;
    }
  }
}

TEST(DecimationTest, FoldsEveryColumnAsThePlainReadingDoes) {
  const Trace& t = TwoHours();
  // Row by row; with buckets of the window's sizes (only their first level fits in two
  // hours); and with buckets of 3, 12 and 48 rows, so that column edges fall inside buckets
  // of every level and whole columns are folded from the largest.
  RowPyramid standard;
  RowPyramid small(3, 4, 3);
  standard.Update(t.reader.Columns());
  small.Update(t.reader.Columns());
  const struct {
    TimeRange view;
    int columns;
  } cases[] = {
      {{Start, Start + 7200}, 7200},       // one column a second: no decimation
      {{Start, Start + 7200}, 997},        // columns of uneven seconds
      {{Start + 550, Start + 950}, 7},     // across the local outage
      {{Start + 2900, Start + 3800}, 50},  // across the stop
      {{Start - 500, Start + 100}, 30},    // before the first row
      {{Start + 1, Start + 7199}, 3},      // columns of thousands of rows, off every edge
      {{Start + 1490, Start + 1601}, 2},   // the location outage inside buckets
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.columns);
    const Decimated want = Reference(t, c.view, c.columns);
    ASSERT_EQ(want.columns, c.columns);
    for (const RowPyramid* pyramid : std::array<const RowPyramid*, 3>{nullptr, &standard, &small}) {
      SCOPED_TRACE(pyramid == nullptr ? "row by row" : pyramid == &small ? "small" : "standard");
      ExpectSameColumns(Decimate(t.reader.Columns(), t.timeline, c.view, c.columns, pyramid), want);
    }
  }
}

TEST(DecimationTest, APyramidBroughtUpToRowsReadOnEqualsOneBuiltAtOnce) {
  const std::string text = loggen::LogText(test::TwoHourRecipe());
  // Read on in pieces that end inside buckets, updating after each.
  LogReader reader;
  RowPyramid growing(3, 4, 3);
  std::size_t taken = 0;
  for (const std::size_t piece : {1000u, 37u, 50000u, 100000u, 1000000u}) {
    const std::size_t end = std::min(text.size(), taken + piece);
    taken += reader.ReadLines(std::string_view(text).substr(taken, end - taken));
    growing.Update(reader.Columns());
  }
  ASSERT_EQ(taken, text.size());
  RowPyramid atOnce(3, 4, 3);
  atOnce.Update(reader.Columns());
  const auto timeline = PlaceOnClock(reader.Columns());
  for (const int columns : {5, 77, 7200}) {
    SCOPED_TRACE(columns);
    const TimeRange view{Start, Start + 7200};
    const Decimated want = Decimate(reader.Columns(), timeline, view, columns);
    ExpectSameColumns(Decimate(reader.Columns(), timeline, view, columns, &growing), want);
    ExpectSameColumns(Decimate(reader.Columns(), timeline, view, columns, &atOnce), want);
  }
}

TEST(DecimationTest, ALossSecondIsMarkedAtTheStaleLatencyAndIsNoSample) {
  const Trace& t = TwoHours();
  const Decimated d = Decimate(t.reader.Columns(), t.timeline, {Start + 1500, Start + 1590}, 90);
  for (const ColumnValue& v : d.series[3]) {
    EXPECT_TRUE(v.Loss());
    EXPECT_FALSE(v.HasSample());
    EXPECT_NEAR(v.lossLatency, loggen::BaseLatencyMs[3], 2);
  }
  EXPECT_TRUE(d.series[2][0].HasSample());
}

TEST(DecimationTest, GapsAreTheSpansWithoutRows) {
  const Trace& t = TwoHours();
  const auto gaps = GapsIn(t.timeline, {Start, Start + 7200});
  ASSERT_EQ(gaps.size(), 1u);
  EXPECT_EQ(gaps[0].from, Start + 3000);
  EXPECT_EQ(gaps[0].to, Start + 3700);
  EXPECT_EQ(GapsIn(t.timeline, {Start + 3100, Start + 3200})[0].from, Start + 3100);
  EXPECT_TRUE(GapsIn(t.timeline, {Start, Start + 2000}).empty());
  const TimeRange extent = Extent(t.timeline);
  EXPECT_EQ(extent.from, Start);
  EXPECT_EQ(extent.to, Start + 7200);
}

}  // namespace
}  // namespace vq::trace
