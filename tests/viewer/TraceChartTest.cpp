#include "viewer/TraceChart.h"

#include <gtest/gtest.h>

#include <QLegendMarker>
#include <QLineSeries>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "ViewerTestSupport.h"
#include "tests/support/TempDir.h"
#include "trace/draw/Palette.h"
#include "viewer/ChartExport.h"
#include "viewer/ChartView.h"

namespace vq::viewer {
namespace {

using test::LogStart;
using trace::LocalSeconds;
using trace::TimeRange;

class TraceChartTest : public ::testing::Test {
 protected:
  void SetUp() override {
    view_.show();
    document_ = std::make_unique<TraceDocument>(
        test::WriteLog(dir_.Path(), test::TwoHourRecipe()).string(), trace::DateOrder::DMY);
    document_->ReadOn();
    document_->FindIncidents();
    // Most cases are the overlaid lines'; the lanes' say so.
    chart_.SetLayout(ChartLayout::Overlay);
  }
  // The view [from, to) seconds after the log's start, one column per second.
  void ShowSeconds(LocalSeconds from, LocalSeconds to) {
    chart_.Show(*document_, {LogStart() + from, LogStart() + to}, static_cast<int>(to - from));
  }

  // First, so the application object exists before the widgets.
  QApplication& app_ = test::ViewerApp();
  test::TempDir dir_;
  std::unique_ptr<TraceDocument> document_;
  TraceChart& chart_ = *new TraceChart;
  ChartView view_{&chart_};  // owns the chart
};

int VisibleMarkers(const QLegend* legend) {
  int visible = 0;
  for (QLegendMarker* marker : legend->markers()) visible += marker->isVisible();
  return visible;
}

// The bands, the loss marks and the route changes have an entry each; the locations one too
// where their lanes do not name them.
TEST_F(TraceChartTest, OneLinePerLocationNamedByTheHeader) {
  ShowSeconds(0, 7200);
  EXPECT_EQ(VisibleMarkers(chart_.legend()), trace::SeriesCount + 4);
  const trace::SeriesLabels labels = test::TwoHourRecipe().labels;
  for (int k = 0; k < trace::SeriesCount; ++k) {
    EXPECT_EQ(chart_.Line(k)->name().toStdString(), labels[k]);
  }
  // A legend entry hides the location's line and shows it again.
  chart_.legend()->markers(chart_.Line(4)).front()->clicked();
  EXPECT_FALSE(chart_.Line(4)->isVisible());
  EXPECT_TRUE(chart_.legend()->markers(chart_.Line(4)).front()->isVisible());
  chart_.legend()->markers(chart_.Line(4)).front()->clicked();
  EXPECT_TRUE(chart_.Line(4)->isVisible());

  chart_.SetLayout(ChartLayout::Lanes);
  EXPECT_EQ(VisibleMarkers(chart_.legend()), 4);
  chart_.SetLocationVisible(4, false);
  chart_.SetLocationVisible(4, true);
  EXPECT_EQ(VisibleMarkers(chart_.legend()), 4);
  chart_.SetLayout(ChartLayout::Overlay);
  EXPECT_EQ(VisibleMarkers(chart_.legend()), trace::SeriesCount + 4);
}

TEST_F(TraceChartTest, TheLocalOutageIsShadedExactlyOverItsSpanAndTheStopCovered) {
  ShowSeconds(0, 7200);
  const qreal start = LogStart();
  EXPECT_EQ(chart_.OutageBands(), (std::vector<Band>{{start + 600, start + 640}}));
  EXPECT_EQ(chart_.GapBands(), (std::vector<Band>{{start + 3000, start + 3700}}));
}

TEST_F(TraceChartTest, ALossSecondIsATickAtTheStaleLatencyNotAZero) {
  ShowSeconds(1400, 1700);
  for (const QPointF& p : chart_.LinePoints(3)) {
    EXPECT_GT(p.y(), 0);
    EXPECT_FALSE(p.x() >= LogStart() + 1500 && p.x() < LogStart() + 1590) << p.x();
  }
  const QList<QPointF> ticks = chart_.LossTicks(3);
  ASSERT_EQ(ticks.size(), 90);
  EXPECT_EQ(ticks.front().x(), LogStart() + 1500);
  EXPECT_NEAR(ticks.front().y(), loggen::BaseLatencyMs[3], 2);
  EXPECT_TRUE(chart_.LossTicks(2).isEmpty());
}

TEST_F(TraceChartTest, ADecimatedViewHoldsAtMostThreePointsAPixelColumn) {
  const std::size_t points = chart_.Show(*document_, {LogStart(), LogStart() + 7200}, 200);
  EXPECT_LE(points, 7u * 3 * 200);
  // The spike still reaches its peak in the columns it falls into.
  qreal highest = 0;
  for (const QPointF& p : chart_.LinePoints(2)) highest = std::max(highest, p.y());
  EXPECT_EQ(highest, 480);
}

// The lanes are the shared geometry painted by the window: the outage band crosses every lane
// at its place in the plot, on screen as in the geometry.
TEST_F(TraceChartTest, LanesAreTheDefaultAndPaintTheOutageAcrossEveryLane) {
  EXPECT_EQ(TraceChart().Layout(), ChartLayout::Lanes);
  chart_.SetLayout(ChartLayout::Lanes);
  view_.resize(900, 600);
  app_.processEvents();
  chart_.Show(*document_, {LogStart(), LogStart() + 7200});
  app_.processEvents();
  const trace::LanesDrawing& lanes = chart_.Lanes();
  ASSERT_EQ(lanes.lanes.size(), 7u);
  EXPECT_TRUE(chart_.LinePoints(0).isEmpty());
  const QRectF plot = chart_.plotArea();
  EXPECT_NEAR(lanes.plot.width, plot.width(), 1.0);
  ASSERT_EQ(lanes.localOutages.size(), 1u);
  const double outageX = plot.left() + lanes.localOutages[0].x + lanes.localOutages[0].width / 2;
  EXPECT_NEAR(outageX, plot.left() + plot.width() * 620.0 / 7200, 1.5);

  const QImage image = view_.grab().toImage();
  const QPointF origin =
      view_.mapFromScene(chart_.mapToScene(QPointF(plot.left(), plot.top() - 4)));
  const auto reddish = [](QColor c) { return c.red() > 235 && c.green() < 215 && c.blue() < 215; };
  for (const trace::LaneDrawing& lane : lanes.lanes) {
    int inside = 0;
    int before = 0;
    int rows = 0;
    for (double y = lane.box.y + lane.box.height * 0.4; y < lane.box.Bottom() - 5; ++y) {
      ++rows;
      const int py = static_cast<int>(origin.y() + y);
      inside += reddish(image.pixelColor(
          static_cast<int>(origin.x() + lanes.localOutages[0].x + lanes.localOutages[0].width / 2),
          py));
      before +=
          reddish(image.pixelColor(static_cast<int>(origin.x() + lanes.plot.width * 0.25), py));
    }
    EXPECT_GT(inside, rows / 2) << lane.label;
    EXPECT_EQ(before, 0) << lane.label;
  }
}

// A loss mark is as strong as the loss in its column: in the exported picture of three days,
// one lost second among the hundreds of a column stays close to the lane's background while a
// column that lost throughout (a cut) is solid.
TEST(LossMarksTest, ARareDropIsFaintAndACutSolidInTheExportedPicture) {
  test::ViewerApp();
  test::TempDir dir;
  loggen::LogRecipe recipe = test::TwoHourRecipe();
  recipe.seconds = 3 * 86400;
  constexpr LocalSeconds RareAt = 20 * 3600;
  constexpr LocalSeconds CutAt = 40 * 3600;
  recipe.plants = {{loggen::PlantKind::LocationOutage, RareAt, 1, 0},
                   {loggen::PlantKind::LocationOutage, CutAt, 3600, 0}};
  TraceDocument document(test::WriteLog(dir.Path(), recipe).string(), trace::DateOrder::DMY);
  document.ReadOn();
  document.FindIncidents();
  auto* chart = new TraceChart;
  ChartView view(chart);
  view.resize(900, 600);
  view.show();
  QApplication::processEvents();
  chart->Show(document, {LogStart(), LogStart() + recipe.seconds});
  QApplication::processEvents();
  const QString png = QString::fromStdString((dir.Path() / "loss.png").string());
  ASSERT_TRUE(SavePng(&view, png));
  const QImage image(png);

  const trace::LanesDrawing& lanes = chart->Lanes();
  ASSERT_EQ(lanes.lanes.size(), 7u);
  const trace::LaneDrawing& lane = lanes.lanes[0];
  ASSERT_EQ(lane.series, 0);
  ASSERT_EQ(lane.lossMarks.size(), lane.lossShades.size());
  const QRectF plot = chart->plotArea();
  const QPointF origin = view.mapFromScene(chart->mapToScene(QPointF(plot.left(), plot.top() - 4)));
  const double seconds = static_cast<double>(recipe.seconds);
  const auto footAt = [&](LocalSeconds t) {
    return image.pixelColor(static_cast<int>(origin.x() + lanes.plot.width * t / seconds),
                            static_cast<int>(origin.y() + lane.box.Bottom() - 2));
  };
  const auto near = [](QColor c, trace::Rgb want, int tolerance) {
    return std::abs(c.red() - want.r) <= tolerance && std::abs(c.green() - want.g) <= tolerance &&
           std::abs(c.blue() - want.b) <= tolerance;
  };
  const QColor rare = footAt(RareAt);
  const QColor cut = footAt(CutAt + 1800);
  EXPECT_TRUE(near(cut, trace::palette::LossMark, 8)) << cut.name().toStdString();
  EXPECT_TRUE(near(rare, trace::palette::LaneBackground, 16)) << rare.name().toStdString();
  // Still there, a shade towards the mark's red.
  EXPECT_GT(rare.red() - rare.green(), 3) << rare.name().toStdString();
  // The next lane lost nothing: its foot is the background.
  EXPECT_TRUE(lanes.lanes[1].lossMarks.empty());
}

TEST_F(TraceChartTest, ExportsWhatIsShownAsPngAndSvg) {
  view_.resize(640, 400);
  ShowSeconds(0, 7200);
  const QString png = QString::fromStdString((dir_.Path() / "shown.png").string());
  const QString svg = QString::fromStdString((dir_.Path() / "shown.svg").string());
  ASSERT_TRUE(SavePng(&view_, png));
  ASSERT_TRUE(SaveSvg(&view_, svg));
  EXPECT_EQ(QImage(png).size(), QSize(640, 400));
  std::ifstream file(svg.toStdString());
  std::stringstream text;
  text << file.rdbuf();
  EXPECT_NE(text.str().find("<svg"), std::string::npos);
  EXPECT_NE(text.str().find("<path"), std::string::npos);  // drawn as vectors
}

}  // namespace
}  // namespace vq::viewer

namespace vq::viewer {
namespace {

// The document's pyramid is worked out afresh when the log is recreated shorter, and grown
// as rows come in: what it folds stays what the rows give one by one.
TEST(TraceDocumentTest, DecimatesAsTheRowsDoAfterTheLogIsRecreated) {
  test::TempDir dir;
  loggen::LogRecipe first = test::TwoHourRecipe();
  const auto path = test::WriteLog(dir.Path(), first);
  TraceDocument document(path.string(), trace::DateOrder::DMY);
  ASSERT_TRUE(document.ReadOn());
  loggen::LogRecipe second;
  second.start = test::LogStart();
  second.seconds = 3000;
  second.plants = {{loggen::PlantKind::LatencySpike, 100, 600, 1, 900}};
  test::WriteLog(dir.Path(), second);
  ASSERT_TRUE(document.ReadOn());
  ASSERT_EQ(document.Columns().RowCount(), 3000u);
  for (const int columns : {7, 300, 3000}) {
    SCOPED_TRACE(columns);
    const trace::TimeRange view{test::LogStart(), test::LogStart() + 3000};
    const trace::Decimated got = document.Decimate(view, columns);
    const trace::Decimated want =
        trace::Decimate(document.Columns(), document.Timeline(), view, columns);
    for (int k = 0; k < trace::SeriesCount; ++k) {
      for (int c = 0; c < columns; ++c) {
        const trace::ColumnValue& g = got.series[k][c];
        const trace::ColumnValue& w = want.series[k][c];
        ASSERT_EQ(std::tie(g.min, g.max, g.last, g.lossSeconds, g.lossLatency),
                  std::tie(w.min, w.max, w.last, w.lossSeconds, w.lossLatency))
            << "series " << k << " column " << c;
      }
    }
  }
}

}  // namespace
}  // namespace vq::viewer
