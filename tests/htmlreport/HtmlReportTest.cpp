// velquor-trace --report: the file it writes, read back as a browser and an XML reader would.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QXmlStreamReader>

#include "htmlreport/UnlistedIncidents.h"
#include "output/SummaryText.h"
#include "tests/support/TraceRun.h"
#include "tests/trace/TraceTestSupport.h"
#include "text/Markup.h"
#include "trace/analysis/WorstIncidents.h"

namespace vq::test {
namespace {

using Outcome = TraceOutcome;

// Every command run in these tests goes through this one helper, and its status, out and err are
// what the assertions read.
Outcome Trace(const std::vector<std::string>& args) {
  return RunTraceCommand(args);
}

// Binary mode keeps the bytes as written, with no line-end translation; a file that cannot be
// opened reads as an empty string.
std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Cuts out each element from "<svg" through its closing "</svg>", resuming the search at that
// close. "<svg a></svg>x<svg b></svg>" gives two strings. An opening tag with no close ends the
// scan.
std::vector<std::string> SvgElements(const std::string& html) {
  std::vector<std::string> svgs;
  for (std::size_t at = html.find("<svg"); at != std::string::npos; at = html.find("<svg", at)) {
    const std::size_t end = html.find("</svg>", at);
    if (end == std::string::npos) break;
    // The 6 takes in the characters of "</svg>" itself.
    svgs.push_back(html.substr(at, end + 6 - at));
    at = end;
  }
  return svgs;
}

// The search resumes one character past each hit, so overlapping matches count: "aa" occurs 3
// times in "aaaa".
int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
    ++n;
  }
  return n;
}

// What every report must be, whatever the log held: valid UTF-8, SVG that is XML, no script
// and nothing that would fetch anything.
void ExpectSelfContainedAndSafe(const std::string& html) {
  // The decoder keeps any invalid byte sequence as an error flag, which is checked once the whole
  // page has been decoded.
  QStringDecoder utf8(QStringDecoder::Utf8);
  const QString text = utf8(QByteArray::fromStdString(html));
  EXPECT_FALSE(utf8.hasError());
  // The pattern allows whitespace after '<' and any case, so "< SCRIPT" fails the check as well.
  EXPECT_FALSE(
      text.contains(QRegularExpression("<\\s*script", QRegularExpression::CaseInsensitiveOption)));
  // Any of these substrings could make a browser load something. The streamed text names the one
  // that was found.
  for (const char* fetch : {"src=", "href=", "url(", "@import", "<link", "<img", "<iframe"}) {
    EXPECT_EQ(html.find(fetch), std::string::npos) << fetch;
  }
  const std::vector<std::string> svgs = SvgElements(html);
  EXPECT_EQ(Count(html, "://"), static_cast<int>(svgs.size()));  // the SVG namespace alone
  // Every "<svg" must open an element that SvgElements found closed, so an unclosed tag makes the
  // two counts differ.
  EXPECT_EQ(Count(html, "<svg"), static_cast<int>(svgs.size()));
  for (const std::string& svg : svgs) {
    // Each SVG is parsed on its own. Reading to the end brings out any well-formedness error,
    // reported with its character offset.
    QXmlStreamReader xml(QByteArray::fromStdString(svg));
    while (!xml.atEnd()) xml.readNext();
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString() << " at "
                                 << xml.characterOffset();
  }
}

// Each test gets its own TempDir, so log.csv and report.html never meet another test's files.
class HtmlReportTest : public ::testing::Test {
 protected:
  // Writes the recipe's log, runs the command with --report and then `more` (for example --from
  // and --to), and insists on status 0 and the one confirmation line before returning the file's
  // contents.
  std::string Report(const loggen::LogRecipe& recipe, std::vector<std::string> more = {}) {
    const std::string log = (folder.Path() / "log.csv").string();
    const std::string out = (folder.Path() / "report.html").string();
    WriteFile(log, loggen::LogText(recipe));
    std::vector<std::string> args = {log, "--report", out};
    args.insert(args.end(), more.begin(), more.end());
    const Outcome outcome = Trace(args);
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(outcome.out, "Report written to " + out + "\n");
    return ReadAll(out);
  }
  TempDir folder;
};

// A whole day from midnight, with one planted 300-second local outage that starts at 3 * 3600 +
// 100 = 10900 s, that is 03:01:40.
loggen::LogRecipe Day() {
  loggen::LogRecipe recipe;
  recipe.start = At("2026-12-16T00:00:00");
  recipe.seconds = 86400;
  recipe.plants = loggen::ScatterPlants(recipe.seconds, 30, 7);
  recipe.plants.push_back({loggen::PlantKind::LocalOutage, 3 * 3600 + 100, 300});
  return recipe;
}

TEST_F(HtmlReportTest, AHostileLabelIsTextInTheReportAndNeverMarkup) {
  loggen::LogRecipe recipe;
  recipe.start = At("2026-12-16T09:00:00");
  recipe.seconds = 3600;
  // Seven labels, with the hostile one last.
  recipe.labels = {"B", "C", "D", "E", "F", "G", HostileLabel()};
  recipe.plants = {{loggen::PlantKind::LocationOutage, 600, 30, 6}};
  const std::string html = Report(recipe);
  ExpectSelfContainedAndSafe(html);
  // Neither a CDATA end nor a comment opener may appear raw, so the label cannot close or open
  // either construct.
  EXPECT_EQ(html.find("]]>"), std::string::npos);
  EXPECT_EQ(html.find("<!--"), std::string::npos);
  // The expected text is what text::MarkupFromLogText makes of the label. Counting it shows that
  // the whole label arrived escaped, not merely that part of it did.
  const std::string escaped = text::MarkupFromLogText(HostileLabel());
  // The summary table, the incident list and the lane's title, each the whole label.
  EXPECT_GE(Count(html, escaped), 4) << html.substr(0, 2000);
  // The file name is text from outside too.
  EXPECT_NE(html.find("report"), std::string::npos);
}

TEST_F(HtmlReportTest, HoldsTheAnswerTheLanesTheTableAndTheWorstIncidents) {
  const std::string html = Report(Day());
  ExpectSelfContainedAndSafe(html);
  const ReadLog log(folder.Path() / "log.csv");
  const trace::TraceSummary& s = log.summary;
  // More than 20 incidents, so the cap of 20 incident charts is reached.
  ASSERT_GT(s.incidents.size(), 20u);

  EXPECT_NE(html.find("2026-12-16 00:00:00"), std::string::npos);
  EXPECT_NE(html.find("</strong> (ranked by estimated call quality): " +
                      output::BestLocationInWords(s) + "."),
            std::string::npos);
  // "\xE2\x80\x93" is an en dash in UTF-8. The literal is split because a hex escape would also
  // swallow the "04" that follows. The expected hour is the one holding Day's outage at 03:01:40.
  EXPECT_NE(html.find("the worst clock hour was 03:00\xE2\x80\x93"
                      "04:00"),
            std::string::npos);
  // The main chart once for each medium (desk, phone, paper) and one for each of the 20 worst
  // incidents; the list has them all.
  EXPECT_EQ(SvgElements(html).size(), 23u);
  // Three main charts plus 20 incident charts make the 23 SVGs counted above.
  EXPECT_EQ(Count(html, "<div class=\"desk\"><svg"), 1);
  EXPECT_EQ(Count(html, "<div class=\"phone\"><svg"), 1);
  EXPECT_EQ(Count(html, "<div class=\"paper\"><svg"), 1);
  EXPECT_EQ(Count(html, "<figure class=\"incident\">"), 20);
  // Each row's start and end.
  EXPECT_EQ(Count(html, "</td><td><time"), 2 * static_cast<int>(s.incidents.size()));
  // The list and the charts, the worst first, numbered alike.
  const std::vector<std::size_t> ranked = trace::WorstIncidents(s.incidents, s.incidents.size());
  // n is a 0-based rank. The row shows n + 1 and then the ranked incident's start as an ISO
  // datetime.
  const auto row = [&](std::size_t n) {
    return "<tr><td class=\"n\">" + std::to_string(n + 1) + "</td><td><time datetime=\"" +
           trace::FormatIso(s.incidents[ranked[n]].start) + "\">";
  };
  // find positions show the document order: rank 1 comes before rank 2, and rank 2 before the
  // last.
  EXPECT_LT(html.find(row(0)), html.find(row(1)));
  EXPECT_LT(html.find(row(1)), html.find(row(ranked.size() - 1)));
  // WorstIncidents' order never increases callSecondsLost from one rank to the next.
  for (std::size_t n = 1; n < ranked.size(); ++n) {
    EXPECT_GE(s.incidents[ranked[n - 1]].callSecondsLost, s.incidents[ranked[n]].callSecondsLost);
  }
  // Seven lanes in each of the 23 charts, 161 in all, whether marked hit or not.
  EXPECT_EQ(Count(html, "<g class=\"lane\"") + Count(html, "<g class=\"lane hit\""), 7 * 23);
  for (int r = 0; r < 7; ++r) {
    // byRank[r] is the index of the location at rank r, and its table row shows r + 1 and that
    // location's label.
    EXPECT_NE(html.find("<td class=\"n\">" + std::to_string(r + 1) + "</td><td>" +
                        s.locations[s.byRank[r]].label + "</td>"),
              std::string::npos);
  }
  // Small enough to mail (the week's figure is the benchmark's).
  EXPECT_LT(html.size(), 2u * 1024 * 1024);
}

// A log of back-to-back spikes: the list holds only the worst, by the ranking the summary
// uses, and the rest are counted by kind and clock hour, so the report stays small.
TEST_F(HtmlReportTest, ListsOnlyTheWorstOfManyIncidentsAndCountsTheRest) {
  loggen::LogRecipe recipe = Day();
  // Three hours with a spike every 4 seconds gives far more incidents than the list holds.
  recipe.seconds = 3 * 3600;
  recipe.spikeEverySeconds = 4;
  const std::string html = Report(recipe);
  ExpectSelfContainedAndSafe(html);
  const ReadLog log(folder.Path() / "log.csv");
  const std::vector<trace::Incident>& all = log.summary.incidents;
  // More than twice the cap, so many incidents are left to be counted rather than listed.
  ASSERT_GT(all.size(), 2 * htmlreport::ListedIncidents);

  // Two time cells per listed row, so exactly ListedIncidents rows.
  EXPECT_EQ(Count(html, "</td><td><time"), 2 * static_cast<int>(htmlreport::ListedIncidents));
  // The worst, the worst first: the list's first and last are theirs.
  const std::vector<std::size_t> worst = trace::WorstIncidents(all, htmlreport::ListedIncidents);
  // This matches a row by its start time alone, whatever number the row carries.
  const auto listed = [&](std::size_t i) {
    return "</td><td><time datetime=\"" + trace::FormatIso(all[i].start) + "\">";
  };
  const std::size_t firstRow = html.find("</td><td><time");
  EXPECT_EQ(html.find(listed(worst.front())), firstRow);
  EXPECT_NE(html.find(listed(worst.back())), std::string::npos);

  // The expected remainder is every latency spike minus the spikes among the listed worst.
  std::uint64_t spikes = 0;
  for (const trace::Incident& incident : all) {
    spikes += incident.kind == trace::IncidentKind::LatencySpike ? 1 : 0;
  }
  for (const std::size_t i : worst) {
    spikes -= all[i].kind == trace::IncidentKind::LatencySpike ? 1 : 0;
  }
  std::string grouped = std::to_string(spikes);
  // Commas go in from the right: 1234567 gets one at 4 ("1234,567") and then one at 1
  // ("1,234,567"). A number of three digits or fewer is left unchanged.
  for (std::size_t i = grouped.size(); i > 3; i -= 3) grouped.insert(i - 3, ",");
  const std::size_t more = html.find("<p>And " + grouped + " more latency spikes, ");
  ASSERT_NE(more, std::string::npos) << spikes;
  EXPECT_NE(html.find(" an hour.</p>", more), std::string::npos);
  // The counts by clock hour add up to the same.
  const std::size_t row = html.find("<tr><td>Latency spike</td>", more);
  ASSERT_NE(row, std::string::npos);
  const std::string cells = html.substr(row, html.find("</tr>", row) - row);
  std::uint64_t byHour = 0;
  // Only cells of class n hold counts; the row's first cell is its label.
  const QRegularExpression cell("<td class=\"n\">(\\d+)</td>");
  for (auto it = cell.globalMatch(QString::fromStdString(cells)); it.hasNext();) {
    byHour += it.next().captured(1).toULongLong();
  }
  EXPECT_EQ(byHour, spikes);
  EXPECT_LT(html.size(), 2u * 1024 * 1024);
}

// What the desktop was told is marked where it started: on its location's lane, on every lane
// for all of them; an end is no mark of its own.
TEST_F(HtmlReportTest, TheEventLogBesideTheLogIsMarkedOnTheLanes) {
  // The log is written first so that ReadLog can supply location 0's label before the events file
  // is built.
  const std::string log = (folder.Path() / "log.csv").string();
  WriteFile(log, loggen::LogText(Day()));
  const std::string label = ReadLog(log).summary.locations[0].label;
  // Builds one JSONL event. The location is raw JSON, so it can be a quoted label or null.
  const auto line = [](const std::string& phase, const std::string& location,
                       const std::string& summary) {
    return R"({"time":"2026-12-16T03:01:43+01:00","id":1,"event":")" + phase + R"(","location":)" +
           location +
           R"(,"kind":"location_outage","started":"2026-12-16T03:01:40+01:00","notified":true,)"
           R"("summary":")" +
           summary + R"(","body":"Since 03:01:40."})" + "\n";
  };
  // Three events beside the log: a start for one location whose summary holds markup, a start for
  // null, and an end for null. The expected marks are 1 on the location's lane and 7 for the null
  // start; the end adds none.
  WriteFile((folder.Path() / "vq_events.jsonl").string(),
            line("start", "\"" + label + "\"", "Location outage: <b>") +
                line("start", "null", "Local outage: every location at once") +
                line("end", "null", "Local outage: every location at once \u2014 over"));
  const std::string html = Report(Day());
  ExpectSelfContainedAndSafe(html);
  const std::vector<std::string> svgs = SvgElements(html);
  ASSERT_FALSE(svgs.empty());
  EXPECT_EQ(Count(svgs[0], "<path class=\"event\""), 1 + 7);
  // The event's summary becomes the mark's SVG title, escaped.
  EXPECT_EQ(Count(svgs[0], "<title>Location outage: &lt;b&gt;</title>"), 1);
  // Only the main chart marks them, drawn once for each medium (desk, phone, paper).
  EXPECT_EQ(Count(html, "<path class=\"event\""), 3 * (1 + 7));
}

// --to is exclusive: the lanes span 03:00 to 04:00, while the text names 03:59:59 as the last
// second shown.
TEST_F(HtmlReportTest, ARangeIsWhatTheLanesShow) {
  const std::string html =
      Report(Day(), {"--from", "2026-12-16T03:00", "--to", "2026-12-16T04:00"});
  ExpectSelfContainedAndSafe(html);
  const std::vector<std::string> svgs = SvgElements(html);
  ASSERT_FALSE(svgs.empty());
  EXPECT_NE(svgs[0].find("data-from=\"2026-12-16T03:00:00\" data-to=\"2026-12-16T04:00:00\""),
            std::string::npos);
  EXPECT_NE(html.find("<time datetime=\"2026-12-16T03:00:00\">2026-12-16 03:00:00</time> to "
                      "<time datetime=\"2026-12-16T03:59:59\">"),
            std::string::npos);
}

TEST_F(HtmlReportTest, ALogWithoutRowsStillMakesAReport) {
  loggen::LogRecipe recipe;
  // Zero seconds writes a log with no data rows. The report must still be valid and must hold no
  // chart.
  recipe.seconds = 0;
  const std::string html = Report(recipe);
  ExpectSelfContainedAndSafe(html);
  EXPECT_NE(html.find("No data rows"), std::string::npos);
  EXPECT_TRUE(SvgElements(html).empty());
}

TEST_F(HtmlReportTest, WhatCannotBeDoneEndsWithOneLine) {
  // Each case needs a real log, so a failure can come only from the arguments or the output path.
  WriteFile(folder.Path() / "log.csv", loggen::LogText(loggen::LogRecipe{}));
  const std::string log = (folder.Path() / "log.csv").string();
  // The missing folder makes the write fail, and the message carries the system's error text.
  const std::string nowhere = (folder.Path() / "missing" / "report.html").string();
  const struct {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{log, "--report", nowhere},
       "velquor-trace: cannot write " + nowhere + ": No such file or directory\n"},
      {{log, "--report", "r.html", "--format", "json"},
       "velquor-trace: --report writes the report alone, without --png, --summary, --by-hour, "
       "--paths or --format (see --help)\n"},
      {{log, "--report"}, "velquor-trace: option --report needs a value (see --help)\n"},
  };
  // Each refusal exits with status 2 and prints exactly one line on stderr.
  for (const auto& c : cases) {
    const Outcome outcome = Trace(c.args);
    EXPECT_EQ(outcome.status, 2);
    EXPECT_EQ(outcome.err, c.err);
  }
}

}  // namespace
}  // namespace vq::test
