// A log read in two parts at once and joined must be exactly the log read in one go, wherever
// the later part begins: every row, block, run, drop, date and skipped line.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/trace/TraceTestSupport.h"

namespace vq::test {
namespace {

using trace::LogReader;
using trace::TraceColumns;

// Every offset just after a line end (at most `limit` of them, spread over the text).
std::vector<std::size_t> LineStarts(const std::string& text, std::size_t limit) {
  std::vector<std::size_t> starts;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n') starts.push_back(i + 1);
  }
  if (starts.size() <= limit) return starts;
  std::vector<std::size_t> spread;
  for (std::size_t i = 0; i < limit; ++i) spread.push_back(starts[i * starts.size() / limit]);
  return spread;
}

// Reads `text` in two parts split at `split`, joins them (or reads the later part on where
// they cannot be joined), and checks the result against one reader over the whole; then
// reads `more` on with both, to show the joined reader goes on as the other would.
void ExpectJoinedAsWhole(const std::string& text, std::size_t split, const std::string& more,
                         bool& joined) {
  SCOPED_TRACE("split at byte " + std::to_string(split));
  LogReader whole;
  whole.ReadLines(text);
  LogReader earlier;
  LogReader later;
  ASSERT_EQ(earlier.ReadLines(std::string_view(text).substr(0, split)), split);
  later.ReadLines(std::string_view(text).substr(split));
  joined = earlier.Join(std::move(later));
  if (!joined) earlier.ReadLines(std::string_view(text).substr(split));
  EXPECT_EQ(earlier.Offset(), whole.Offset());
  EXPECT_EQ(earlier.LinesRead(), whole.LinesRead());
  ExpectSameColumns(earlier.Columns(), whole.Columns());

  const std::string rest = text.substr(whole.Offset()) + more;
  whole.ReadLines(rest);
  earlier.ReadLines(rest);
  ExpectSameColumns(earlier.Columns(), whole.Columns());
}

std::string Row(const char* date, const char* time, const char* counts) {
  return std::string(date) + ";" + time + ";35;41;0;52;47;39;60;" + counts + "\r\n";
}

TEST(LogReaderJoinTest, TwoPartsJoinedAreTheWholeWhereverTheSplitFalls) {
  const char* const zero = "0;0;0;0;0;0;0";
  const struct {
    const char* name;
    std::string text;
    std::string more;
  } cases[] = {
      {"runs, restarts and drops",
       Row("16.12.2026", "10:00:00", "4;0;0;0;0;0;0") + Header +
           Row("16.12.2026", "10:00:01", zero) + Row("16.12.2026", "10:00:02", "1;0;0;0;0;0;3") +
           Row("16.12.2026", "10:00:03", "1;2;0;0;0;0;3") +
           // counts that fall without a header: a run whose header went missing
           Row("16.12.2026", "10:00:04", "0;0;0;0;0;0;1") + ";;A;B;C;D;E;F;G;A;B;C;D;E;F;G\r\n" +
           ";;P;Q;R;S;T;U;V;P;Q;R;S;T;U;V\r\n" + Row("16.12.2026", "10:00:05", "9;0;0;0;0;0;0") +
           Row("16.12.2026", "10:00:06", "9;0;0;0;70000;0;0"),
       Row("16.12.2026", "10:00:07", "9;0;0;0;70000;0;0")},
      {"midnight, clock steps and gaps",
       std::string(Header) + Row("16.12.26", "23:59:58", zero) + Row("16.12.26", "23:59:59", zero) +
           Row("16.12.26", "00:00:00", zero) + Row("16.12.26", "00:00:01", zero) +
           Row("17.12.26", "00:00:02", zero) + Row("17.12.26", "00:01:00", zero) +
           Row("17.12.26", "00:00:30", zero) + Row("16.12.26", "23:00:00", zero) +
           Row("16.12.26", "00:00:00", zero),
       Row("16.12.26", "00:00:01", zero)},
      {"day and month told apart only across the split",
       std::string(Header) + Row("05.06.26", "10:00:00", zero) + Row("05.06.26", "10:00:01", zero) +
           Row("06.06.26", "10:00:00", zero) + Row("2026-06-07", "10:00:00", zero) +
           Row("07.06.26", "10:00:00", zero) + Row("13.06.26", "10:00:00", zero),
       Row("14.06.26", "10:00:00", zero)},
      {"a date one part reads as day first and the other as month first",
       std::string(Header) + Row("13.05.26", "10:00:00", zero) + Row("13.05.26", "10:00:01", zero) +
           Row("05.13.26", "10:00:02", zero) + Row("05.14.26", "10:00:03", zero),
       Row("14.05.26", "10:00:04", zero)},
      {"malformed lines and an unfinished last one",
       "garbage\r\n" + std::string(Header) + Row("16.12.2026", "10:00:00", zero) + "\r\n" +
           Row("16.12.2026", "10:00:01", "1;1;1;1;1;1;1") + "16.12.2026;10:00:02;35;4x\r\n" +
           Row("16.12.2026", "10:00:03", "2;1;1;1;1;1;1") + "16.12.2026;10:00:04;35",
       ";41;0;52;47;39;60;2;2;1;1;1;1;1\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    bool anyJoined = false;
    for (const std::size_t split : LineStarts(c.text, 1000)) {
      bool joined = false;
      ExpectJoinedAsWhole(c.text, split, c.more, joined);
      anyJoined |= joined;
    }
    EXPECT_TRUE(anyJoined);
  }
}

TEST(LogReaderJoinTest, AGeneratedLogWithEveryKindOfTroubleJoinsAsTheWhole) {
  loggen::LogRecipe recipe;
  recipe.start = At("2026-12-16T23:00:00");
  recipe.seconds = 7200;
  recipe.randomDropsPerHour = 30;
  recipe.oldDateAtMidnight = true;
  recipe.plants = {{loggen::PlantKind::LocalOutage, 600, 20},
                   {loggen::PlantKind::LocationOutage, 1200, 30, 3},
                   {loggen::PlantKind::LatencySpike, 1800, 15, 2, 400},
                   {loggen::PlantKind::Gap, 3599, 3},
                   {loggen::PlantKind::Restart, 5000}};
  const std::string text = loggen::LogText(recipe);
  for (const std::size_t split : LineStarts(text, 60)) {
    bool joined = false;
    ExpectJoinedAsWhole(text, split, "", joined);
    EXPECT_TRUE(joined);
  }
}

// Parts of several latency chunks each, split where a chunk is partly filled, or exactly full.
TEST(LogReaderJoinTest, PartsOfManyChunksJoinWithEveryLatencyInItsPlace) {
  loggen::LogRecipe recipe;
  recipe.start = At("2026-12-01T00:00:00");
  recipe.seconds = 3 * TraceColumns::ChunkRows + 1000;
  recipe.plants = {{loggen::PlantKind::LatencySpike, 70000, 30, 2, 400}};
  const std::string text = loggen::LogText(recipe);
  const std::size_t headerEnd = text.find('\n') + 1;
  const std::size_t rowBytes = text.find('\n', headerEnd) + 1 - headerEnd;
  LogReader whole;
  whole.ReadLines(text);
  for (const std::size_t rows : {std::size_t{1000}, std::size_t{TraceColumns::ChunkRows}}) {
    // Rows are of one length in this log: the split falls after exactly `rows` rows.
    const std::size_t split = headerEnd + rows * rowBytes;
    ASSERT_EQ(text[split - 1], '\n');
    LogReader earlier;
    LogReader later;
    earlier.ReadLines(std::string_view(text).substr(0, split));
    later.ReadLines(std::string_view(text).substr(split));
    ASSERT_EQ(earlier.Columns().RowCount(), rows);
    ASSERT_TRUE(earlier.Join(std::move(later)));
    ExpectSameColumns(earlier.Columns(), whole.Columns());
  }
}

// A file big enough to be read in two halves at once reads as it does a line at a time.
TEST(LogReaderJoinTest, AFileReadInTwoHalvesAtOnceHasTheSameColumns) {
  TempDir folder;
  const auto path = folder.Path() / "vq_analytics.csv";
  loggen::LogRecipe recipe;
  recipe.start = At("2026-12-01T00:00:00");
  recipe.seconds = 4 * 3600;
  recipe.randomDropsPerHour = 20;
  recipe.plants = loggen::ScatterPlants(recipe.seconds, 100, 3);
  const std::string text = loggen::LogText(recipe) + "01.12.2026;23:59";  // being written
  WriteFile(path, text);
  LogReader halves;
  trace::ReadLogFile(path.string(), halves, 64 * 1024);
  LogReader oneGo;
  oneGo.ReadLines(text);
  EXPECT_EQ(halves.Offset(), oneGo.Offset());
  ExpectSameColumns(halves.Columns(), oneGo.Columns());
}

}  // namespace
}  // namespace vq::test
