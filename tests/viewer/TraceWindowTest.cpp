#include "viewer/TraceWindow.h"

#include <gtest/gtest.h>

#include <QGraphicsTextItem>
#include <QHeaderView>
#include <QLegend>
#include <QScrollBar>
#include <QTreeWidgetItem>
#include <fstream>

#include "ViewerTestSupport.h"
#include "live/AnalyticsLog.h"
#include "measure/MeasurementBoard.h"
#include "platform/Clock.h"
#include "platform/RegionalSettings.h"
#include "tests/support/TempDir.h"
#include "tests/support/TraceRun.h"
#include "viewer/IncidentList.h"
#include "viewer/SummaryTable.h"
#include "viewer/TraceChart.h"

namespace vq::viewer {
namespace {

using test::LogStart;
using trace::LocalSeconds;
using trace::TimeRange;

class TraceWindowTest : public ::testing::Test {
 protected:
  void Open(const loggen::LogRecipe& recipe) {
    path_ = test::WriteLog(dir_.Path(), recipe);
    ASSERT_FALSE(window_.Open(QString::fromStdString(path_.string())));
    window_.show();
    ASSERT_TRUE(test::ProcessUntil([&] { return !window_.IncidentsPending(); }));
  }
  void ShowAndSettle(TimeRange view) {
    window_.RequestView(view);
    ASSERT_TRUE(test::ProcessUntil([&] { return window_.View().from == view.from; }));
    window_.RefreshSummary();
  }
  // A log of the ten minutes up to now, as the measuring program leaves it; returns now.
  LocalSeconds OpenEndingNow() {
    const LocalDateTime now = LocalNow();
    const LocalSeconds nowSeconds =
        trace::DaysFromCivil(now.year, now.month, now.day) * trace::SecondsPerDay +
        now.hour * 3600 + now.minute * 60 + now.second;
    loggen::LogRecipe recipe;
    recipe.start = nowSeconds - 600;
    recipe.seconds = 590;
    Open(recipe);
    return nowSeconds;
  }
  // One row as the measuring program writes it, from the board.
  void AppendRow(MeasurementBoard& board) {
    const std::string folder = dir_.Path().string() + "/";
    AppendLogRow(
        board, [&] { return folder; }, RegionalSettings::FromPattern("dd.MM.yyyy", ":"));
  }
  // The loss seconds the table gives for a location.
  QString LossSeconds(const std::string& label) const {
    const SummaryTable* table = window_.Summary();
    for (int r = 0; r < table->rowCount(); ++r) {
      if (table->item(r, 1)->text().toStdString() == label) {
        return table->item(r, table->Column("Loss s"))->text();
      }
    }
    return "no row";
  }

  // First, so the application object exists before the widgets.
  QApplication& app_ = test::ViewerApp();
  test::TempDir dir_;
  std::filesystem::path path_;
  TraceWindow window_{trace::DateOrder::DMY, "/tmp"};
};

TEST_F(TraceWindowTest, ClickingAnIncidentZoomsToIt) {
  Open(test::TwoHourRecipe());
  EXPECT_EQ(window_.windowTitle().toStdString(), "Velquor Trace – vq_analytics.csv");
  EXPECT_EQ(window_.View().from, LogStart());
  EXPECT_EQ(window_.View().to, LogStart() + 7200);
  IncidentList* list = window_.Incidents();
  QTreeWidgetItem* outage = list->findItems("Location outage", Qt::MatchExactly, 1).front();
  emit list->itemClicked(outage, 0);
  ASSERT_TRUE(test::ProcessUntil([&] { return window_.View().to - window_.View().from < 7200; }));
  const TimeRange view = window_.View();
  EXPECT_LT(view.from, LogStart() + 1500);
  EXPECT_GT(view.to, LogStart() + 1590);
  EXPECT_LE(view.to - view.from, 3 * 90);
}

TEST_F(TraceWindowTest, TheSummaryTableFollowsTheVisibleRange) {
  Open(test::TwoHourRecipe());
  window_.RefreshSummary();
  const std::string north = test::TwoHourRecipe().labels[3];
  EXPECT_EQ(LossSeconds(north), "130");  // the local outage's 40 and its own 90
  ShowAndSettle({LogStart() + 1000, LogStart() + 2000});
  EXPECT_EQ(LossSeconds(north), "90");
  ShowAndSettle({LogStart() + 4000, LogStart() + 4500});
  EXPECT_EQ(LossSeconds(north), "0");
}

// The legend's names as it shows them, wherever Qt Charts had to cut one short.
QStringList CutLegendTexts(const QGraphicsItem* item) {
  QStringList cut;
  for (const QGraphicsItem* child : item->childItems()) {
    if (!child->isVisible()) continue;
    if (const auto* text = dynamic_cast<const QGraphicsTextItem*>(child)) {
      const QString shown = text->toPlainText();
      if (shown.contains("...") || shown.contains(QChar(0x2026))) cut << shown;
    }
    cut << CutLegendTexts(child);
  }
  return cut;
}

// At the sizes a desktop gives the window, with the built-in location names: every column of
// the summary without scrolling sideways, and nothing in the legend cut short, in both
// layouts.
TEST_F(TraceWindowTest, TheSummaryAndTheLegendFitAtTheUsualSizes) {
  loggen::LogRecipe recipe = test::TwoHourRecipe();
  recipe.labels = trace::BuiltInSeriesLabels();
  window_.resize(1600, 1000);
  Open(recipe);
  window_.RefreshSummary();
  SummaryTable* table = window_.Summary();
  ASSERT_EQ(table->rowCount(), trace::SeriesCount);
  for (const QSize size : {QSize(1600, 1000), QSize(1200, 800)}) {
    window_.resize(size);
    for (const ChartLayout layout : {ChartLayout::Lanes, ChartLayout::Overlay}) {
      window_.SetLayout(layout);
      ASSERT_TRUE(test::ProcessUntil([&] { return window_.size() == size; }));
      app_.processEvents();
      const std::string at =
          std::to_string(size.width()) + " px, layout " + std::to_string(static_cast<int>(layout));
      EXPECT_EQ(table->horizontalScrollBar()->maximum(), 0) << at;
      EXPECT_LE(table->horizontalHeader()->length(), table->viewport()->width()) << at;
      EXPECT_EQ(CutLegendTexts(window_.Chart()->legend()).join("|").toStdString(), "") << at;
    }
  }
  // Every header says what it means when pointed at.
  for (int column = 0; column < table->columnCount(); ++column) {
    EXPECT_FALSE(table->horizontalHeaderItem(column)->toolTip().isEmpty()) << column;
  }
}

// A list found again as rows came in keeps the entries that did not change.
TEST(IncidentListTest, ShowsAListFoundAgainFromItsFirstChange) {
  test::ViewerApp();
  IncidentList list;
  const trace::SeriesLabels labels = test::TwoHourRecipe().labels;
  using trace::IncidentKind;
  std::vector<trace::Incident> incidents = {
      {IncidentKind::LocalOutage, LogStart() + 600, LogStart() + 640, {0, 1, 2, 3, 4}, 0},
      {IncidentKind::LocationOutage, LogStart() + 1500, LogStart() + 1590, {3}, 0},
      {IncidentKind::LatencySpike, LogStart() + 5000, LogStart() + 5020, {2}, 480}};
  list.ShowIncidents(incidents, labels);
  ASSERT_EQ(list.topLevelItemCount(), 3);
  QTreeWidgetItem* first = list.topLevelItem(0);
  QTreeWidgetItem* second = list.topLevelItem(1);
  // The spike went on past the end; another came after it.
  incidents[2].end += 10;
  incidents.push_back({IncidentKind::LatencySpike, LogStart() + 6000, LogStart() + 6001, {5}, 300});
  list.ShowIncidents(incidents, labels);
  ASSERT_EQ(list.topLevelItemCount(), 4);
  EXPECT_EQ(list.topLevelItem(0), first);
  EXPECT_EQ(list.topLevelItem(1), second);
  EXPECT_EQ(list.topLevelItem(2)->text(2), "30 s");
  EXPECT_EQ(list.headerItem()->text(IncidentList::LocationsColumn), "Locations");
  EXPECT_EQ(list.topLevelItem(3)->text(IncidentList::LocationsColumn).toStdString(),
            labels[5] + ", peak 300 ms");
  // Where it happened is known only from a path log.
  EXPECT_TRUE(list.isColumnHidden(IncidentList::WhereColumn));
  // Fewer than before, changed from the start.
  list.ShowIncidents({incidents[1]}, labels);
  ASSERT_EQ(list.topLevelItemCount(), 1);
  EXPECT_EQ(list.topLevelItem(0)->text(1), "Location outage");
}

// Worked out on a thread of its own once the view has stood still, without being asked.
TEST_F(TraceWindowTest, TheSummaryFollowsASettledViewByItself) {
  Open(test::TwoHourRecipe());
  const std::string north = test::TwoHourRecipe().labels[3];
  window_.RequestView({LogStart() + 1000, LogStart() + 2000});
  EXPECT_TRUE(test::ProcessUntil([&] { return LossSeconds(north) == "90"; }));
  window_.RequestView({LogStart() + 4000, LogStart() + 4500});
  EXPECT_TRUE(test::ProcessUntil([&] { return LossSeconds(north) == "0"; }));
}

// The measuring program's own writer appends while the window is open and reads on.
TEST_F(TraceWindowTest, FollowsRowsTheMeasuringProgramAppends) {
  const LocalSeconds nowSeconds = OpenEndingNow();
  const trace::RowIndex rows = window_.Document()->Columns().RowCount();
  ASSERT_EQ(rows, 590u);

  MeasurementBoard board;
  for (LocationIndex i = 1; i <= 7; ++i) board.LastLatency[i] = 40 + i;
  for (int n = 1; n <= 2; ++n) {
    ASSERT_NO_THROW(AppendRow(board));
    ASSERT_TRUE(
        test::ProcessUntil([&] { return window_.Document()->Columns().RowCount() == rows + n; }));
    SleepMs(1000);
  }
  // The view showed the end, so it still does.
  EXPECT_TRUE(
      test::ProcessUntil([&] { return window_.View().to == window_.Document()->Extent().to; }));
  EXPECT_GE(window_.Document()->Extent().to, nowSeconds + 1);
}

// Rows read on are looked at for incidents too: every location dropping is a local outage.
TEST_F(TraceWindowTest, FindsIncidentsInRowsReadOn) {
  OpenEndingNow();
  const auto localOutages = [&] {
    return window_.Incidents()->findItems("Local outage", Qt::MatchExactly, 1).size();
  };
  const qsizetype before = localOutages();
  MeasurementBoard board;
  for (int n = 1; n <= 2; ++n) {
    for (LocationIndex i = 1; i <= 7; ++i) {
      board.LastLatency[i] = 40 + i;
      board.DropCount[i] = 1000000 + n;  // above any count in the log: every location dropped
    }
    ASSERT_NO_THROW(AppendRow(board));
    SleepMs(1000);
  }
  EXPECT_TRUE(test::ProcessUntil([&] { return localOutages() > before; }));
}

// File > Save report writes the very file `velquor-trace --report` writes; View switches
// between the lanes (the default) and the overlaid lines, with the menu telling which.
TEST_F(TraceWindowTest, SavesTheReportTheCommandWritesAndSwitchesLayouts) {
  Open(test::TwoHourRecipe());
  const std::string saved = (dir_.Path() / "saved.html").string();
  const std::string written = (dir_.Path() / "written.html").string();
  EXPECT_FALSE(window_.SaveReport(QString::fromStdString(saved)));
  const test::TraceOutcome run = test::RunTraceCommand({path_.string(), "--report", written});
  ASSERT_EQ(run.status, 0) << run.err;
  const auto read = [](const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  };
  EXPECT_GT(read(saved).size(), 10000u);
  EXPECT_EQ(read(saved), read(written));
  EXPECT_TRUE(window_.SaveReport(QString::fromStdString((dir_.Path() / "no" / "r.html").string())));

  EXPECT_EQ(window_.Chart()->Layout(), ChartLayout::Lanes);
  EXPECT_EQ(window_.Chart()->Lanes().lanes.size(), 7u);
  window_.SetLayout(ChartLayout::Overlay);
  EXPECT_TRUE(window_.Chart()->Lanes().lanes.empty());
  EXPECT_FALSE(window_.Chart()->LinePoints(0).isEmpty());
  window_.SetLayout(ChartLayout::Lanes);
  EXPECT_EQ(window_.Chart()->Lanes().lanes.size(), 7u);
}

}  // namespace
}  // namespace vq::viewer
