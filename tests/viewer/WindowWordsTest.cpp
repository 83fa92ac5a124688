// What the window shows of figures and durations: as Qt has always formatted them.

#include <gtest/gtest.h>

#include <QString>
#include <cmath>
#include <random>

#include "tests/viewer/ViewerTestSupport.h"
#include "viewer/SummaryTable.h"
#include "viewer/WindowWords.h"

namespace vq::test {
namespace {

// Half-way values (the dyadic ones), random ones and signed zeros, as QString::number and
// QString::arg print them.
TEST(WindowWordsTest, FiguresReadAsQtPrintsThem) {
  std::mt19937_64 random(11);
  std::uniform_real_distribution<double> figure(-500, 500);
  const auto check = [](double value) {
    for (int decimals = 0; decimals <= 4; ++decimals) {
      const QString shown = viewer::FigureText(value, decimals);
      ASSERT_EQ(shown, QString::number(value, 'f', decimals)) << value << " with " << decimals;
      ASSERT_EQ(shown, QString("%1").arg(value, 0, 'f', decimals)) << value;
    }
  };
  for (int k = -2048; k <= 2048; ++k) check(k / 128.0);
  for (int i = 0; i < 20000; ++i) check(figure(random));
  for (const double value : {0.0, -0.0, 1e-300, 99.95, 4.125, 1e15 + 0.5}) check(value);
}

TEST(WindowWordsTest, TheCoverageLineShowsBothPartsOfEachDuration) {
  trace::TraceSummary summary;
  summary.coveredS = 3600;
  summary.gapS = 86400 + 60;
  summary.localOutages = 2;
  summary.localOutageS = 75;
  EXPECT_EQ(viewer::CoverageText(summary).toStdString(),
            "Measured 1 h 0 min, not measuring 1 d 0 h; 2 local outages (75 s)");
  summary.coveredS = 59;
  summary.gapS = 61;
  EXPECT_EQ(viewer::CoverageText(summary).toStdString(),
            "Measured 59 s, not measuring 1 min 1 s; 2 local outages (75 s)");
  summary.localOutages = 1;
  summary.localOutageS = 40;
  EXPECT_EQ(viewer::CoverageText(summary).toStdString(),
            "Measured 59 s, not measuring 1 min 1 s; 1 local outage (40 s)");
}

// A MOS and a loss exactly half-way: the table rounds them as Qt does, not as the printed
// summary does.
TEST(WindowWordsTest, TheSummaryTableRoundsHalfWayFiguresAwayFromZero) {
  ViewerApp();
  trace::TraceSummary summary;
  for (int k = 0; k < trace::SeriesCount; ++k) {
    summary.byRank[k] = k;
    summary.locations[k].label = "L" + std::to_string(k + 1);
    summary.locations[k].rank = k + 1;
  }
  trace::LocationSummary& first = summary.locations[0];
  first.samples = 100;
  first.seconds = 100;
  first.mos = 4.125;
  first.probesEst = 800;
  first.lossPct = 0.125;
  first.jitterMs = 2.25;
  first.dropsPerHour = 0.25;
  ASSERT_TRUE(first.Answered());
  viewer::SummaryTable table;
  table.ShowSummary(summary);
  const auto cell = [&](const char* header) {
    return table.item(0, table.Column(header))->text().toStdString();
  };
  EXPECT_EQ(cell("MOS"), "4.13");
  EXPECT_EQ(cell("Loss %"), "0.13");
  EXPECT_EQ(cell("Jitter"), "2.3");
  EXPECT_EQ(cell("Drops/h"), "0.3");
}

}  // namespace
}  // namespace vq::test
