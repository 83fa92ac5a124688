// The report's pictures read back: each incident's chart about its incident (its span shaded
// where the time axis puts it, the lanes it hit first), the heat maps with their key and the
// user's own line, the loss marks as strong as the loss.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <cmath>
#include <fstream>
#include <map>

#include "htmlreport/IncidentChart.h"
#include "tests/support/TraceRun.h"
#include "tests/trace/TraceTestSupport.h"
#include "trace/draw/LossShade.h"

namespace vq::test {
namespace {

std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
    ++n;
  }
  return n;
}

// Every `<tag ...>` between `from` and `to` as its attributes.
std::vector<std::map<std::string, std::string>> Elements(const std::string& svg,
                                                         const std::string& tag) {
  std::vector<std::map<std::string, std::string>> found;
  QXmlStreamReader xml(QByteArray::fromStdString(svg));
  while (!xml.atEnd()) {
    if (xml.readNext() != QXmlStreamReader::StartElement ||
        xml.name() != QString::fromStdString(tag))
      continue;
    std::map<std::string, std::string> attributes;
    for (const QXmlStreamAttribute& a : xml.attributes()) {
      attributes[a.name().toString().toStdString()] = a.value().toString().toStdString();
    }
    found.push_back(std::move(attributes));
  }
  EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
  return found;
}

class ReportPicturesTest : public ::testing::Test {
 protected:
  std::string Report(const loggen::LogRecipe& recipe) {
    const std::string log = LogPath();
    const std::string out = (folder.Path() / "report.html").string();
    WriteFile(log, loggen::LogText(recipe));
    const TraceOutcome outcome = RunTraceCommand({log, "--report", out});
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    return ReadAll(out);
  }
  std::string LogPath() const { return (folder.Path() / "log.csv").string(); }
  TempDir folder;
};

// Six hours: a 3-second cut of one location, a 20-minute one of another, a spike and the
// user's own line down for two minutes.
loggen::LogRecipe SixHours() {
  loggen::LogRecipe recipe;
  recipe.start = At("2026-12-16T08:00:00");
  recipe.seconds = 6 * 3600;
  recipe.plants = {{loggen::PlantKind::LocationOutage, 2 * 3600, 3, 4},
                   {loggen::PlantKind::LocationOutage, 3 * 3600, 1200, 2},
                   {loggen::PlantKind::LatencySpike, 3600, 30, 5, 400},
                   {loggen::PlantKind::LocalOutage, 4 * 3600, 120}};
  return recipe;
}

TEST_F(ReportPicturesTest, EachIncidentChartShadesItsSpanWhereTheAxisPutsItAndLeadsWithItsLanes) {
  const std::string html = Report(SixHours());
  const ReadLog log(LogPath());
  const trace::TraceSummary& s = log.summary;
  ASSERT_GE(s.incidents.size(), 4u);
  std::size_t figures = 0;
  for (std::size_t at = html.find("<figure class=\"incident\">"); at != std::string::npos;
       at = html.find("<figure class=\"incident\">", at + 1)) {
    ++figures;
    const std::string figure = html.substr(at, html.find("</figure>", at) - at);
    // The caption comes first, above its chart.
    ASSERT_LT(figure.find("<figcaption>"), figure.find("<svg"));
    const std::string svg =
        figure.substr(figure.find("<svg"), figure.find("</svg>") + 6 - figure.find("<svg"));
    // The incident's start and end, from the caption.
    const QRegularExpression time("<time datetime=\"([^\"]+)\">");
    auto times = time.globalMatch(QString::fromStdString(figure));
    ASSERT_TRUE(times.hasNext());
    const trace::LocalSeconds start = At(times.next().captured(1).toStdString().c_str());
    ASSERT_TRUE(times.hasNext());
    const trace::LocalSeconds end = At(times.next().captured(1).toStdString().c_str());
    const auto incident = std::find_if(s.incidents.begin(), s.incidents.end(), [&](const auto& i) {
      return i.start == start && i.end == end;
    });
    ASSERT_NE(incident, s.incidents.end()) << trace::FormatIso(start);
    SCOPED_TRACE(trace::FormatIso(start));

    const auto root = Elements(svg, "svg").front();
    const trace::LocalSeconds from = At(root.at("data-from").c_str());
    const trace::LocalSeconds to = At(root.at("data-to").c_str());
    const double left = std::stod(root.at("data-plot-left"));
    const double right = std::stod(root.at("data-plot-right"));
    // Context either side, but never so much that the incident gets lost in it.
    const trace::LocalSeconds duration = end - start;
    EXPECT_LE(from, start - htmlreport::IncidentContextMinSeconds);
    EXPECT_GE(to, end + htmlreport::IncidentContextMinSeconds);
    EXPECT_LE(to - from, duration + 2 * std::max(duration, htmlreport::IncidentContextMinSeconds));
    const auto xOf = [&](trace::LocalSeconds t) {
      return left + (right - left) * static_cast<double>(t - from) / static_cast<double>(to - from);
    };
    std::vector<std::map<std::string, std::string>> spans;
    for (auto& rect : Elements(svg, "rect")) {
      if (rect["class"] == "span") spans.push_back(rect);
    }
    ASSERT_EQ(spans.size(), 1u);
    const double x = std::stod(spans[0].at("x"));
    const double width = std::stod(spans[0].at("width"));
    if (xOf(end) - xOf(start) >= htmlreport::IncidentSpanMinPixels) {
      EXPECT_NEAR(x, xOf(start), 0.11);
      EXPECT_NEAR(x + width, xOf(end), 0.11);
    } else {
      // Widened about its middle to stay visible.
      EXPECT_NEAR(width, htmlreport::IncidentSpanMinPixels, 0.11);
      EXPECT_NEAR(x + width / 2, (xOf(start) + xOf(end)) / 2, 0.11);
    }
    // The hit locations' lanes first, marked, in rank order; the rest unmarked after them.
    auto lanes = Elements(svg, "g");
    std::vector<int> series;
    std::vector<bool> hit;
    for (auto& g : lanes) {
      if (g["class"].rfind("lane", 0) != 0) continue;
      series.push_back(std::stoi(g.at("data-series")));
      hit.push_back(g.at("class") == "lane hit");
    }
    ASSERT_EQ(series.size(), 7u);
    const std::size_t hits = incident->locations.size();
    for (std::size_t i = 0; i < series.size(); ++i) {
      EXPECT_EQ(hit[i], i < hits) << i;
      EXPECT_EQ(incident->locations.Contains(series[i]), i < hits) << i;
    }
  }
  EXPECT_EQ(figures, std::min<std::size_t>(s.incidents.size(), 20));
}

TEST(IncidentViewTest, TheSpanGrowsWithTheIncidentBetweenTheLeastAndTheMostContext) {
  struct Case {
    trace::LocalSeconds duration, context;
  };
  for (const Case c :
       {Case{1, 60}, Case{60, 60}, Case{300, 300}, Case{600, 600}, Case{7200, 600}}) {
    const trace::Incident incident{trace::IncidentKind::LocationOutage, 1000, 1000 + c.duration,
                                   trace::LocationSet::Of(0)};
    const trace::TimeRange view = htmlreport::IncidentView(incident);
    EXPECT_EQ(view.from, 1000 - c.context) << c.duration;
    EXPECT_EQ(view.to, 1000 + c.duration + c.context) << c.duration;
  }
}

TEST_F(ReportPicturesTest, HeatMapsHaveTheirKeyTheCallQualityAndTheOwnLinesSeconds) {
  const std::string html = Report(SixHours());
  const ReadLog log(LogPath());
  EXPECT_NE(html.find("<caption>Estimated call quality (MOS) by clock hour</caption>"),
            std::string::npos);
  EXPECT_EQ(Count(html, "<table class=\"heat\">"), 3);
  EXPECT_EQ(Count(html, "<p class=\"heatkey\">"), 3);
  // The key runs from good to bad, in the scale's colours: its first stop the light end.
  const std::size_t key = html.find("<p class=\"heatkey\">");
  EXPECT_NE(html.find("background:#fde725", key), std::string::npos);
  EXPECT_NE(html.find("background:#440154", key), std::string::npos);
  // Each map's row of the user's own line adds up to the summary's outage seconds.
  for (std::size_t at = html.find("<tr class=\"ownline\">"); at != std::string::npos;
       at = html.find("<tr class=\"ownline\">", at + 1)) {
    const std::string row = html.substr(at, html.find("</tr>", at) - at);
    std::uint64_t seconds = 0;
    const QRegularExpression cell("<td class=\"n\" style=\"[^\"]*\">(\\d+)</td>");
    for (auto it = cell.globalMatch(QString::fromStdString(row)); it.hasNext();) {
      seconds += it.next().captured(1).toULongLong();
    }
    EXPECT_EQ(seconds, log.summary.localOutageS);
  }
  EXPECT_EQ(Count(html, "<tr class=\"ownline\">"), 3);
}

// A stray drop among the hundred seconds of a day's column is a faint mark, a cut's columns
// solid.
TEST_F(ReportPicturesTest, LossMarksAreAsStrongAsTheLossInTheirColumn) {
  loggen::LogRecipe recipe = SixHours();
  recipe.seconds = 86400;
  recipe.randomDropsPerHour = 1;
  const std::string html = Report(recipe);
  const std::size_t desk = html.find("<div class=\"desk\"><svg");
  ASSERT_NE(desk, std::string::npos);
  const std::string svg = html.substr(desk, html.find("</svg>", desk) - desk);
  // The strengths drawn on each location's lane.
  std::map<int, std::vector<int>> shades;
  const QRegularExpression lane("<g class=\"lane\" data-series=\"(\\d)\"");
  const QRegularExpression loss("<path class=\"loss\" data-shade=\"(\\d+)\"");
  for (auto it = lane.globalMatch(QString::fromStdString(svg)); it.hasNext();) {
    const QRegularExpressionMatch m = it.next();
    const QString rest = QString::fromStdString(svg).mid(m.capturedEnd());
    const QString inside = rest.left(rest.indexOf("</g>"));
    for (auto l = loss.globalMatch(inside); l.hasNext();) {
      shades[m.captured(1).toInt()].push_back(l.next().captured(1).toInt());
    }
  }
  ASSERT_EQ(shades.size(), 7u);  // every lane had its stray drops
  // The last location only ever lost a probe here and there: faint marks alone.
  for (const int shade : shades[6]) EXPECT_LE(shade, 2);
  // The 20-minute cut of the third location is solid where it lasted.
  EXPECT_NE(std::find(shades[2].begin(), shades[2].end(), trace::LossShades), shades[2].end());
}

}  // namespace
}  // namespace vq::test
