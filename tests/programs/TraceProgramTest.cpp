// velquor-trace's command line: the mode the options choose, and the run each mode gets.

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "programs/trace/TraceOptionTable.h"
#include "tests/support/TraceRun.h"
#include "tests/trace/TraceTestSupport.h"

namespace vq::test {
namespace {

using tracecli::TraceMode;
using traceprogram::ParseTraceOptions;

// The cases fix the order in which options choose a mode. --help wins even over --version and
// --png. --summary, --by-hour or a text --format choose Summary even when --png is given. When
// --format appears twice, the last one wins. A json --format outranks --by-hour. --report and
// --paths each get their own mode. With none of these options, even with no arguments at all, the
// mode is Window.
TEST(TraceProgramTest, ThePrintedOutputsTakeTheRunFromTheWindow) {
  const struct {
    std::vector<std::string> args;
    TraceMode mode;
  } cases[] = {
      {{}, TraceMode::Window},
      {{"log.csv", "--from", "2026-12-16T14:00", "--width", "800"}, TraceMode::Window},
      {{"log.csv", "--png", "out.png"}, TraceMode::Png},
      {{"log.csv", "--summary"}, TraceMode::Summary},
      {{"--format", "text"}, TraceMode::Summary},
      {{"--incidents", "all"}, TraceMode::Summary},
      {{"--by-hour", "log.csv"}, TraceMode::Summary},
      {{"--format=json"}, TraceMode::Json},
      {{"--by-hour", "loss", "--format", "json"}, TraceMode::Json},
      {{"--format", "json", "--format", "text"}, TraceMode::Summary},
      {{"--report", "r.html", "--incidents", "all"}, TraceMode::Report},
      {{"--paths", "--location", "CEU-5"}, TraceMode::Paths},
      {{"--paths", "--format", "json"}, TraceMode::Paths},
      {{"--png", "out.png", "--summary"}, TraceMode::Summary},
      {{"--version"}, TraceMode::Version},
      {{"--png", "out.png", "--version", "--help"}, TraceMode::Help},
      // After "--" an option's name is the log's.
      {{"--", "--summary"}, TraceMode::Window},
      // A printed output's name typed as a value still keeps the window out, and only it.
      {{"--png", "--help"}, TraceMode::Summary},
      {{"--paths-file", "--summary"}, TraceMode::Summary},
      {{"--png", "--", "--summary"}, TraceMode::Png},
  };
  // Every case must parse, so parsed.error is printed only to explain a failure that should not
  // happen.
  for (const auto& c : cases) {
    const traceprogram::ParsedOptions parsed = ParseTraceOptions(c.args);
    ASSERT_TRUE(parsed.options) << parsed.error;
    // PrintToString shows the whole argument list, because some cases differ from others only in
    // the order of options or in one value.
    EXPECT_EQ(parsed.options->mode, c.mode) << ::testing::PrintToString(c.args);
  }
}

TEST(TraceProgramTest, TheWindowReadsTheCommandLinesOwnOptions) {
  const traceprogram::ParsedOptions good = ParseTraceOptions(
      {"log.csv", "--png", "out.png", "--from=2026-12-16T14:00", "--width", "800"});
  ASSERT_TRUE(good.options) << good.error;
  EXPECT_EQ(*good.options->file, "log.csv");
  EXPECT_EQ(*good.options->png, "out.png");
  // A --from value given without seconds must equal the same time parsed with ":00" added, so
  // missing seconds read as zero.
  EXPECT_EQ(*good.options->from, *trace::ParseIso("2026-12-16T14:00:00"));
  EXPECT_EQ(good.options->width, 800);
  // The height was not given on this command line, so 900 is the value that comes back for it.
  EXPECT_EQ(good.options->height, 900);
  // Each bad command line must give no options and exactly this one-line error. The pixel range is
  // inclusive at both ends, so 12 and 16385 both fall outside 64 to 16384. As the cases show, a
  // separate word after --by-hour that is not a known figure is read as the log file, so cpu
  // followed by more.csv counts as two files.
  const struct {
    std::vector<std::string> args;
    std::string error;
  } bad[] = {
      {{"--width", "12"}, "--width must be a number of pixels from 64 to 16384: 12"},
      {{"--height=16385"}, "--height must be a number of pixels from 64 to 16384: 16385"},
      {{"--png"}, "option --png needs a value"},
      {{"--colour", "red"}, "unknown option --colour"},
      {{"--colour=red"}, "option --colour takes no value"},
      {{"--summary=yes"}, "option --summary takes no value"},
      {{"--by-hour=cpu"}, "unknown figure for --by-hour cpu (mos or loss)"},
      {{"--by-hour", "cpu", "more.csv"}, "more than one file given: more.csv"},
      {{"a.csv", "b.csv"}, "more than one file given: b.csv"},
      {{"--from", "yesterday"}, "not an ISO date-time for --from: yesterday"},
      {{"--report", "r.html", "--format", "json"},
       "--report writes the report alone, without --png, --summary, --by-hour, --paths or "
       "--format"},
  };
  for (const auto& c : bad) {
    const traceprogram::ParsedOptions parsed = ParseTraceOptions(c.args);
    // Every bad case has at least one argument, so front() can name it when a check fails.
    EXPECT_FALSE(parsed.options) << c.args.front();
    EXPECT_EQ(parsed.error, c.error);
  }
}

// Every option the table has is in --help, the window's own in the window's part alone.
TEST(TraceProgramTest, TheUsageTellsEveryOption) {
  // The text printed by --help on the console must equal TraceUsage(false).
  const std::string console = RunTraceCommand({"--help"}).out;
  const std::string withWindow = traceprogram::TraceUsage(true);
  EXPECT_EQ(console, traceprogram::TraceUsage(false));
  // rfind with position 0 can only match at the very start, so this checks that the window usage
  // begins with the whole console usage followed by the window's part.
  EXPECT_EQ(withWindow.rfind(console + "\nWithout --summary, --by-hour or --format,", 0), 0u);
  for (const traceprogram::TraceOption& option : traceprogram::TraceOptionTable()) {
    const std::string name(option.name);
    EXPECT_NE(withWindow.find(name + " "), std::string::npos) << name;
    // Each option's name followed by a space must appear in the window usage. In the console
    // usage, the indented name must appear exactly when the option's usage text is non-empty.
    EXPECT_EQ(console.find("  " + name + " ") != std::string::npos, !option.usage.empty()) << name;
  }
}

// Each test gets a fresh temporary folder that holds a generated half-hour log and a paths file
// with one trace.
class TraceDispatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteFile(log, loggen::LogText(HalfHourRecipe()));
    // One trace of each of two locations, as the measuring program writes them.
    WriteFile(
        folder.Path() / "vq_paths.jsonl",
        R"({"time":"2026-12-16T09:01:00+01:00","location":"Location CEU-5","host":"ceu5.example.net",)"
        R"("address":"203.0.113.50","trigger":"schedule","protocol":"udp","reached":true,"hops":[)"
        R"({"ttl":1,"address":"192.168.1.1","rtt_ms":[0.500,0.600,0.400]},)"
        R"({"ttl":2,"address":"203.0.113.50","rtt_ms":[20.000,21.000,null]}]})"
        "\n");
  }
  // folder must be declared before log, because members initialise in declaration order and log's
  // initialiser calls folder.Path().
  TempDir folder;
  const std::string log = (folder.Path() / "vq_analytics.csv").string();
};

// Each mode's run, told apart by what only it prints or writes.
TEST_F(TraceDispatchTest, EachModeGetsItsOwnRun) {
  // The summary run is the reference output: the bare run must match it, and the by-hour run must
  // differ from it.
  const TraceOutcome summary = RunTraceCommand({log, "--summary"});
  EXPECT_EQ(summary.status, 0) << summary.err;
  EXPECT_NE(summary.out.find("\nBest location: "), std::string::npos) << summary.out;
  EXPECT_NE(summary.out.find("Your own line: 1 local outage"), std::string::npos);

  // Without the window, as on Windows, a bare run prints the summary.
  const TraceOutcome bare = RunTraceCommand({}, log);
  // The bare run gets log as RunTraceCommand's second argument instead of on the command line, and
  // must print the summary byte for byte.
  EXPECT_EQ(bare.status, 0) << bare.err;
  EXPECT_EQ(bare.out, summary.out);

  const TraceOutcome byHour = RunTraceCommand({log, "--by-hour"});
  EXPECT_EQ(byHour.status, 0) << byHour.err;
  // The by-hour output has no best-location line, which tells it apart from the summary.
  EXPECT_EQ(byHour.out.find("Best location: "), std::string::npos);
  EXPECT_NE(byHour.out, summary.out);

  const TraceOutcome json = RunTraceCommand({log, "--format", "json"});
  EXPECT_EQ(json.status, 0) << json.err;
  const nlohmann::json parsed = nlohmann::json::parse(json.out);
  // These are the figures the generated log must produce: seven locations, a 12-second local
  // outage, and the one trace from the paths file.
  EXPECT_EQ(parsed["locations"].size(), 7u);
  EXPECT_EQ(parsed["local_outage_s"], 12);
  EXPECT_EQ(parsed["paths_traces"], 1);

  const std::string html = (folder.Path() / "report.html").string();
  const TraceOutcome report = RunTraceCommand({log, "--report", html});
  EXPECT_EQ(report.status, 0) << report.err;
  EXPECT_EQ(report.out, "Report written to " + html + "\n");
  std::ifstream written(html, std::ios::binary);
  // Only the first 15 bytes are read, the length of "<!DOCTYPE html>", which is enough to tell the
  // file is HTML without parsing it.
  std::string start(15, '\0');
  written.read(start.data(), 15);
  EXPECT_EQ(start, "<!DOCTYPE html>");

  const TraceOutcome paths = RunTraceCommand({log, "--paths"});
  EXPECT_EQ(paths.status, 0) << paths.err;
  // The output must begin with the paths file's full name and a count of one trace. The next check
  // requires the location line to show the label, host and address together.
  EXPECT_EQ(paths.out.rfind("Paths from " + (folder.Path() / "vq_paths.jsonl").string() +
                                ": 1 traces in the range",
                            0),
            0u)
      << paths.out;
  EXPECT_NE(paths.out.find("Location CEU-5 (ceu5.example.net, 203.0.113.50)"), std::string::npos);

  const TraceOutcome version = RunTraceCommand({"--version"});
  EXPECT_EQ(version.status, 0);
  // VQ_EXPECTED_VERSION must expand to a string literal, because adjacent literals are joined at
  // compile time.
  EXPECT_EQ(version.out, "velquor-trace " VQ_EXPECTED_VERSION "\n");

  // None of the successful runs may write anything to the error stream.
  for (const TraceOutcome* run : {&summary, &bare, &byHour, &json, &report, &paths, &version}) {
    EXPECT_EQ(run->err, "");
  }
}

// What the modes cannot do says so in one line, before the log is read; the rest is the
// options' one line with the pointer to --help.
TEST_F(TraceDispatchTest, ModesThatCannotRunSaySoInOneLine) {
  // Each case points at a log path that does not exist. If a run read the log, the error would
  // name the missing file instead, so matching this exact text shows the refusal came first.
  const struct {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"--summary", "--png", "out.png"},
       "velquor-trace: --png draws the chart, which needs the trace window and neither --summary "
       "nor --format\n"},
      // Without the window, --png alone cannot draw either.
      {{"--png", "out.png"},
       "velquor-trace: --png draws the chart, which needs the trace window and neither --summary "
       "nor --format\n"},
      {{"--paths", "--format", "json", "--png", "out.png"},
       "velquor-trace: --paths prints text; the JSON summary carries each incident's path\n"},
      {{"--location", "CEU-5"}, "velquor-trace: --location goes with --paths (see --help)\n"},
      {{"--to", "2026-12-16T09:00", "--from", "2026-12-16T10:00"},
       "velquor-trace: --to must come after --from (see --help)\n"},
  };
  for (const auto& c : cases) {
    // Exit status 2 with empty standard output marks a command line that was refused.
    const TraceOutcome run = RunTraceCommand(c.args, "/nonexistent/vq_analytics.csv");
    EXPECT_EQ(run.status, 2) << c.args.front();
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, c.err);
  }
}

}  // namespace
}  // namespace vq::test
