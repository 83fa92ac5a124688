// Damaged logs, as they reach a user from elsewhere: whatever is wrong with a line, it is
// skipped and counted, never half taken, and wherever it falls (within a read block or across
// its end, in the earlier or the later half of a big file) the result is the same.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/trace/TraceTestSupport.h"

namespace vq::test {
namespace {

using trace::LogReader;

// What ReadLogFile reads at once; a line that ends past it straddles two blocks.
constexpr std::size_t BlockBytes = 256 * 1024;

// The row of the second `second` after 10:00:00, every drop count at `count`.
std::string Row(int second, int count) {
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "16.12.2026;%02d:%02d:%02d", 10 + second / 3600,
                second / 60 % 60, second % 60);
  std::string text = stamp;
  for (int k = 0; k < 7; ++k) text += ";" + std::to_string(20 + k);
  for (int k = 0; k < 7; ++k) text += ";" + std::to_string(count);
  return text + "\r\n";
}

// Rows of one run, counts at 3 throughout, up to at least `bytes`.
std::string RowsUpTo(std::size_t bytes, int& second) {
  std::string text;
  while (text.size() < bytes) text += Row(second++, 3);
  return text;
}

struct TornCase {
  const char* name;
  std::string line;
};

// Rows torn in the ways a copy cut short or a full disk leaves them.
std::vector<TornCase> TornRows() {
  const std::string latencies = "16.12.2026;09:59:59;20;21;22;23;24;25;26";
  return {
      {"after its seven latencies", latencies + ";\r\n"},
      {"after its seven latencies, no separator", latencies + "\r\n"},
      {"within the counts", latencies + ";3;3;3\r\n"},
      {"a count too many", latencies + ";3;3;3;3;3;3;3;3\r\n"},
      {"an empty count", latencies + ";3;3;;3;3;3;3\r\n"},
  };
}

// Skipped, counted, and no fake restart: one run, no drops but the first row's, every whole
// row taken. The torn
// row lies mid-block, at a block's end (where the byte-wise reading takes over) and across it.
TEST(DamagedLogTest, ATornRowIsSkippedOnEveryPathWhereverItFalls) {
  TempDir folder;
  const auto path = folder.Path() / "vq_analytics.csv";
  for (const TornCase& torn : TornRows()) {
    for (const std::size_t before : {std::size_t{4096}, BlockBytes - torn.line.size(),
                                     BlockBytes - torn.line.size() - 40, BlockBytes - 8}) {
      SCOPED_TRACE(std::string(torn.name) + ", starting at byte " + std::to_string(before));
      int second = 0;
      std::string text = Header + RowsUpTo(before - std::string(Header).size(), second);
      const std::size_t rowsBefore = static_cast<std::size_t>(second);
      text += torn.line;
      text += RowsUpTo(4096, second);
      WriteFile(path, text);
      ReadLog log(path);
      EXPECT_EQ(log.summary.skippedLines, 1u);
      EXPECT_EQ(log.summary.firstSkippedLine, rowsBefore + 2);
      EXPECT_EQ(log.reader.Columns().RowCount(), static_cast<trace::RowIndex>(second));
      EXPECT_EQ(log.summary.runs, 1u);
      ASSERT_EQ(log.reader.Columns().DropSeconds().size(), 1u);  // the first row's
      EXPECT_EQ(log.reader.Columns().DropSeconds()[0].row, 0u);
    }
  }
}

// The later half of a big file starts with the torn row: its reader starts knowing nothing, and
// must still refuse it as one reader over the whole file does.
TEST(DamagedLogTest, ATornRowAtTheStartOfTheLaterHalfReadsAsInOnePass) {
  TempDir folder;
  const auto path = folder.Path() / "vq_analytics.csv";
  constexpr std::uint64_t SplitAbove = 64 * 1024;  // as a file over 64 MiB, at a smaller size
  for (const TornCase& torn : TornRows()) {
    SCOPED_TRACE(torn.name);
    // The split is the first line start after the middle: rows follow until it is the torn
    // row's.
    int second = 0;
    std::string text = Header + RowsUpTo(2 * SplitAbove, second);
    const std::size_t tornAt = text.size();
    text += torn.line;
    while (text.find('\n', text.size() / 2) + 1 < tornAt) text += Row(second++, 3);
    ASSERT_EQ(text.find('\n', text.size() / 2) + 1, tornAt);
    WriteFile(path, text);

    LogReader halves;
    trace::ReadLogFile(path.string(), halves, SplitAbove);
    LogReader onePass;
    trace::ReadLogFile(path.string(), onePass, UINT64_MAX);
    ExpectSameColumns(halves.Columns(), onePass.Columns());
    EXPECT_EQ(onePass.Columns().SkippedLines(), 1u);
    EXPECT_EQ(onePass.Columns().Runs().size(), 1u);
    EXPECT_EQ(onePass.Columns().DropSeconds().size(), 1u);  // the first row's, after the header
  }
}

// A header of 70 KB (labels no header has) is over the line limit: skipped, whether it lies
// within one read block or across a block's end, and whether the file grows around it.
TEST(DamagedLogTest, AnOverlongHeaderIsSkippedWhereverItLies) {
  TempDir folder;
  const auto path = folder.Path() / "vq_analytics.csv";
  const std::string label(5000, 'L');
  std::string header = ";";
  for (int i = 0; i < 14; ++i) header += ";" + label + std::to_string(i % 7);
  header += "\r\n";
  ASSERT_GT(header.size(), LogReader::MaxLineBytes);
  for (const std::size_t before : {std::size_t{100}, BlockBytes - header.size() / 2}) {
    SCOPED_TRACE("the header at byte " + std::to_string(before));
    int second = 0;
    std::string text = Header + RowsUpTo(before, second);
    const std::size_t line = static_cast<std::size_t>(second) + 2;
    text += header;
    text += RowsUpTo(4096, second);
    WriteFile(path, text);
    ReadLog log(path);
    EXPECT_EQ(log.summary.skippedLines, 1u);
    EXPECT_EQ(log.summary.firstSkippedLine, line);
    EXPECT_EQ(log.summary.runs, 1u);
    EXPECT_EQ(log.summary.locations[0].label, "L1");
    EXPECT_EQ(log.reader.Columns().RowCount(), static_cast<trace::RowIndex>(second));

    // Read as the file grows: a piece at a time, the pieces ending anywhere in the header.
    LogReader growing;
    std::string held;
    for (std::size_t at = 0; at < text.size(); at += 9973) {
      held += text.substr(at, 9973);
      held.erase(0, growing.ReadLines(held));
    }
    ExpectSameColumns(growing.Columns(), log.reader.Columns());
  }
}

// Every row with a date in a shape of its own: the work per row stays the same however many
// shapes came before. Quadratic work takes minutes here; the bound is far above linear, even
// under the sanitizers on a busy machine.
TEST(DamagedLogTest, ARowPerDateShapeReadsInLinearTime) {
  TempDir folder;
  const auto path = folder.Path() / "vq_analytics.csv";
  std::string text = Header;
  constexpr int Rows = 100000;
  for (int i = 0; i < Rows; ++i) {
    // Separators of up to four letters: as many shapes as rows.
    std::string separator;
    for (int n = i; separator.empty() || n > 0; n /= 26)
      separator += static_cast<char>('a' + n % 26);
    text += "16" + separator + "12" + separator +
            "2026;10:00:00;20;21;22;23;24;25;26;0;0;0;0;0;0;0\r\n";
  }
  WriteFile(path, text);
  const auto start = std::chrono::steady_clock::now();
  LogReader halves;  // in two halves, so that joining them is timed too
  trace::ReadLogFile(path.string(), halves, 64 * 1024);
  const auto timeline = trace::PlaceOnClock(halves.Columns());
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_EQ(halves.Columns().RowCount(), static_cast<trace::RowIndex>(Rows));
  EXPECT_EQ(halves.Columns().Shapes().size(), static_cast<std::size_t>(Rows));
  EXPECT_EQ(timeline.size(), static_cast<std::size_t>(Rows));
  EXPECT_LT(seconds, 30.0);
}

}  // namespace
}  // namespace vq::test
