/*
 * Tests FittingFontPixels. It takes the largest pixel size, from the largest bound down to the
 * smallest, whose line pitch times the line count fits the height, and falls back to the smallest
 * when none fits.
 */
#include "toolkit/FittingFont.h"

#include <gtest/gtest.h>

namespace vq {
namespace {

TEST(FittingFontPixels, TakesTheLargestSizeWhoseLinesFitAndNeverGoesBelowTheSmallest) {
  // Line pitches of a typical sans-serif face by pixel size (13 -> 16, 12 -> 15, 11 -> 13),
  // and of a tall one.
  const auto typical = [](int pixels) { return pixels + pixels / 6 + 1; };
  const auto tall = [](int pixels) { return 2 * pixels; };
  struct Case {
    const char* what;
    int largest, smallest, lines, height;
    bool isTall;
    int expected;
  };
  // First case: pitches 16 and 15 give 416 and 390, both over 365; pitch 13 gives 338, which fits,
  // so the result is 11. The 26 * 15 cases show that a total equal to the height still fits. For
  // the tall face at 9 px, 26 * 18 = 468 is over 365, yet 9 is returned.
  const Case cases[] = {
      {"designed memo: 26 lines in 365 px", 13, 9, 26, 365, false, 11},  // 26 x 13 = 338
      {"room for 12 px exactly", 13, 9, 26, 26 * 15, false, 12},
      {"one pixel short of 12 px", 13, 9, 26, 26 * 15 - 1, false, 11},
      {"room for the largest", 13, 9, 26, 26 * 16, false, 13},
      {"exactly the largest", 13, 9, 1, 16, false, 13},
      {"tall face scrolls at the smallest", 13, 9, 26, 365, true, 9},
      {"nothing fits", 13, 9, 26, 10, false, 9},
      {"largest is the smallest", 9, 9, 26, 10, false, 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(FittingFontPixels(c.largest, c.smallest, c.lines, c.height,
                                c.isTall ? std::function<int(int)>(tall) : typical),
              c.expected);
  }
}

}  // namespace
}  // namespace vq
