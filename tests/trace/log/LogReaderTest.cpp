// The reader against real files in a temporary folder, written as the measuring program and
// real life leave them.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "tests/trace/TraceTestSupport.h"

namespace vq::test {
namespace {

using trace::DateOrder;

constexpr const char* Values = ";35;41;0;52;47;39;60;0;2;281;1;0;0;3\r\n";

std::string Rows(std::initializer_list<std::pair<const char*, const char*>> stamps) {
  std::string text;
  for (const auto& [date, time] : stamps) text += std::string(date) + ";" + time + Values;
  return text;
}

class LogReaderTest : public ::testing::Test {
 protected:
  // A log last written at `modified`; just now where not given.
  std::filesystem::path Log(const std::string& bytes,
                            std::optional<trace::LocalSeconds> modified = std::nullopt) {
    const auto path = folder.Path() / "vq_analytics.csv";
    WriteFile(path, bytes);
    if (modified) SetModified(path, *modified);
    return path;
  }
  TempDir folder;
};

struct StampCase {
  const char* date;
  const char* nextDate;  // the same date's text a day later
  const char* time;
  const char* first;  // what the first row reads as
};

TEST_F(LogReaderTest, ReadsEveryDateAndTimeFormat) {
  const StampCase cases[] = {
      {"16.12.26", "17.12.26", "14:07:09", "2026-12-16T14:07:09"},
      {"16.12.2026", "17.12.2026", "14:07:09", "2026-12-16T14:07:09"},
      {"12/16/26", "12/17/26", "14:07:09", "2026-12-16T14:07:09"},
      {"2026-12-16", "2026-12-17", "14.07.09", "2026-12-16T14:07:09"},
      {"16/12/2026", "17/12/2026", "140709", "2026-12-16T14:07:09"},
      {"6.1.2026", "7.1.2026", "14:07:09", "2026-01-06T14:07:09"},
      {"2026. 12. 16.", "2026. 12. 17.", "14:07:09", "2026-12-16T14:07:09"},
      // A short date format that holds the field separator itself.
      {"16;12;2026", "17;12;2026", "14:07:09", "2026-12-16T14:07:09"},
  };
  for (const StampCase& c : cases) {
    SCOPED_TRACE(c.date);
    // Written up to its last row, as the measuring program leaves a log.
    ReadLog log(Log(std::string(Header) +
                        Rows({{c.date, c.time}, {c.nextDate, c.time}, {c.nextDate, "14:07:10"}}),
                    At(c.first) + trace::SecondsPerDay + 2));
    EXPECT_EQ(log.First(), c.first);
    EXPECT_EQ(log.reader.Columns().RowCount(), 3u);
    EXPECT_EQ(log.summary.skippedLines, 0u);
    EXPECT_EQ(log.reader.Columns().Latency(6, 0), 60);
    EXPECT_EQ(log.summary.coveredS, 3u);
  }
}

struct AmbiguousCase {
  const char* name;
  std::vector<const char*> stamps;  // "date time", one row each, in file order
  const char* modified;             // when the file was last written
  std::optional<DateOrder> preferred;
  const char* first;
};

// When the file itself leaves day, month and year open, the time it was last written tells:
// the last row was written up to then. Then a two-digit year last, then the reader's settings.
TEST_F(LogReaderTest, DatesTheFileLeavesOpenAreReadByWhenItWasLastWritten) {
  // Before every reading by more than a day: the file's time tells nothing (a restored copy).
  const char* untold = "2001-01-01T00:00:00";
  const AmbiguousCase cases[] = {
      // The file's own evidence first: only day first keeps 12 January -> 1 February going
      // forward, whatever the file's time or the settings say.
      {"forward",
       {"12/01/26 10:00:00", "01/02/26 10:00:00"},
       untold,
       DateOrder::MDY,
       "2026-01-12T10:00:00"},
      {"forward, the other way",
       {"01/12/26 10:00:00", "02/01/26 10:00:00"},
       untold,
       DateOrder::DMY,
       "2026-01-12T10:00:00"},
      // A date that changes at midnight changes to the next day: 11 -> 12 December, not
      // 12 November -> 12 December, whatever the settings say.
      {"a day at a time",
       {"12/11/26 23:59:59", "12/12/26 00:00:00"},
       untold,
       DateOrder::DMY,
       "2026-12-11T23:59:59"},
      {"one unambiguous date settles it",
       {"05/06/26 10:00:00", "13/06/26 10:00:00"},
       untold,
       DateOrder::MDY,
       "2026-06-05T10:00:00"},
      // d.M.yy read where the settings are year first: 15 December 2026, not 26 December 2015.
      {"d.M.yy",
       {"15.12.26 13:00:00", "15.12.26 13:00:01"},
       "2026-12-15T13:00:02",
       DateOrder::YMD,
       "2026-12-15T13:00:00"},
      {"d.M.yy over midnight",
       {"15.12.26 23:59:59", "16.12.26 00:00:00"},
       "2026-12-16T00:00:01",
       DateOrder::YMD,
       "2026-12-15T23:59:59"},
      {"d.M.yy copied a week later",
       {"15.12.26 13:00:00"},
       "2026-12-22T09:00:00",
       DateOrder::YMD,
       "2026-12-15T13:00:00"},
      {"yy.M.d",
       {"26.12.15 13:00:00", "26.12.15 13:00:01"},
       "2026-12-15T13:00:02",
       DateOrder::DMY,
       "2026-12-15T13:00:00"},
      {"yy.M.d over midnight",
       {"26.12.15 23:59:59", "26.12.16 00:00:00"},
       "2026-12-16T00:00:01",
       std::nullopt,
       "2026-12-15T23:59:59"},
      {"M/d/yy",
       {"12/11/26 13:00:00"},
       "2026-12-11T13:00:01",
       DateOrder::DMY,
       "2026-12-11T13:00:00"},
      {"M/d/yy over midnight",
       {"12/11/26 23:59:59", "12/12/26 00:00:00"},
       "2026-12-12T00:00:01",
       DateOrder::DMY,
       "2026-12-11T23:59:59"},
      {"d/M/yy",
       {"12/11/26 13:00:00"},
       "2026-11-12T13:00:01",
       DateOrder::MDY,
       "2026-11-12T13:00:00"},
      {"d/M/yy over midnight",
       {"12/11/26 23:59:59", "13/11/26 00:00:00"},
       "2026-11-13T00:00:01",
       DateOrder::MDY,
       "2026-11-12T23:59:59"},
      // Never a date after the file's time by more than a day: 6 May, not 5 June, though 6 May
      // is further from it; within a day after (another zone's clock) is still fine.
      {"never long after the file's time",
       {"05/06/26 10:00:00"},
       "2026-05-20T12:00:00",
       DateOrder::DMY,
       "2026-05-06T10:00:00"},
      {"a little after the file's time",
       {"05/06/26 10:00:00"},
       "2026-06-04T23:00:00",
       DateOrder::MDY,
       "2026-06-05T10:00:00"},
      // Nothing tells: a two-digit year last, then the reader's settings, then day first.
      {"untold: year last", {"15.12.26 13:00:00"}, untold, DateOrder::YMD, "2026-12-15T13:00:00"},
      {"untold: year last, the other way",
       {"26.12.15 13:00:00"},
       untold,
       DateOrder::YMD,
       "2015-12-26T13:00:00"},
      {"untold: the reader's settings",
       {"05/06/26 10:00:00"},
       untold,
       DateOrder::MDY,
       "2026-05-06T10:00:00"},
      {"untold: day first", {"05/06/26 10:00:00"}, untold, std::nullopt, "2026-06-05T10:00:00"},
      {"a four-digit year stays where it is",
       {"2026.05.06 10:00:00"},
       untold,
       DateOrder::YDM,
       "2026-06-05T10:00:00"},
  };
  for (const AmbiguousCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::string text = Header;
    for (const std::string stamp : c.stamps) {
      const std::size_t blank = stamp.find(' ');
      text += stamp.substr(0, blank) + ";" + stamp.substr(blank + 1) + Values;
    }
    ReadLog log(Log(text, At(c.modified)), c.preferred);
    EXPECT_EQ(log.First(), c.first);
    EXPECT_EQ(log.summary.skippedLines, 0u);
    EXPECT_EQ(log.reader.Columns().FileModified(), At(c.modified));
  }
}

TEST_F(LogReaderTest, SeveralRunsRestartTheCountsAndNameTheSeries) {
  const std::string text = std::string(Header) +
                           "16.12.2026;10:00:00;30;30;30;30;30;30;30;0;0;0;0;0;0;0\r\n" +
                           "16.12.2026;10:00:01;30;30;30;30;30;30;30;2;0;0;0;0;0;0\r\n" +
                           ";;A;B;C;D;E;F;G;A;B;C;D;E;F;G\r\n" +
                           "16.12.2026;11:00:00;30;30;30;30;30;30;30;0;0;0;0;0;0;0\r\n" +
                           "16.12.2026;11:00:01;30;30;30;30;30;30;30;1;0;0;0;0;0;0\r\n";
  ReadLog log(Log(text));
  EXPECT_EQ(log.summary.runs, 2u);
  EXPECT_EQ(log.summary.locations[0].drops, 3u);  // 2 in the first run, 1 in the second
  EXPECT_EQ(log.summary.locations[0].label, "A");
  EXPECT_EQ(log.summary.gapS, 3599u - 1u);
  ASSERT_EQ(log.reader.Columns().Runs().size(), 2u);
  EXPECT_TRUE(log.reader.Columns().Runs()[1].hasHeader);
}

TEST_F(LogReaderTest, AFileRecreatedDuringARunStartsFromItsFirstRow) {
  // No header: the counts before the first row are not known, so it sets where they stand.
  const std::string text =
      "16.12.2026;10:00:00;30;30;30;30;30;30;30;281;5;0;0;0;0;0\r\n"
      "16.12.2026;10:00:01;30;30;30;30;30;30;30;283;5;0;0;0;0;0\r\n"
      "16.12.2026;10:00:02;30;30;30;30;30;30;30;283;5;0;0;0;0;0\r\n";
  ReadLog log(Log(text));
  EXPECT_EQ(log.summary.runs, 1u);
  EXPECT_EQ(log.summary.locations[0].drops, 2u);
  EXPECT_EQ(log.summary.locations[1].drops, 0u);
  EXPECT_EQ(log.summary.locations[0].label, "Location Nordic-1");
  EXPECT_FALSE(log.reader.Columns().Runs()[0].hasHeader);

  // A run whose header went missing: counts that fall restarted, under the last labels.
  const std::string restarted = std::string(Header) +
                                "16.12.2026;10:00:00;30;30;30;30;30;30;30;9;0;0;0;0;0;0\r\n"
                                "16.12.2026;12:00:00;30;30;30;30;30;30;30;1;0;0;0;0;0;0\r\n";
  ReadLog second(Log(restarted));
  EXPECT_EQ(second.summary.runs, 2u);
  EXPECT_EQ(second.summary.locations[0].drops, 9u + 1u);
  EXPECT_EQ(second.summary.locations[0].label, "L1");
}

TEST_F(LogReaderTest, AnUnfinishedLastLineWaitsAndIsReadOnceWhole) {
  const std::string done = std::string(Header) + Rows({{"16.12.2026", "10:00:00"}});
  const std::string half = "16.12.2026;10:00:01;35;41;0;5";
  const auto path = Log(done + half);
  trace::LogReader reader;
  EXPECT_EQ(trace::ReadLogFile(path.string(), reader), done.size());
  EXPECT_EQ(reader.Columns().RowCount(), 1u);
  EXPECT_EQ(reader.Columns().SkippedLines(), 0u);
  EXPECT_EQ(reader.Offset(), done.size());

  // The program finishes the line and writes another: reading on from where it stopped.
  WriteFile(path,
            std::string("2;47;39;60;0;2;281;1;0;0;3\r\n") + Rows({{"16.12.2026", "10:00:02"}}),
            true);
  trace::ReadLogFile(path.string(), reader);
  EXPECT_EQ(reader.Columns().RowCount(), 3u);
  EXPECT_EQ(reader.Columns().SkippedLines(), 0u);
  EXPECT_EQ(reader.Columns().Latency(3, 1), 52);
  EXPECT_EQ(reader.Columns().Blocks().size(), 1u);

  // Removed and created anew: shorter than what was read. The follower starts over.
  WriteFile(path, Rows({{"16.12.2026", "11:00:00"}}));
  EXPECT_THROW(trace::ReadLogFile(path.string(), reader), trace::LogReplacedError);
}

TEST_F(LogReaderTest, MalformedLinesAreSkippedCountedAndNeverTaken) {
  const std::string good = "16.12.2026;10:00:00;35;41;0;52;47;39;60;0;2;281;1;0;0;3\r\n";
  const std::string bad[] = {
      "16.12.2026;10:00:01;35;41;0;52;47;39;60;0;2;281;1;0;0\r\n",       // 15 fields
      "16.12.2026;10:00:01;35;41;0;52;47;39;60;0;2;281;1;0;0;3;4\r\n",   // 17, no date
      "16.12.2026;10:00:01;35;41;0;52;47;39;6x;0;2;281;1;0;0;3\r\n",     // not a number
      "16.12.2026;10:00:01;35;41;0;52;47;39;-6;0;2;281;1;0;0;3\r\n",     // a sign
      "16.12.2026;10:00:01;35;41;0;52;47;39;;0;2;281;1;0;0;3\r\n",       // empty field
      "16.12.2026;10:00:01;35;41;0;52;47;39;70000;0;2;281;1;0;0;3\r\n",  // no latency
      std::string("16.12.2026;10:00:01;35;41;0;5") + '\0' + "2;47;39;60;0;2;281;1;0;0;3\r\n",
      "16.12.2026;25:00:01;35;41;0;52;47;39;60;0;2;281;1;0;0;3\r\n",  // no time
      "32.13.2026;10:00:01;35;41;0;52;47;39;60;0;2;281;1;0;0;3\r\n",  // no date
      "hello world\r\n",
      "\r\n",
      ";;L1;L2;L3\r\n",  // a header cut short
      "\x89PNG\x1a\n",
  };
  std::string text = Header + good;
  for (const std::string& line : bad) text += line;
  text += "16.12.2026;10:00:01;36;41;0;52;47;39;60;0;2;281;1;0;0;3\n";  // LF alone is fine
  ReadLog log(Log(text));
  EXPECT_EQ(log.summary.skippedLines, std::size(bad));
  EXPECT_EQ(log.summary.firstSkippedLine, 3u);
  ASSERT_EQ(log.reader.Columns().RowCount(), 2u);
  EXPECT_EQ(log.reader.Columns().Latency(0, 1), 36);
  EXPECT_EQ(log.reader.Columns().Latency(6, 1), 60);
  EXPECT_EQ(log.summary.locations[2].drops, 281u);
  EXPECT_EQ(log.summary.gapS, 0u);
}

// Numbers of every width a row may hold, read exactly whether the row lies whole in the
// buffer or the buffer ends anywhere within it.
TEST_F(LogReaderTest, NumbersOfEveryWidthAreReadExactlyWhereverTheBufferEnds) {
  const std::uint16_t latencies[] = {7, 42, 305, 4096, 65535};
  const std::uint64_t counts[] = {0, 9, 10, 12345678, 123456789, 999999999999};
  std::string text = Header;
  for (std::size_t r = 0; r < std::size(counts); ++r) {
    text += "16.12.2026;10:00:0" + std::to_string(r);
    for (int k = 0; k < 7; ++k) text += ";" + std::to_string(latencies[(r + k) % 5]);
    for (int k = 0; k < 7; ++k) text += ";" + std::to_string(counts[r] + k);
    text += "\r\n";
  }
  for (const bool byteByByte : {false, true}) {
    SCOPED_TRACE(byteByByte ? "a byte at a time" : "whole");
    trace::LogReader reader;
    std::size_t used = 0;
    for (std::size_t end = byteByByte ? 1 : text.size(); end <= text.size(); ++end) {
      used += reader.ReadLines(std::string_view(text).substr(used, end - used));
    }
    EXPECT_EQ(used, text.size());
    const trace::TraceColumns& columns = reader.Columns();
    EXPECT_EQ(columns.SkippedLines(), 0u);
    ASSERT_EQ(columns.RowCount(), std::size(counts));
    ASSERT_EQ(columns.DropSeconds().size(), std::size(counts));
    for (std::size_t r = 0; r < std::size(counts); ++r) {
      for (int k = 0; k < 7; ++k) {
        EXPECT_EQ(columns.Latency(k, static_cast<trace::RowIndex>(r)), latencies[(r + k) % 5]);
        const std::uint64_t rise =
            r == 0 ? static_cast<std::uint64_t>(k) : counts[r] - counts[r - 1];
        EXPECT_EQ(columns.DropSeconds()[r].rise[k], std::min<std::uint64_t>(rise, 0xFFFF));
      }
    }
  }
}

TEST_F(LogReaderTest, AnOverlongLineIsSkippedWithoutHoldingIt) {
  trace::LogReader reader;
  const std::string garbage(trace::LogReader::MaxLineBytes + 1, 'x');
  EXPECT_EQ(reader.ReadLines(garbage), garbage.size());  // taken, not held for more
  EXPECT_EQ(reader.ReadLines(garbage), garbage.size());
  const std::string rest = "xx\r\n" + Rows({{"16.12.2026", "10:00:00"}});
  EXPECT_EQ(reader.ReadLines(rest), rest.size());
  EXPECT_EQ(reader.Columns().RowCount(), 1u);
  EXPECT_EQ(reader.Columns().SkippedLines(), 1u);
  EXPECT_EQ(reader.Columns().FirstSkippedLine(), 1u);
  EXPECT_EQ(reader.LinesRead(), 2u);
}

TEST_F(LogReaderTest, MidnightBetweenTwoClockReadingsIsTheNewDay) {
  ReadLog log(Log(std::string(Header) + Rows({{"16.12.2026", "23:59:58"},
                                              {"16.12.2026", "23:59:59"},
                                              {"16.12.2026", "00:00:00"},
                                              {"17.12.2026", "00:00:01"}})));
  EXPECT_EQ(log.First(), "2026-12-16T23:59:58");
  EXPECT_EQ(log.Last(), "2026-12-17T00:00:01");
  EXPECT_EQ(log.summary.gapS, 0u);
  EXPECT_EQ(log.summary.coveredS, 4u);
  for (const auto& block : log.timeline)
    EXPECT_TRUE(&block == &log.timeline[0] || !block.newSegment);
}

TEST_F(LogReaderTest, ClockStepsAndGapsAreSegmentsAndGapsNeverFilled) {
  ReadLog log(Log(std::string(Header) + Rows({{"16.12.2026", "10:00:00"},
                                              {"16.12.2026", "10:00:01"},
                                              {"16.12.2026", "10:01:00"},  // 58 s not measured
                                              {"16.12.2026", "10:00:58"},  // back 2 s: jitter
                                              {"16.12.2026", "09:00:00"},  // back an hour
                                              {"16.12.2026", "09:00:01"}})));
  ASSERT_EQ(log.timeline.size(), 4u);
  const bool expectedNew[] = {true, false, false, true};
  for (std::size_t b = 0; b < 4; ++b) EXPECT_EQ(log.timeline[b].newSegment, expectedNew[b]) << b;
  EXPECT_EQ(log.summary.coveredS, 6u);
  EXPECT_EQ(log.summary.gapS, 58u);
  EXPECT_EQ(log.First(), "2026-12-16T09:00:00");
  EXPECT_EQ(log.Last(), "2026-12-16T10:01:00");
}

}  // namespace
}  // namespace vq::test
