// Durations in words: the two largest units, with or without a zero second part.

#include "text/Durations.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace vq::text {
namespace {

TEST(DurationsTest, DurationsReadAsTheirTwoLargestUnits) {
  const struct {
    std::int64_t seconds;
    const char* dropped;  // as the report writes it
    const char* both;     // as the window shows it
  } cases[] = {
      {0, "0 s", "0 s"},
      {59, "59 s", "59 s"},
      {60, "1 min", "1 min 0 s"},
      {61, "1 min 1 s", "1 min 1 s"},
      {3599, "59 min 59 s", "59 min 59 s"},
      {3600, "1 h", "1 h 0 min"},
      {3659, "1 h", "1 h 0 min"},  // the seconds below the second unit are dropped
      {3661, "1 h 1 min", "1 h 1 min"},
      {86399, "23 h 59 min", "23 h 59 min"},
      {86400, "1 d", "1 d 0 h"},
      {90000, "1 d 1 h", "1 d 1 h"},
      {864000 + 59, "10 d", "10 d 0 h"},
      {400 * 86400 + 23 * 3600, "400 d 23 h", "400 d 23 h"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DurationText(c.seconds, DurationStyle::DropZeroPart), c.dropped) << c.seconds;
    EXPECT_EQ(DurationText(c.seconds, DurationStyle::BothParts), c.both) << c.seconds;
  }
}

}  // namespace
}  // namespace vq::text
