/*
 * Checks that ZoomAround, PanBy, PresetSpan and AroundSpan keep their ranges inside a file
 * spanning 100000..200000. Each case's range is computed when the table is built. The loop then
 * compares both ends and tags any failure with the case's description.
 */
#include <gtest/gtest.h>

#include "viewer/ViewRange.h"

namespace vq::viewer {
namespace {

const TimeRange File{100000, 200000};

TEST(ViewRangeTest, ZoomPanAndPresetsStayInTheFile) {
  // In the first case the anchor 102500 lies a quarter of the way into 100000..110000. Halving the
  // width to 5000 keeps that quarter: from = 102500 − 1250 = 101250. The narrowest case shows that
  // a span floors at 30, centred on 150020.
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

}  // namespace
}  // namespace vq::viewer
