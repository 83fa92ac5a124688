// The path log read back: damaged lines skipped and counted, a growing file read on, and
// every field of a line checked before it is believed.

#include "trace/PathLog.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/trace/PathTestSupport.h"
#include "tests/trace/TraceTestSupport.h"
#include "trace/SharedLogFile.h"

namespace vq::test {
namespace {

std::string GoodLine(const std::string& time = "2026-12-16T14:00:05+01:00",
                     const std::string& location = "Location CEU-5") {
  // A valid line of the path log with the clean route, at the time and for the location given.
  return PathLine(MakeTrace(true, CleanRoute(), location), time);
}

class PathLogTest : public ::testing::Test {
 protected:
  // The path log's file name inside this test's own temporary folder, so every test starts from no
  // file at all.
  std::string Path() const { return (folder.Path() / trace::PathLogFileName).string(); }
  TempDir folder;
};

TEST_F(PathLogTest, DamagedLinesAreSkippedAndCounted) {
  const std::string good = GoodLine();
  // A single line of over 100 KiB, to be skipped as one line.
  const std::string oversized = "{\"time\":\"" + std::string(100 * 1024, 'x') + "\"}";
  const std::string torn = good.substr(0, good.size() / 2);
  std::string badUtf8 = GoodLine("2026-12-16T14:00:06+01:00", "Location CEU-5");
  // The location gets bytes the reader will not take as a field's text, so the whole line counts
  // as skipped.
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
  // A trace keeps its 1-based line in the file, the blank line counted.
  ASSERT_EQ(reader.Traces().size(), 3u);
  EXPECT_EQ(reader.Traces()[0].line, 1u);
  EXPECT_EQ(reader.Traces()[1].line, 3u);
  EXPECT_EQ(reader.Traces()[2].line, 8u);
  EXPECT_EQ(reader.SkippedLines(), 4u);
  EXPECT_EQ(reader.FirstSkippedLine(), 2u);
  EXPECT_EQ(reader.LinesRead(), 8u);

  // The unfinished line is finished: read on, it is a trace like the others.
  WriteFile(Path(), good.substr(torn.size()) + "\n", true);
  // The read resumes where the last one stopped, so only the finished ninth line is added, and the
  // earlier skips are not counted again.
  trace::ReadPathLogFile(Path(), reader);
  EXPECT_EQ(reader.Traces().size(), 4u);
  EXPECT_EQ(reader.SkippedLines(), 4u);
}

TEST_F(PathLogTest, GrowingFileIsReadOnFromWhereItStopped) {
  trace::PathLogReader reader;
  WriteFile(Path(), GoodLine("2026-12-16T14:00:05+01:00") + "\n");
  // The first read reports something new and a second read of the unchanged file reports zero.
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
  // One trace from the start and one from each of the four rounds; [1] is the first appended.
  ASSERT_EQ(reader.Traces().size(), 5u);
  EXPECT_EQ(reader.Traces()[1].location, "Location SEM-10");
  EXPECT_EQ(reader.SkippedLines(), 0u);
  // The offset reaching the file's size means every byte was taken and none is held back.
  EXPECT_EQ(reader.Offset(), std::filesystem::file_size(Path()));

  // Created anew, shorter: the reader must start again.
  WriteFile(Path(), GoodLine() + "\n");
  EXPECT_THROW(trace::ReadPathLogFile(Path(), reader), trace::LogReplacedError);
  // A file that is not there raises LogReadError, which differs from the replaced case.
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

TEST(PathLineTest, FieldsAsWritten) {
  // The line has a fractional second, a negative offset with minutes, hops out of TTL order, a hop
  // with a null address whose probes all went unanswered, and an unknown trailing field, which is
  // ignored.
  const auto trace = trace::ParsePathLine(
      R"({"time":"2026-12-16T14:07:09.250-05:30","location":"Location CEU-5","host":"h.example",)"
      R"("address":"203.0.113.50","trigger":"local_outage","protocol":"icmp","reached":false,)"
      R"("hops":[{"ttl":2,"address":null,"rtt_ms":[null,null]},)"
      R"({"ttl":1,"address":"192.168.1.1","rtt_ms":[0.5,null,1]}],"later_field":[1,2]})");
  ASSERT_TRUE(trace);
  // time is the local wall time with the fraction dropped, and the offset is kept apart in minutes
  // (-05:30 is -330).
  EXPECT_EQ(trace->time, At("2026-12-16T14:07:09"));
  EXPECT_EQ(trace->utcOffsetMinutes, -330);
  EXPECT_EQ(trace->trigger, trace::PathTrigger::LocalOutage);
  EXPECT_TRUE(trace->icmp);
  EXPECT_FALSE(trace->reached);
  ASSERT_EQ(trace->hops.size(), 2u);
  EXPECT_EQ(trace->hops[0].ttl, 1);  // in TTL order whatever the file's
  EXPECT_EQ(trace->hops[0].address, "192.168.1.1");
  EXPECT_EQ(trace->hops[0].rttMs, (std::vector<std::optional<double>>{0.5, std::nullopt, 1.0}));
  EXPECT_FALSE(trace->hops[1].address);
}

TEST(PathLineTest, LinesThatAreNotTraces) {
  const std::string good = GoodLine();
  ASSERT_TRUE(trace::ParsePathLine(good));
  // Each case replaces one piece of the good line.
  const std::pair<std::string, std::string> swaps[] = {
      {R"("time":"2026-12-16T14:00:05+01:00")", R"("time":"2026-12-16T14:00:05")"},
      {R"("time":"2026-12-16T14:00:05+01:00")", R"("time":"2026-02-30T14:00:05+01:00")"},
      {R"("time":"2026-12-16T14:00:05+01:00")", R"("time":1765890005)"},
      {R"("location":"Location CEU-5")", R"("location":"")"},
      {R"("location":"Location CEU-5")", R"("location":"Location\u0007CEU-5")"},
      {R"("location":"Location CEU-5")", R"("location":null)"},
      {R"("trigger":"schedule")", R"("trigger":"manual")"},
      {R"("protocol":"udp")", R"("protocol":"tcp")"},
      {R"("reached":true)", R"("reached":"yes")"},
      {R"("reached":true)", R"("reached":1)"},
      {R"("hops":[)", R"("hops":{"x":[)"},
      {R"({"ttl":1,)", R"({"ttl":0,)"},
      {R"({"ttl":1,)", R"({"ttl":1.5,)"},
      {R"({"ttl":1,)", R"({"ttl":256,)"},
      {R"({"ttl":1,)", R"({"ttl":"1",)"},
      {R"("rtt_ms":[0.5,)", R"("rtt_ms":[-0.5,)"},
      {R"("rtt_ms":[0.5,)", R"("rtt_ms":["0.5",)"},
      {R"("rtt_ms":[0.5,)", R"("rtt_ms":[1e300,)"},
      {R"("address":"192.168.1.1")", R"("address":null)"},  // an answer from nobody
      {R"("address":"192.168.1.1",)", ""},                  // no address field at all
      {R"("host":"ceu5.example.net",)", ""},
  };
  for (const auto& [from, to] : swaps) {
    std::string line = good;
    const std::size_t at = line.find(from);
    // Asserting the find means a piece missing from the good line fails, instead of passing with
    // the line unchanged.
    ASSERT_NE(at, std::string::npos) << from;
    line.replace(at, from.size(), to);
    EXPECT_FALSE(trace::ParsePathLine(line)) << line;
  }
  // These cover an empty line, JSON that is not an object, an empty object, a cut-off object and
  // two values on one line.
  for (const char* junk : {"", "null", "[]", "\"text\"", "{}", "{\"time\":", "{} {}"}) {
    EXPECT_FALSE(trace::ParsePathLine(junk)) << junk;
  }
  // Text after the closing brace also makes the line no trace.
  EXPECT_FALSE(trace::ParsePathLine(good + "x"));
}

TEST(PathLineTest, ZonedTimes) {
  // The cases accept an offset with or without a colon, Z, and a fraction after a dot or a comma.
  // They reject a missing offset, a space for T, an empty fraction, a one-digit offset hour,
  // trailing text, hour 24, an offset of +15:00 and missing seconds.
  const std::pair<const char*, std::optional<int>> cases[] = {
      {"2026-12-16T14:07:09+01:00", 60},
      {"2026-12-16T14:07:09-0800", -480},
      {"2026-12-16T14:07:09Z", 0},
      {"2026-12-16T14:07:09.123456+00:00", 0},
      {"2026-12-16T14:07:09,5+05:45", 345},
      {"2026-12-16T14:07:09", std::nullopt},
      {"2026-12-16 14:07:09+01:00", std::nullopt},
      {"2026-12-16T14:07:09.+01:00", std::nullopt},
      {"2026-12-16T14:07:09+1:00", std::nullopt},
      {"2026-12-16T14:07:09+01:00x", std::nullopt},
      {"2026-12-16T14:07:09Zz", std::nullopt},
      {"2026-12-16T24:07:09+01:00", std::nullopt},
      {"2026-12-16T14:07:09+15:00", std::nullopt},
      {"2026-12-16T14:07", std::nullopt},
  };
  for (const auto& [text, offset] : cases) {
    const auto parsed = trace::ParseZonedIso(text);
    ASSERT_EQ(parsed.has_value(), offset.has_value()) << text;
    if (parsed) {
      // The first value is the local time, whatever the fraction or the offset.
      EXPECT_EQ(parsed->first, At("2026-12-16T14:07:09")) << text;
      EXPECT_EQ(parsed->second, *offset) << text;
    }
  }
}

TEST(PathLineTest, FileBesideTheLog) {
  // The path log's name replaces the log's own in the same folder; both sides are compared as
  // paths so that separators do not count.
  EXPECT_EQ(std::filesystem::path(trace::PathLogBeside("/home/u/Documents/vq_analytics.csv")),
            std::filesystem::path("/home/u/Documents/vq_paths.jsonl"));
  // A bare file name gives a bare name.
  EXPECT_EQ(trace::PathLogBeside("vq_analytics.csv"), "vq_paths.jsonl");
}

}  // namespace
}  // namespace vq::test
