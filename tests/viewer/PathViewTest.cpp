// The path log in the trace window: the details of an incident show the traces taken during
// it, and route changes are marked on their location's line, also as the path log grows.

#include <gtest/gtest.h>

#include <QTreeWidget>

#include "ViewerTestSupport.h"
#include "output/RouteChangeText.h"
#include "tests/support/TempDir.h"
#include "tests/trace/PathTestSupport.h"
#include "tests/trace/TraceTestSupport.h"
#include "viewer/IncidentList.h"
#include "viewer/PathDetails.h"
#include "viewer/TraceChart.h"
#include "viewer/TraceWindow.h"

namespace vq::viewer {
namespace {

using test::LogStart;

const std::vector<std::string> Silent = {"- * * *", "- * * *", "- * * *",
                                         "- * * *", "- * * *", "- * * *"};
const std::vector<std::string> OtherRoute = {"192.168.1.1 1 1 1", "100.64.0.1 5 5 5",
                                             "198.51.100.77 10 10 10", "203.0.113.50 20 20 20"};
// Text from the file that must show as it is, not as markup.
const char* const MarkupLabel = "<i>Odd</i> & co";

std::string Line(const std::vector<std::string>& hops, bool reached, const char* where,
                 const char* time, trace::PathTrigger trigger = trace::PathTrigger::Schedule) {
  trace::PathTrace trace = test::MakeTrace(reached, hops, where);
  trace.trigger = trigger;
  return test::PathLine(trace, time) + "\n";
}

class PathViewTest : public ::testing::Test {
 protected:
  void Open(bool elsewhere = false) {
    // The two-hour log has its local outage at 09:10:00 for 40 s.
    const auto log = test::WriteLog(dir_.Path(), test::TwoHourRecipe());
    const auto outage = trace::PathTrigger::LocalOutage;
    test::WriteFile(dir_.Path() / trace::PathLogFileName,
                    Line(test::CleanRoute(), true, "Centre C", "2026-12-14T09:01:00+01:00") +
                        Line(test::CleanRoute(), true, "North A", "2026-12-14T09:02:00+01:00") +
                        Line(Silent, false, "Centre C", "2026-12-14T09:10:05+01:00", outage) +
                        Line(Silent, false, "North A", "2026-12-14T09:10:15+01:00", outage) +
                        Line(Silent, false, MarkupLabel, "2026-12-14T09:10:25+01:00", outage) +
                        Line(OtherRoute, true, "Centre C", "2026-12-14T09:30:00+01:00") +
                        Line(OtherRoute, true, "Centre C", "2026-12-14T09:31:00+01:00"));
    std::optional<std::string> named;
    if (elsewhere) {
      named = (dir_.Path() / "named.jsonl").string();
      std::filesystem::rename(dir_.Path() / trace::PathLogFileName, *named);
    }
    ASSERT_FALSE(window_.Open(QString::fromStdString(log.string()), std::nullopt, named));
    window_.show();
    ASSERT_TRUE(test::ProcessUntil([&] { return !window_.IncidentsPending(); }));
  }
  void Choose(const char* kind) {
    IncidentList* list = window_.Incidents();
    emit list->itemClicked(list->findItems(kind, Qt::MatchExactly, 1).front(), 0);
  }

  QApplication& app_ = test::ViewerApp();
  test::TempDir dir_;
  TraceWindow window_{trace::DateOrder::DMY, "/tmp"};
};

TEST_F(PathViewTest, IncidentDetailsShowTheTracesTakenDuringIt) {
  Open();
  EXPECT_EQ(window_.Path()->Verdict(), "Path: choose an incident.");
  Choose("Local outage");
  EXPECT_EQ(window_.Path()->Verdict().toStdString(),
            "Where: your own network: the router at 192.168.1.1 \u2014 check the cable or Wi-Fi, "
            "restart the router");
  QTreeWidget* traces = window_.Path()->Traces();
  ASSERT_EQ(traces->topLevelItemCount(), 3);
  const QString first = traces->topLevelItem(0)->text(0);
  EXPECT_TRUE(
      first.startsWith("2026-12-14 09:10:05  Centre C, on a local outage, did not reach "
                       "the server: your own network"))
      << first.toStdString();
  ASSERT_EQ(traces->topLevelItem(0)->childCount(), 6);
  EXPECT_EQ(traces->topLevelItem(0)->child(0)->text(1), "*");
  EXPECT_EQ(traces->topLevelItem(0)->child(0)->text(2), "100.0 %");
  EXPECT_TRUE(traces->topLevelItem(2)->text(0).contains(MarkupLabel));

  // Nothing was traced while North D was out on its own.
  Choose("Location outage");
  EXPECT_EQ(window_.Path()->Verdict(), "Where: unknown (no trace)");
  EXPECT_EQ(window_.Path()->Traces()->topLevelItemCount(), 0);
}

TEST_F(PathViewTest, RouteChangesAreMarkedOnTheLineAsTheyComeIn) {
  Open();
  const TraceChart* chart = window_.Chart();
  const trace::LocalSeconds change = LogStart() + 30 * 60;
  ASSERT_EQ(chart->RouteChangeMarks(2).size(), 1);
  EXPECT_EQ(chart->RouteChangeMarks(2).front().x(), static_cast<qreal>(change));
  // On the line: Centre C's latency then.
  EXPECT_NEAR(chart->RouteChangeMarks(2).front().y(), loggen::BaseLatencyMs[2], 2.5);
  for (int k : {0, 1, 3, 4, 5, 6}) EXPECT_TRUE(chart->RouteChangeMarks(k).isEmpty()) << k;

  // A third route ten minutes on, written while the window is open.
  const std::vector<std::string> third = {"192.168.1.1 1 1 1", "100.64.0.1 5 5 5",
                                          "198.51.100.99 10 10 10", "203.0.113.50 20 20 20"};
  test::WriteFile(dir_.Path() / trace::PathLogFileName,
                  Line(third, true, "Centre C", "2026-12-14T09:40:00+01:00") +
                      Line(third, true, "Centre C", "2026-12-14T09:41:00+01:00"),
                  true);
  window_.ReadOn();
  ASSERT_TRUE(test::ProcessUntil([&] { return chart->RouteChangeMarks(2).size() == 2; }));
  EXPECT_EQ(chart->RouteChangeMarks(2).back().x(), static_cast<qreal>(change + 600));
  EXPECT_EQ(window_.Document()->Paths().RouteChanges().back().medianBeforeMs.has_value(), true);
}

// "Where" is the path's verdict, as in the text; the locations have a column of their own.
TEST_F(PathViewTest, TheListSaysWhereFromThePathLog) {
  Open();
  IncidentList* list = window_.Incidents();
  EXPECT_FALSE(list->isColumnHidden(IncidentList::WhereColumn));
  EXPECT_EQ(list->headerItem()->text(IncidentList::WhereColumn), "Where");
  const QTreeWidgetItem* outage = list->findItems("Local outage", Qt::MatchExactly, 1).front();
  EXPECT_TRUE(outage->text(IncidentList::LocationsColumn).endsWith(" locations"));
  // The text's sentence, with what to do; and how bad it was, in the text's words.
  EXPECT_EQ(outage->text(IncidentList::WhereColumn).toStdString(),
            "your own network: the router at 192.168.1.1 \u2014 check the cable or Wi-Fi, "
            "restart the router");
  EXPECT_TRUE(
      outage->text(IncidentList::HowBadColumn).startsWith("a cut (no answers): calls drop (MOS "))
      << outage->text(IncidentList::HowBadColumn).toStdString();
  const QTreeWidgetItem* alone = list->findItems("Location outage", Qt::MatchExactly, 1).front();
  EXPECT_EQ(alone->text(IncidentList::LocationsColumn), "North D");
  EXPECT_EQ(alone->text(IncidentList::WhereColumn), "unknown (no trace)");
}

// A route change is listed where it starts, in the text's words, and choosing it shows both
// routes; one that comes in while the window is open joins the list.
TEST_F(PathViewTest, RouteChangesAreListedAmongTheIncidents) {
  Open();
  IncidentList* list = window_.Incidents();
  const auto changes = [&] { return list->findItems("Route change", Qt::MatchExactly, 1); };
  ASSERT_EQ(changes().size(), 1);
  const trace::RouteChange& change = window_.Document()->Paths().RouteChanges().front();
  QTreeWidgetItem* item = changes().front();
  // The last trace on the old route came before the local outage.
  EXPECT_EQ(list->indexOfTopLevelItem(item), 0);
  EXPECT_EQ(item->text(IncidentList::StartColumn), "2026-12-14 09:01:00");
  EXPECT_EQ(item->text(IncidentList::DurationColumn), "1740 s");
  EXPECT_EQ(item->text(IncidentList::LocationsColumn), "Centre C");
  EXPECT_EQ(item->text(IncidentList::WhereColumn).toStdString(), output::RouteChangeWhere(change));
  EXPECT_TRUE(item->text(IncidentList::WhereColumn).startsWith("new route from hop 3"));

  emit list->itemClicked(item, 0);
  ASSERT_TRUE(test::ProcessUntil([&] { return window_.View().to - window_.View().from < 7200; }));
  EXPECT_LE(window_.View().from, change.start);
  EXPECT_GE(window_.View().to, change.end);
  EXPECT_EQ(window_.Path()->Verdict().toStdString(),
            "Route change of Centre C: " + output::RouteChangeWhere(change));
  QTreeWidget* routes = window_.Path()->Traces();
  ASSERT_EQ(routes->topLevelItemCount(), 2);
  EXPECT_TRUE(routes->topLevelItem(1)->text(0).contains("198.51.100.77"));
  EXPECT_EQ(routes->topLevelItem(1)->childCount(), 4);

  // A route not seen in the hour before, twice in a row: a change of its own, from the last
  // trace on the route before it (09:31).
  const std::vector<std::string> third = {"192.168.1.1 1 1 1", "100.64.0.1 5 5 5",
                                          "198.51.100.99 10 10 10", "203.0.113.50 20 20 20"};
  test::WriteFile(dir_.Path() / trace::PathLogFileName,
                  Line(third, true, "Centre C", "2026-12-14T09:40:00+01:00") +
                      Line(third, true, "Centre C", "2026-12-14T09:41:00+01:00"),
                  true);
  window_.ReadOn();
  ASSERT_TRUE(test::ProcessUntil([&] { return changes().size() == 2; }));
  EXPECT_EQ(changes().back()->text(IncidentList::StartColumn), "2026-12-14 09:31:00");
  // In time order among the incidents.
  const int at = list->indexOfTopLevelItem(changes().back());
  ASSERT_GT(at, 0);
  ASSERT_LT(at, list->topLevelItemCount() - 1);
  EXPECT_LT(list->topLevelItem(at - 1)->text(0), "2026-12-14 09:31:00");
  EXPECT_GT(list->topLevelItem(at + 1)->text(0), "2026-12-14 09:31:00");
}

// A trace's line is longer than the side is wide: it wraps in full, its tooltip holds it too.
TEST_F(PathViewTest, ATraceLineWrapsRatherThanBeingCut) {
  window_.resize(1200, 800);
  Open();
  Choose("Local outage");
  app_.processEvents();
  QTreeWidget* traces = window_.Path()->Traces();
  const QTreeWidgetItem* item = traces->topLevelItem(0);
  const QString line = item->text(0);
  EXPECT_EQ(item->toolTip(0), line);
  const QRect rect = traces->visualItemRect(item);
  const QFontMetrics metrics(traces->font());
  ASSERT_GT(metrics.horizontalAdvance(line), rect.width()) << "the line would fit anyway";
  const QRect needed =
      metrics.boundingRect(QRect(0, 0, rect.width() - 8, 10000), Qt::TextWordWrap, line);
  EXPECT_GE(rect.height(), needed.height());
  EXPECT_LE(rect.right(), traces->viewport()->width());
}

TEST_F(PathViewTest, APathLogNamedElsewhere) {
  Open(true);
  EXPECT_EQ(window_.Chart()->RouteChangeMarks(2).size(), 1);
  Choose("Local outage");
  EXPECT_EQ(window_.Path()->Traces()->topLevelItemCount(), 3);
}

}  // namespace
}  // namespace vq::viewer
