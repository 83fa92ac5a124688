// velquor-trace's window modes through the program's dispatch: the PNG drawn offscreen, and a
// run for the window without a display.

#include "programs/trace/WindowMain.h"

#include <gtest/gtest.h>

#include <QImage>
#include <cstdlib>

#include "programs/trace/TraceOptionTable.h"
#include "tests/support/TraceRun.h"
#include "tests/trace/TraceTestSupport.h"

namespace vq::test {
namespace {

class TraceWindowMainTest : public ::testing::Test {
 protected:
  void SetUp() override { WriteFile(log, loggen::LogText(HalfHourRecipe())); }
  static TraceOutcome Run(const std::vector<std::string>& args) {
    return RunTraceCommand(args, "unused", traceprogram::RunTraceWindow);
  }
  TempDir folder;
  const std::string log = (folder.Path() / "vq_analytics.csv").string();
};

TEST_F(TraceWindowMainTest, PngDrawsTheChartAtTheAskedSize) {
  const std::string png = (folder.Path() / "chart.png").string();
  const TraceOutcome run = Run({log, "--png", png, "--width", "640", "--height", "360"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "");
  const QImage image(QString::fromStdString(png));
  EXPECT_EQ(image.size(), QSize(640, 360));
}

// Over SSH: a run for the window says why it prints the summary, and prints it; a log that
// cannot be read is told before that.
TEST_F(TraceWindowMainTest, WithoutADisplayTheWindowsRunPrintsTheSummary) {
  const TraceOutcome summary = RunTraceCommand({log, "--summary"});
  ASSERT_EQ(summary.status, 0) << summary.err;
  std::vector<std::pair<std::string, std::string>> saved;
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
    if (const char* value = std::getenv(name)) saved.emplace_back(name, value);
    unsetenv(name);
  }
  const TraceOutcome bare = Run({log});
  const std::string missing = (folder.Path() / "missing.csv").string();
  const TraceOutcome unreadable = Run({missing});
  for (const auto& [name, value] : saved) setenv(name.c_str(), value.c_str(), 1);

  EXPECT_EQ(bare.status, 0);
  EXPECT_EQ(bare.err, "velquor-trace: no display; printing the summary (--png draws the chart)\n");
  EXPECT_EQ(bare.out, summary.out);
  EXPECT_EQ(unreadable.status, 2);
  EXPECT_EQ(unreadable.out, "");
  EXPECT_EQ(unreadable.err,
            "velquor-trace: cannot read " + missing + ": No such file or directory\n");
}

TEST_F(TraceWindowMainTest, TheHelpTellsOfTheWindow) {
  const TraceOutcome help = Run({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out, traceprogram::TraceUsage(true));
}

}  // namespace
}  // namespace vq::test
