// Labels, names and addresses from someone who means harm, in the log and the path log:
// nothing that steers a terminal reaches the text velquor-trace prints, a label in the code
// page comes out as UTF-8, and a hop address that is no address keeps its trace out.

#include <gtest/gtest.h>

#include <string>

#include "tests/support/TraceRun.h"
#include "tests/trace/PathTestSupport.h"
#include "tests/trace/TraceTestSupport.h"
#include "text/Utf8.h"

namespace vq::test {
namespace {

// Whatever a terminal would act on rather than show: C0 but the line feed, DEL, C1 and the
// bidirectional controls.
std::string FirstSteering(const std::string& printed) {
  const char* const steering[] = {"\x7F",         "\xC2\x80",     "\xC2\x85",     "\xC2\x9B",
                                  "\xC2\x9F",     "\xE2\x80\x8E", "\xE2\x80\x8F", "\xE2\x80\xAA",
                                  "\xE2\x80\xAE", "\xE2\x81\xA6", "\xE2\x81\xA9", "\xD8\x9C"};
  for (const char c : printed) {
    if (static_cast<unsigned char>(c) < 0x20 && c != '\n') return "a C0 control";
  }
  for (const char* s : steering) {
    if (printed.find(s) != std::string::npos) return testing::PrintToString(std::string(s));
  }
  return {};
}

TEST(HostileText, NothingThatSteersATerminalIsPrinted) {
  const TempDir folder;
  loggen::LogRecipe recipe;
  recipe.start = At("2026-12-16T09:00:00");
  recipe.seconds = 900;
  recipe.plants = {{loggen::PlantKind::LocationOutage, 300, 20, 2}};
  recipe.labels = {"Location \x1B[2J",
                   "Z\xFCrich \x80",
                   "Location \xC2\x9B"
                   "31m",
                   "Location \xE2\x80\xAE"
                   "evil",
                   "E",
                   "F",
                   "G\x7F"};
  const auto log = folder.Path() / "vq_analytics.csv";
  WriteFile(log, loggen::LogText(recipe));

  const std::string hostile =
      "Location \xC2\x9B"
      "31m";
  trace::PathTrace trace = MakeTrace(true, CleanRoute(), hostile);
  trace.host =
      "\xE2\x80\xAE"
      "ten.elpmaxe";
  std::string lines = PathLine(trace, "2026-12-16T09:05:01+01:00") + "\n";
  trace.hops[1].address = "<script>x</script>";
  lines += PathLine(trace, "2026-12-16T09:05:02+01:00") + "\n";
  trace.hops[1].address = "100.64.0.1";
  lines += PathLine(trace, "2026-12-16T09:05:03+01:00") + std::string(1, '\0') + "garbage\n";
  WriteFile(folder.Path() / "vq_paths.jsonl", lines);

  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--summary"}, std::vector<std::string>{"--by-hour"},
        std::vector<std::string>{"--paths"},
        std::vector<std::string>{"--summary", "--incidents", "all"}}) {
    SCOPED_TRACE(args.front());
    std::vector<std::string> all = {log.string()};
    all.insert(all.end(), args.begin(), args.end());
    const TraceOutcome run = RunTraceCommand(all);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(text::IsUtf8(run.out));
    EXPECT_EQ(FirstSteering(run.out), "");
    if (args.front() != "--paths") {
      EXPECT_NE(run.out.find("Z\xC3\xBCrich \xE2\x82\xAC"), std::string::npos) << run.out;
    }
    if (args.front() == "--paths") {
      EXPECT_NE(run.out.find("1 traces in the range; lines skipped: 2"), std::string::npos)
          << run.out;
      EXPECT_NE(run.out.find("Location " + std::string(text::Utf8Replacement) + "31m (" +
                             std::string(text::Utf8Replacement) + "ten.elpmaxe, 203.0.113.50)"),
                std::string::npos)
          << run.out;
      EXPECT_EQ(run.out.find("script"), std::string::npos);
    }
  }
}

}  // namespace
}  // namespace vq::test
