// The report's own figures: durations in words.

#include <gtest/gtest.h>

#include "htmlreport/HtmlReport.h"
#include "trace/LocalTime.h"

namespace vq::htmlreport {
namespace {

// At most two units, the largest and the one below it, truncated, and a second unit that is zero
// is left out. So 864059 s, which is 10 d 0 h 0 min 59 s, reads "10 d".
TEST(ReportFiguresTest, DurationsReadAsTheirTwoLargestUnits) {
  const struct {
    trace::LocalSeconds seconds;
    const char* text;
  } cases[] = {{0, "0 s"},          {59, "59 s"},           {60, "1 min"},
               {61, "1 min 1 s"},   {3599, "59 min 59 s"},  {3600, "1 h"},
               {3661, "1 h 1 min"}, {86399, "23 h 59 min"}, {86400, "1 d"},
               {90000, "1 d 1 h"},  {864000 + 59, "10 d"}};
  for (const auto& c : cases) EXPECT_EQ(DurationText(c.seconds), c.text) << c.seconds;
}

}  // namespace
}  // namespace vq::htmlreport
