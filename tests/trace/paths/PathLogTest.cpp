// The path log read back: damaged lines skipped and counted, a growing file read on, and the
// file found beside the log. What one line holds is paths/PathRecordTest's.

#include "trace/paths/PathLog.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/trace/PathTestSupport.h"
#include "tests/trace/TraceTestSupport.h"
#include "trace/log/SharedLogFile.h"

namespace vq::test {
namespace {

std::string GoodLine(const std::string& time = "2026-12-16T14:00:05+01:00",
                     const std::string& location = "Location CEU-5") {
  return PathLine(MakeTrace(true, CleanRoute(), location), time);
}

class PathLogTest : public ::testing::Test {
 protected:
  std::string Path() const { return (folder.Path() / trace::PathLogFileName).string(); }
  TempDir folder;
};

TEST_F(PathLogTest, DamagedLinesAreSkippedAndCounted) {
  const std::string good = GoodLine();
  const std::string oversized = "{\"time\":\"" + std::string(100 * 1024, 'x') + "\"}";
  const std::string torn = good.substr(0, good.size() / 2);
  std::string badUtf8 = GoodLine("2026-12-16T14:00:06+01:00", "Location CEU-5");
  badUtf8.replace(badUtf8.find("CEU-5"), 5, "\xC3\x28");
  WriteFile(Path(), good + "\n" +      // line 1
                        torn + "\n" +  // 2: a write cut short, then the next line
                        good + "\n" +  // 3
                        "\x01\xFF garbage\n" + oversized + "\n" + badUtf8 + "\n" +
                        "\n" +           // 7: blank, not damage
                        good + "\r\n" +  // 8: CR LF taken
                        torn);           // still being written: left for later
  trace::PathLogReader reader;
  trace::ReadPathLogFile(Path(), reader);
  ASSERT_EQ(reader.Traces().size(), 3u);
  EXPECT_EQ(reader.Traces()[0].line, 1u);
  EXPECT_EQ(reader.Traces()[1].line, 3u);
  EXPECT_EQ(reader.Traces()[2].line, 8u);
  EXPECT_EQ(reader.SkippedLines(), 4u);
  EXPECT_EQ(reader.FirstSkippedLine(), 2u);
  EXPECT_EQ(reader.LinesRead(), 8u);

  // The unfinished line is finished: read on, it is a trace like the others.
  WriteFile(Path(), good.substr(torn.size()) + "\n", true);
  trace::ReadPathLogFile(Path(), reader);
  EXPECT_EQ(reader.Traces().size(), 4u);
  EXPECT_EQ(reader.SkippedLines(), 4u);
}

TEST_F(PathLogTest, GrowingFileIsReadOnFromWhereItStopped) {
  trace::PathLogReader reader;
  WriteFile(Path(), GoodLine("2026-12-16T14:00:05+01:00") + "\n");
  EXPECT_GT(trace::ReadPathLogFile(Path(), reader), 0u);
  EXPECT_EQ(trace::ReadPathLogFile(Path(), reader), 0u);
  const std::string next = GoodLine("2026-12-16T14:10:05+01:00", "Location SEM-10") + "\n";
  // The line arrives in two writes, cut anywhere; only the whole of it is a trace.
  for (std::size_t cut : {std::size_t{1}, next.size() / 2, next.size() - 1, next.size()}) {
    const std::size_t before = reader.Traces().size();
    WriteFile(Path(), next.substr(0, cut), true);
    trace::ReadPathLogFile(Path(), reader);
    EXPECT_EQ(reader.Traces().size(), before + (cut == next.size() ? 1 : 0)) << cut;
    WriteFile(Path(), next.substr(cut), true);
    trace::ReadPathLogFile(Path(), reader);
    EXPECT_EQ(reader.Traces().size(), before + 1) << cut;
  }
  ASSERT_EQ(reader.Traces().size(), 5u);
  EXPECT_EQ(reader.Traces()[1].location, "Location SEM-10");
  EXPECT_EQ(reader.SkippedLines(), 0u);
  EXPECT_EQ(reader.Offset(), std::filesystem::file_size(Path()));

  // Created anew, shorter: the reader must start again.
  WriteFile(Path(), GoodLine() + "\n");
  EXPECT_THROW(trace::ReadPathLogFile(Path(), reader), trace::LogReplacedError);
  EXPECT_THROW(trace::ReadPathLogFile((folder.Path() / "none.jsonl").string(), reader),
               trace::LogReadError);
}

TEST_F(PathLogTest, OversizedLineLongerThanABlockIsOneSkippedLine) {
  WriteFile(Path(),
            std::string(1 << 20, '[') + "\n" + GoodLine() + "\n" + std::string(300 * 1024, ' '));
  trace::PathLogReader reader;
  trace::ReadPathLogFile(Path(), reader);
  EXPECT_EQ(reader.Traces().size(), 1u);
  EXPECT_EQ(reader.SkippedLines(), 2u);
  EXPECT_EQ(reader.Traces()[0].line, 2u);
  // The line still growing past the limit is counted once, however it ends.
  WriteFile(Path(), std::string(200 * 1024, ' ') + "\n" + GoodLine() + "\n", true);
  trace::ReadPathLogFile(Path(), reader);
  EXPECT_EQ(reader.Traces().size(), 2u);
  EXPECT_EQ(reader.SkippedLines(), 2u);
  EXPECT_EQ(reader.Traces()[1].line, 4u);
}

TEST(PathLineTest, FileBesideTheLog) {
  EXPECT_EQ(std::filesystem::path(trace::PathLogBeside("/home/u/Documents/vq_analytics.csv")),
            std::filesystem::path("/home/u/Documents/vq_paths.jsonl"));
  EXPECT_EQ(trace::PathLogBeside("vq_analytics.csv"), "vq_paths.jsonl");
}

}  // namespace
}  // namespace vq::test
