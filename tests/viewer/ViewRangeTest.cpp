#include <gtest/gtest.h>

#include <sstream>

#include "tracecli/TraceCommand.h"
#include "tracecli/TraceOptions.h"
#include "viewer/ViewRange.h"
#include "viewer/WindowOptions.h"

namespace vq::viewer {
namespace {

const TimeRange File{100000, 200000};

TEST(ViewRangeTest, ZoomPanAndPresetsStayInTheFile) {
  const struct {
    const char* what;
    TimeRange got;
    TimeRange want;
  } cases[] = {
      {"zoom in keeps the anchor's place",
       ZoomAround({100000, 110000}, 102500, 0.5, File),
       {101250, 106250}},
      {"zoom out stops at the file", ZoomAround({100000, 110000}, 105000, 100, File), File},
      {"zoom in stops at the narrowest",
       ZoomAround({150000, 150040}, 150020, 0.1, File),
       {150005, 150035}},
      {"pan forward", PanBy({100000, 110000}, 2500, File), {102500, 112500}},
      {"pan stops at the start", PanBy({100000, 110000}, -50, File), {100000, 110000}},
      {"pan stops at the end", PanBy({180000, 199000}, 5000, File), {181000, 200000}},
      {"a preset at the end follows it",
       PresetSpan({150000, 200000}, 3600, File),
       {196400, 200000}},
      {"a preset elsewhere keeps the middle",
       PresetSpan({120000, 140000}, 300, File),
       {129850, 130150}},
      {"an incident with its margin", AroundSpan(150000, 150100, File), {149900, 150200}},
      {"a short incident with a minute either side",
       AroundSpan(150000, 150010, File),
       {149940, 150070}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.got.from, c.want.from) << c.what;
    EXPECT_EQ(c.got.to, c.want.to) << c.what;
  }
}

TEST(ViewRangeTest, TheWindowTakesOverUnlessTheSummaryIsAskedFor) {
  EXPECT_TRUE(WantsWindow({}));
  EXPECT_TRUE(WantsWindow({"log.csv", "--png", "out.png"}));
  EXPECT_FALSE(WantsWindow({"log.csv", "--summary"}));
  EXPECT_FALSE(WantsWindow({"--format=json"}));
  EXPECT_FALSE(WantsWindow({"--help"}));

  // The window reads the command line's own options.
  const tracecli::ParsedOptions good = tracecli::ParseTraceOptions(
      {"log.csv", "--png", "out.png", "--from=2026-12-16T14:00", "--width", "800"});
  ASSERT_TRUE(good.options) << good.error;
  EXPECT_EQ(*good.options->png, "out.png");
  EXPECT_EQ(*good.options->from, *trace::ParseIso("2026-12-16T14:00:00"));
  EXPECT_EQ(good.options->width, 800);
  EXPECT_EQ(good.options->height, 900);
  for (const std::vector<std::string>& bad :
       std::vector<std::vector<std::string>>{{"--width", "12"},
                                             {"--height=16385"},
                                             {"--png"},
                                             {"--colour", "red"},
                                             {"a.csv", "b.csv"},
                                             {"--from", "yesterday"}}) {
    EXPECT_FALSE(tracecli::ParseTraceOptions(bad).options) << bad.front();
  }
  // The printed summary draws no chart, and says so in one line.
  std::ostringstream out;
  std::ostringstream err;
  tracecli::TraceEnvironment environment;
  environment.defaultLogPath = [] { return std::string("/nonexistent/vq_analytics.csv"); };
  EXPECT_EQ(tracecli::RunTrace({"--summary", "--png", "out.png"}, environment, out, err), 2);
  EXPECT_EQ(err.str().rfind("velquor-trace: --png draws the chart", 0), 0u) << err.str();
  EXPECT_EQ(err.str().find('\n'), err.str().size() - 1);
}

}  // namespace
}  // namespace vq::viewer
