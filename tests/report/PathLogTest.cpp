/*
 * Tests how path traces become JSON lines and how PathLog appends them to a file. SampleTrace
 * builds one trace, and the tests compare the exact text from PathTraceJson, the local time with
 * its UTC offset, and the string escaping of trace::AppendJsonString, including random bytes
 * checked with IsCleanUtf8. The file tests give PathLog a folder lookup and a callback for failure
 * messages, then count the messages to see when a failure is reported.
 */
#include "report/PathLog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/report/ReportTestSupport.h"
#include "tests/support/TempDir.h"
#include "trace/SafeText.h"

namespace vq {
namespace {

// For example, Address(192, 168, 7, 1) gives 0x0107A8C0, which puts 192 in the lowest byte.
constexpr std::uint32_t Address(int a, int b, int c, int d) {
  // Network byte order on a little-endian machine: the first byte lowest.
  return static_cast<std::uint32_t>(a) | static_cast<std::uint32_t>(b) << 8 |
         static_cast<std::uint32_t>(c) << 16 | static_cast<std::uint32_t>(d) << 24;
}

PathTrace SampleTrace() {
  PathTrace trace;
  trace.location = 3;
  trace.label = "Location CEU-5";
  trace.host = "ceu-5.iax.velquor.net";
  trace.address = Address(203, 0, 113, 10);
  trace.trigger = TraceTrigger::LocationLoss;
  trace.reached = true;
  // The three hops cover each shape the JSON must print: all times present (12.3456 rounds to
  // 12.346), no address and no times (printed as nulls), and a mix of times and nulls.
  trace.hops = {{1, Address(192, 168, 7, 1), {0.25, 0.5, 12.3456}},
                {2, std::nullopt, {std::nullopt, std::nullopt, std::nullopt}},
                {3, Address(203, 0, 113, 10), {20.0, std::nullopt, 21.5}}};
  trace.startedLocal = {2026, 12, 17, 10, 33, 8, 120};
  trace.startedRealNs = 1'797'499'988'120'000'000;  // 2026-12-17T09:33:08.12Z
  return trace;
}

// Whether `text` is well-formed UTF-8 without any raw control character: what a JSON line
// must be.
bool IsCleanUtf8(const std::string& text) {
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    // The lead byte gives the sequence length: below 0x80 is one byte, 0xC2 to 0xDF two, 0xE0 to
    // 0xEF three, and 0xF0 and above four. The range 0x80 to 0xC1 gives 0, which rejects stray
    // continuation bytes and the leads 0xC0 and 0xC1.
    std::size_t length = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 ? 2 : 0;
    // This rejects an unknown lead byte, a sequence that runs past the end of the text, and any
    // single byte below 0x20.
    if (length == 0 || i + length > text.size() || (length == 1 && c < 0x20)) return false;
    for (std::size_t j = 1; j < length; ++j) {
      // Each following byte must have the continuation form 10xxxxxx.
      if ((static_cast<unsigned char>(text[i + j]) & 0xC0) != 0x80) return false;
    }
    i += length;
  }
  return true;
}

TEST(PathLog, OneTraceIsOneObjectInTheAgreedFields) {
  // Fields come in a fixed order. The address is printed in dotted form from its packed value, and
  // every RTT is printed with three decimals.
  EXPECT_EQ(PathTraceJson(SampleTrace()),
            "{\"time\":\"2026-12-17T10:33:08+01:00\",\"location\":\"Location CEU-5\","
            "\"host\":\"ceu-5.iax.velquor.net\",\"address\":\"203.0.113.10\","
            "\"trigger\":\"location_loss\",\"protocol\":\"udp\",\"reached\":true,\"hops\":["
            "{\"ttl\":1,\"address\":\"192.168.7.1\",\"rtt_ms\":[0.250,0.500,12.346]},"
            "{\"ttl\":2,\"address\":null,\"rtt_ms\":[null,null,null]},"
            "{\"ttl\":3,\"address\":\"203.0.113.10\",\"rtt_ms\":[20.000,null,21.500]}]}");
}

TEST(PathLog, TriggersProtocolsAndAnEmptyPath) {
  struct Case {
    TraceTrigger trigger;
    bool icmp;
    const char* expected;
  };
  const Case cases[] = {
      {TraceTrigger::Schedule, false, "\"trigger\":\"schedule\",\"protocol\":\"udp\""},
      {TraceTrigger::LocationLoss, true, "\"trigger\":\"location_loss\",\"protocol\":\"icmp\""},
      {TraceTrigger::LocalOutage, false, "\"trigger\":\"local_outage\",\"protocol\":\"udp\""},
  };
  for (const Case& c : cases) {
    PathTrace trace = SampleTrace();
    trace.trigger = c.trigger;
    trace.icmp = c.icmp;
    // With reached set to false and the hops cleared, the line must still end with an empty hops
    // array right after "reached".
    trace.reached = false;
    trace.hops.clear();
    const std::string line = PathTraceJson(trace);
    EXPECT_NE(line.find(c.expected), std::string::npos) << line;
    EXPECT_NE(line.find("\"reached\":false,\"hops\":[]}"), std::string::npos) << line;
  }
}

TEST(PathLog, LocalTimeCarriesItsOffsetFromUtc) {
  // Every case shares one UTC instant, so each offset is the local reading minus UTC: 10:33:08
  // local gives +01:00, and 04:03:08 gives -05:30.
  const std::int64_t utc = 1'797'499'988'000'000'000;  // 2026-12-17T09:33:08Z
  struct Case {
    LocalDateTime local;
    std::int64_t realNs;
    const char* expected;
  };
  const Case cases[] = {
      {{2026, 12, 17, 9, 33, 8, 0}, utc, "2026-12-17T09:33:08+00:00"},
      {{2026, 12, 17, 10, 33, 8, 0}, utc, "2026-12-17T10:33:08+01:00"},
      {{2026, 12, 17, 4, 3, 8, 0}, utc, "2026-12-17T04:03:08-05:30"},
      {{2026, 12, 18, 0, 18, 8, 0}, utc, "2026-12-18T00:18:08+14:45"},
      {{2026, 12, 16, 22, 33, 8, 0}, utc, "2026-12-16T22:33:08-11:00"},
      // The local reading a second after the Unix one, as two readings may be.
      {{2026, 12, 17, 10, 33, 9, 0}, utc + 999'000'000, "2026-12-17T10:33:09+01:00"},
      {{2027, 1, 1, 0, 0, 0, 0},
       1'798'761'600'000'000'000 - 3600'000'000'000,
       "2027-01-01T00:00:00+01:00"},
  };
  for (const Case& c : cases) EXPECT_EQ(LocalTimeWithOffset(c.local, c.realNs), c.expected);
}

TEST(JsonText, EscapesWhatJsonNeedsAndReadsWhatIsNotUtf8AsWindows1252) {
  struct Case {
    std::string text;
    std::string json;
  };
  const Case cases[] = {
      {"plain", "\"plain\""},
      {"say \"hi\" \\ there", "\"say \\\"hi\\\" \\\\ there\""},
      {std::string("tab\tnew\nline\x01", 13), "\"tab\\u0009new\\u000aline\\u0001\""},
      {std::string("nul\0end", 7), "\"nul\\u0000end\""},
      {"Zürich – 東京 🎧", "\"Zürich – 東京 🎧\""},
      // Not UTF-8: a sequence cut short, an overlong one, a surrogate, one past U+10FFFF, each
      // read byte by byte as Windows-1252 (0x90 is undefined there).
      {"\xC3", "\"\xC3\x83\""},
      {"\xC0\xAF", "\"\xC3\x80\xC2\xAF\""},
      {"\xED\xA0\x80", "\"\xC3\xAD\xC2\xA0\xE2\x82\xAC\""},
      {"\xF4\x90\x80\x80x", "\"\xC3\xB4\xEF\xBF\xBD\xE2\x82\xAC\xE2\x82\xACx\""},
      {"\x7F", "\"\x7F\""},
  };
  for (const Case& c : cases) {
    std::string out;
    trace::AppendJsonString(out, c.text);
    EXPECT_EQ(out, c.json) << testing::PrintToString(c.text);
  }
}

TEST(JsonText, AnyBytesAtAllMakeOneCleanString) {
  // The fixed seed makes the 2000 random strings, each 0 to 39 bytes long, the same on every run.
  std::mt19937 random(18);
  for (int round = 0; round < 2000; ++round) {
    std::string text(random() % 40, '\0');
    for (char& c : text) c = static_cast<char>(random() % 256);
    PathTrace trace = SampleTrace();
    trace.label = text;
    trace.host = text;
    // The random bytes go into both label and host, so the whole line is checked, not just one
    // field.
    const std::string line = PathTraceJson(trace);
    ASSERT_TRUE(IsCleanUtf8(line)) << testing::PrintToString(text);
    // The string ends where its closing quote is: every quote inside is escaped.
    std::string label;
    trace::AppendJsonString(label, text);
    ASSERT_EQ(label.front(), '"');
    // The loop walks the inside of the string and skips the byte after each backslash, so any
    // unescaped quote before the final one fails the test.
    for (std::size_t i = 1; i + 1 < label.size(); ++i) {
      if (label[i] == '\\') {
        ++i;
      } else {
        ASSERT_NE(label[i], '"') << testing::PrintToString(text);
      }
    }
  }
}

// LogIn gives PathLog a lookup that returns the test's folder and collects every failure message
// in told_.
class PathLogFileTest : public ::testing::Test {
 protected:
  PathLog LogIn(const std::filesystem::path& folder) {
    // Appending an empty path adds a trailing separator, so the lookup returns the folder ending
    // in a separator.
    return PathLog([folder] { return (folder / "").string(); },
                   [this](const std::string& line) { told_.push_back(line); });
  }

  test::TempDir folder_;
  std::vector<std::string> told_;
};

TEST_F(PathLogFileTest, EachTraceAppendsOneLineEndedByLf) {
  PathLog log = LogIn(folder_.Path());
  const std::filesystem::path file = folder_.Path() / "vq_paths.jsonl";
  // A line written first must survive, which shows that Append adds to the file instead of
  // replacing it. The binary mode keeps that line ending as a bare LF.
  std::ofstream(file, std::ios::binary) << "{\"kept\":true}\n";
  log.Append(SampleTrace());
  PathTrace second = SampleTrace();
  second.trigger = TraceTrigger::Schedule;
  log.Append(second);
  EXPECT_EQ(test::ReadAll(file), "{\"kept\":true}\n" + PathTraceJson(SampleTrace()) + "\n" +
                                     PathTraceJson(second) + "\n");
  EXPECT_TRUE(told_.empty());
}

// The missing folder makes the first two appends fail, but only one message is reported. Creating
// the folder lets the third append succeed, which allows the next failure to be reported again.
// After the folder is removed, the fourth failure gives the second message.
TEST_F(PathLogFileTest, AFailureIsToldOnceAndAgainOnlyAfterAWriteSucceeded) {
  const std::filesystem::path missing = folder_.Path() / "gone";
  PathLog log = LogIn(missing);
  log.Append(SampleTrace());
  log.Append(SampleTrace());
  ASSERT_EQ(told_.size(), 1u);
  EXPECT_NE(told_[0].find((missing / "vq_paths.jsonl").string()), std::string::npos) << told_[0];
  std::filesystem::create_directory(missing);
  log.Append(SampleTrace());
  EXPECT_EQ(told_.size(), 1u);
  std::filesystem::remove_all(missing);
  log.Append(SampleTrace());
  EXPECT_EQ(told_.size(), 2u);
}

TEST_F(PathLogFileTest, ADocumentsLookupThatThrowsIsToldLikeAWriteThatFails) {
  // The lookup itself throws. Its text must appear in the single reported line, so Append does not
  // let the exception escape.
  PathLog log([]() -> std::string { throw std::runtime_error("no documents folder"); },
              [this](const std::string& line) { told_.push_back(line); });
  log.Append(SampleTrace());
  ASSERT_EQ(told_.size(), 1u);
  EXPECT_NE(told_[0].find("no documents folder"), std::string::npos) << told_[0];
}

}  // namespace
}  // namespace vq
