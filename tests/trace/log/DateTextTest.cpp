/*
 * Checks how loose date and time text from log rows is read. RecognizeDate reads one text under
 * every day order at once and gives it a shape that groups texts of one format. ParseTimeOfDay,
 * DateOrderFromPattern and the ISO helpers are checked on accepted and refused inputs.
 * IsoTimeWriter is checked against FormatIso over a sequence of jumping times, since it carries
 * state from one call to the next.
 */
#include "trace/log/DateText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "trace/log/LocalTime.h"

namespace vq::trace {
namespace {

// Scales days to seconds and keeps the first ten characters of the ISO text; NoDay becomes "-", so
// an order that yields no date compares as text like any other.
std::string Day(std::int64_t days) {
  return days == NoDay ? "-" : FormatIso(days * SecondsPerDay).substr(0, 10);
}

struct DateCase {
  const char* text;
  const char* dmy;  // the reading day first, "-" when the text is no date that way
  const char* mdy;
  const char* ymd;
};

TEST(RecognizeDateTest, ReadsEveryOrderThatMakesADate) {
  const DateCase cases[] = {
      {"16.12.26", "2026-12-16", "-", "2016-12-26"},
      {"16.12.2026", "2026-12-16", "-", "-"},
      {"12/16/26", "-", "2026-12-16", "-"},
      {"2026-12-16", "-", "-", "2026-12-16"},
      {"16/12/2026", "2026-12-16", "-", "-"},
      {"6.1.2026", "2026-01-06", "2026-06-01", "-"},
      {"05/06/26", "2026-06-05", "2026-05-06", "2005-06-26"},
      {"2026. 12. 16.", "-", "-", "2026-12-16"},
      {"16 12 2026", "2026-12-16", "-", "-"},
      {"29.02.2028", "2028-02-29", "-", "-"},
  };
  // The days array is indexed by DateOrder, one slot per reading; "05/06/26", for example, fills
  // all three slots with different days.
  for (const DateCase& c : cases) {
    SCOPED_TRACE(c.text);
    const auto date = RecognizeDate(c.text);
    ASSERT_TRUE(date.has_value());
    EXPECT_EQ(Day(date->days[static_cast<int>(DateOrder::DMY)]), c.dmy);
    EXPECT_EQ(Day(date->days[static_cast<int>(DateOrder::MDY)]), c.mdy);
    EXPECT_EQ(Day(date->days[static_cast<int>(DateOrder::YMD)]), c.ymd);
  }
}

// Refused are wrong field counts, mixed separators, out-of-range fields, a 29 February outside a
// leap year and trailing text.
TEST(RecognizeDateTest, RefusesWhatIsNoDate) {
  for (const char* text :
       {"", "16.12", "16.12.26.11", "16.12/26", "161226", "16.123.26", "32.13.26", "29.02.2027",
        "ab.cd.ef", "16..12..2026x1", "1.2.3", "16.12.2026 extra text"}) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(RecognizeDate(text).has_value());
  }
  // The explicit length of 9 keeps the NUL as a character inside the text; passed as a plain C
  // string it would end at "16.12".
  EXPECT_FALSE(RecognizeDate(std::string("16.12\0.26", 9)).has_value());
}

// Shape follows the separators and the year's width, not how many digits the day and month have.
TEST(RecognizeDateTest, TextsOfOneFormatShareTheirShape) {
  EXPECT_EQ(RecognizeDate("1.2.2026")->shape, RecognizeDate("16.12.2026")->shape);
  EXPECT_NE(RecognizeDate("16.12.26")->shape, RecognizeDate("16.12.2026")->shape);
  EXPECT_NE(RecognizeDate("16/12/26")->shape, RecognizeDate("16.12.26")->shape);
}

TEST(ParseTimeOfDayTest, TakesAnyOneSeparatorOrNone) {
  // 14:07:09 is 14 * 3600 + 7 * 60 + 9 = 50829 seconds.
  const std::pair<const char*, int> good[] = {
      {"14:07:09", 50829},
      {"14.07.09", 50829},
      {"140709", 50829},
      {"00:00:00", 0},
      {"23:59:59", 86399},
      {"14\xc2\xb7"
       "07\xc2\xb7"
       "09",
       50829},
  };
  for (const auto& [text, seconds] : good) {
    SCOPED_TRACE(text);
    EXPECT_EQ(ParseTimeOfDay(text), seconds);
  }
  for (const char* text : {"24:00:00", "14:60:00", "14:07:60", "14:07.09", "14:7:09", "1407090",
                           "14::07::09x", "", "ab:cd:ef", "14:07:09 "}) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(ParseTimeOfDay(text).has_value());
  }
  // The length of 8 passes both NULs to the parser as separators to refuse.
  EXPECT_FALSE(ParseTimeOfDay(std::string("14\0"
                                          "07\0"
                                          "09",
                                          8))
                   .has_value());
}

// Only letters outside quotes count: 'day' contains d and y, and would otherwise disturb the
// order.
TEST(DateOrderFromPatternTest, FollowsTheLettersOutsideQuotes) {
  EXPECT_EQ(DateOrderFromPattern("dd.MM.yyyy"), DateOrder::DMY);
  EXPECT_EQ(DateOrderFromPattern("M/d/yy"), DateOrder::MDY);
  EXPECT_EQ(DateOrderFromPattern("yyyy-MM-dd"), DateOrder::YMD);
  EXPECT_EQ(DateOrderFromPattern("d.M.yyyy"), DateOrder::DMY);
  EXPECT_EQ(DateOrderFromPattern("yyyy'年'M'月'd'日'"), DateOrder::YMD);
  EXPECT_EQ(DateOrderFromPattern("'day' d 'of' M, yyyy"), DateOrder::DMY);
  EXPECT_FALSE(DateOrderFromPattern("dd.MM").has_value());
}

TEST(LocalTimeTest, IsoTimesGoBothWays) {
  EXPECT_EQ(FormatIso(*ParseIso("2026-12-16T14:07:09")), "2026-12-16T14:07:09");
  EXPECT_EQ(FormatIso(*ParseIso("2026-12-16 14:07")), "2026-12-16T14:07:00");
  EXPECT_EQ(FormatIso(*ParseIso("2026-12-16")), "2026-12-16T00:00:00");
  EXPECT_EQ(FormatIso(*ParseIso("2028-02-29T23:59:59") + 1), "2028-03-01T00:00:00");
  for (const char* bad : {"2026-13-01", "2026-12-16T25:00", "16.12.2026", "2026-12-16T14"}) {
    EXPECT_FALSE(ParseIso(bad).has_value()) << bad;
  }
}

// The cached date must follow the day wherever the times jump: forward, back, across
// midnight and across 1970 (where the division rounds the other way).
TEST(LocalTimeTest, TheIsoWriterWritesWhatFormatIsoWrites) {
  const LocalSeconds base = *ParseIso("2026-12-16T23:59:58");
  const std::vector<LocalSeconds> times = {base,     base + 1, base + 2, base - 86400,
                                           base + 3, 0,        -1,       -86400,
                                           -86401,   59,       3600,     *ParseIso("0999-01-01"),
                                           base + 1, base + 1};
  // One writer for all times, so its cached date is carried across every jump; the "x" prefix
  // checks that Append adds to the text and does not replace it.
  IsoTimeWriter writer;
  for (const LocalSeconds t : times) {
    std::string out = "x";
    writer.Append(out, t);
    EXPECT_EQ(out, "x" + FormatIso(t)) << t;
  }
}

}  // namespace
}  // namespace vq::trace
