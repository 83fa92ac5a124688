#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QProcess>

#include "ViewerTestSupport.h"
#include "output/SummaryText.h"
#include "tests/support/TempDir.h"
#include "viewer/ChartExport.h"
#include "viewer/TraceDocument.h"

namespace vq::viewer {
namespace {

// The local outage's shading over a white plot.
bool IsOutageShade(QColor c) {
  return c.red() > 235 && c.green() > 160 && c.green() < 215 && c.blue() > 160 && c.blue() < 215;
}

int ShadedPixels(const QImage& image, int x) {
  int shaded = 0;
  for (int y = 0; y < image.height(); ++y) shaded += IsOutageShade(image.pixelColor(x, y));
  return shaded;
}

TEST(PngExportTest, DrawsTheAskedSizeWithTheOutageBandWhereItIs) {
  test::TempDir dir;
  const auto log = test::WriteLog(dir.Path(), test::TwoHourRecipe());
  const QString png = QString::fromStdString((dir.Path() / "chart.png").string());
  // The outage, 600..640 s, fills the middle half of a view of 580..660 s.
  QProcess trace;
  trace.start(VQ_TRACE_PROGRAM,
              {QString::fromStdString(log.string()), "--png", png, "--from", "2026-12-14T09:09:40",
               "--to", "2026-12-14T09:11:00", "--width", "800", "--height", "500"});
  ASSERT_TRUE(trace.waitForFinished(60000));
  ASSERT_EQ(trace.exitCode(), 0) << trace.readAllStandardError().toStdString();

  const QImage image(png);
  ASSERT_EQ(image.size(), QSize(800, 500));
  EXPECT_GT(ShadedPixels(image, 400), 200);  // down most of the plot's height
  EXPECT_EQ(ShadedPixels(image, 100), 0);    // a quarter of the plot before the outage
  EXPECT_EQ(ShadedPixels(image, 760), 0);
}

// A picture sent alone says whose log it is, the time it shows and that time's answer, the
// same answer the summary gives for the range.
TEST(PngExportTest, TheCaptionNamesTheLogTheRangeAndItsAnswer) {
  test::ViewerApp();
  test::TempDir dir;
  const auto log = test::WriteLog(dir.Path(), test::TwoHourRecipe(), "office.csv");
  TraceDocument document(log.string(), std::nullopt);
  document.ReadOn();
  document.FindIncidents();
  const trace::TimeRange view{test::LogStart() + 580, test::LogStart() + 3580};
  const ChartCaption caption = CaptionFor(document, view);
  EXPECT_EQ(caption.title.toStdString(), "Velquor Trace: office.csv");
  EXPECT_EQ(caption.range.toStdString(), "2026-12-14 09:09:40 to 2026-12-14 09:59:40 (50 min)");
  const trace::TraceSummary summary =
      trace::Summarize(document.Columns(), document.Timeline(), document.Incidents(), view);
  EXPECT_EQ(caption.answer.toStdString(), "Best location (ranked by estimated call quality): " +
                                              output::BestLocationInWords(summary) + ".");

  // Where no location answered, it says so rather than naming one.
  const trace::TimeRange stopped{test::LogStart() + 3100, test::LogStart() + 3600};
  EXPECT_EQ(CaptionFor(document, stopped).answer.toStdString(),
            "No location answered in this range.");
}

TEST(PngExportTest, AnUnreadableLogEndsWithOneLine) {
  QProcess trace;
  trace.start(VQ_TRACE_PROGRAM, {"/nonexistent/vq_analytics.csv", "--png", "/tmp/never.png"});
  ASSERT_TRUE(trace.waitForFinished(60000));
  EXPECT_EQ(trace.exitCode(), 2);
  EXPECT_EQ(trace.readAllStandardError().toStdString(),
            "velquor-trace: cannot read /nonexistent/vq_analytics.csv: No such file or "
            "directory\n");
}

}  // namespace
}  // namespace vq::viewer
