// The window's summary table with its call-quality columns and the by-hour heat map, drawn
// offscreen from a real log.

#include <gtest/gtest.h>

#include <QImage>

#include "ViewerTestSupport.h"
#include "tests/support/TempDir.h"
#include "viewer/HourHeatMap.h"
#include "viewer/SummaryTable.h"
#include "viewer/TraceWindow.h"

namespace vq::viewer {
namespace {

using test::LogStart;

// How light a colour looks, 0 to 255, whatever its hue.
double Luma(const QColor& c) {
  return 0.299 * c.red() + 0.587 * c.green() + 0.114 * c.blue();
}

class HourHeatMapTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Two hours from the start's clock hour on; North D loses every probe for 15 minutes in
    // the second hour.
    loggen::LogRecipe recipe = test::TwoHourRecipe();
    recipe.plants = {{loggen::PlantKind::LocationOutage, 4000, 900, 3}};
    const auto path = test::WriteLog(dir_.Path(), recipe);
    ASSERT_FALSE(window_.Open(QString::fromStdString(path.string())));
    window_.show();
    ASSERT_TRUE(test::ProcessUntil([&] { return !window_.IncidentsPending(); }));
    window_.RefreshSummary();
  }
  int FirstHour() const { return static_cast<int>(LogStart() % trace::SecondsPerDay / 3600); }

  QApplication& app_ = test::ViewerApp();
  test::TempDir dir_;
  TraceWindow window_{trace::DateOrder::DMY, "/tmp"};
};

TEST_F(HourHeatMapTest, TheTableShowsCallQualityAndOwnLossBestFirst) {
  const SummaryTable* table = window_.Summary();
  const int mos = table->Column("MOS");
  const int loss = table->Column("Loss %");
  ASSERT_GE(mos, 0);
  ASSERT_GE(loss, 0);
  for (int r = 0; r < table->rowCount(); ++r) {
    const QString label = table->item(r, 1)->text();
    SCOPED_TRACE(label.toStdString());
    if (label == "North D") {
      EXPECT_EQ(r, table->rowCount() - 1);  // 15 minutes of loss: the worst call
      EXPECT_GT(table->item(r, loss)->text().toDouble(), 1.0);
    } else {
      EXPECT_EQ(table->item(r, loss)->text(), "0.00");
      EXPECT_GT(table->item(r, mos)->text().toDouble(), 4.3);
    }
  }
  EXPECT_EQ(table->item(0, 1)->text(), "North A");  // the fastest
}

TEST_F(HourHeatMapTest, TheBadHourIsDarkerItsNumbersOnHoverAndHoursWithoutRowsBlank) {
  HourHeatMap* map = window_.Hours()->Map();
  const int first = FirstHour();
  const int second = (first + 1) % 24;
  const int empty = (first + 5) % 24;
  constexpr int NorthD = 3;
  constexpr int NorthA = 0;
  for (const trace::HeatFigure figure : {trace::HeatFigure::Mos, trace::HeatFigure::LossPct}) {
    map->SetFigure(figure);
    const auto good = map->CellColour(NorthD, first);
    const auto bad = map->CellColour(NorthD, second);
    ASSERT_TRUE(good && bad);
    EXPECT_LT(Luma(*bad) + 60, Luma(*good));
    EXPECT_LT(Luma(*bad) + 60, Luma(*map->CellColour(NorthA, second)));
    EXPECT_FALSE(map->CellColour(NorthA, empty));
  }
  const QString hover = map->CellText(NorthD, second);
  EXPECT_TRUE(hover.startsWith(QString("North D, %1:00").arg(second, 2, 10, QChar('0'))))
      << hover.toStdString();
  EXPECT_TRUE(hover.contains("estimated call quality")) << hover.toStdString();
  // 900 probes lost of 900 + 2700 x 1000 / 108.
  EXPECT_TRUE(hover.contains("own loss 3.47 %")) << hover.toStdString();

  // What is painted is what the cells say.
  map->resize(600, 200);
  map->SetFigure(trace::HeatFigure::Mos);
  const QImage image = map->grab().toImage();
  for (int k = 0; k < trace::SeriesCount; ++k) {
    for (const int hour : {first, second, empty}) {
      QPoint centre;
      for (int y = 0; y < image.height() && centre.isNull(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
          const auto cell = map->CellAt({x, y});
          if (cell && cell->first == k && cell->second == hour) {
            centre = {x + 3, y + 3};
            break;
          }
        }
      }
      ASSERT_FALSE(centre.isNull());
      const QColor painted = image.pixelColor(centre);
      if (const auto colour = map->CellColour(k, hour)) {
        EXPECT_EQ(painted.rgb(), colour->rgb()) << k << " " << hour;
      } else {
        EXPECT_EQ(painted.rgb(), map->palette().alternateBase().color().rgb()) << k << " " << hour;
      }
    }
  }
}

// Under the locations a row of the user's own line, on the same scale: the hour with the
// planted local outage is darker than a clean one; and a key of the scale at the foot, its
// left end the good colour, its right end the bad one.
TEST_F(HourHeatMapTest, TheOwnLineHasItsRowAndTheScaleItsKey) {
  loggen::LogRecipe recipe = test::TwoHourRecipe();
  recipe.plants = {{loggen::PlantKind::LocalOutage, 4000, 60}};
  const auto path = test::WriteLog(dir_.Path(), recipe, "own.csv");
  ASSERT_FALSE(window_.Open(QString::fromStdString(path.string())));
  ASSERT_TRUE(test::ProcessUntil([&] { return !window_.IncidentsPending(); }));
  window_.RefreshSummary();
  HourHeatMap* map = window_.Hours()->Map();
  const int first = FirstHour();
  const int second = (first + 1) % 24;
  const auto clean = map->CellColour(HourHeatMap::OwnLineRow, first);
  const auto down = map->CellColour(HourHeatMap::OwnLineRow, second);
  ASSERT_TRUE(clean && down);
  EXPECT_LT(Luma(*down) + 60, Luma(*clean));
  EXPECT_FALSE(map->CellColour(HourHeatMap::OwnLineRow, (first + 5) % 24));
  const QString hover = map->CellText(HourHeatMap::OwnLineRow, second);
  EXPECT_TRUE(hover.startsWith("Your own line")) << hover.toStdString();
  EXPECT_TRUE(hover.contains("60 s of local outage")) << hover.toStdString();

  map->resize(600, 260);
  const QImage image = map->grab().toImage();
  const QRect key = map->KeyRect();
  ASSERT_TRUE(image.rect().contains(key));
  const auto colourOf = [](trace::Rgb rgb) { return QColor(rgb.r, rgb.g, rgb.b).rgb(); };
  EXPECT_EQ(image.pixelColor(key.left(), key.center().y()).rgb(), colourOf(trace::HeatColour(0)));
  EXPECT_EQ(image.pixelColor(key.right(), key.center().y()).rgb(), colourOf(trace::HeatColour(1)));
  // Under the grid, clear of every cell.
  EXPECT_FALSE(map->CellAt(key.topLeft()));
}

}  // namespace
}  // namespace vq::viewer
