/*
 * Checks how the metrics folder and the path-watch switch are chosen from a parsed command line
 * plus an environment value, where null means the variable is unset. Each case builds an argument
 * list, runs it through ReadCommandLine by way of Read, and passes the resulting options with the
 * environment value to MetricsFolder or PathWatchOn. Refusals are checked on the outcome itself:
 * no options, the usage exit code and an error naming the option.
 */
#include "app/MetricsOption.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "app/PathWatchOption.h"

namespace vq {
namespace {

// Takes the arguments by value so it can prepend a program name and hand out writable char
// pointers. Those pointers stay valid only while this copy lives, which is just the length of the
// ReadCommandLine call.
CommandLineOutcome Read(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), "velquor-location-optimizer");
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  return ReadCommandLine(static_cast<int>(argv.size()), argv.data());
}

TEST(MetricsOption, TheCommandLineWinsOverTheEnvironmentAndNeitherMeansNoExport) {
  struct Case {
    std::vector<std::string> arguments;
    const char* environment;
    const char* folder;
  };
  // A null or empty environment value gives an empty folder, meaning no export. When the option is
  // given twice, the last one wins. A Windows path passes through with its backslashes unchanged.
  const Case cases[] = {
      {{}, nullptr, ""},
      {{}, "", ""},
      {{}, "/var/lib/textfile", "/var/lib/textfile"},
      {{"--metrics-dir", "/srv/a"}, nullptr, "/srv/a"},
      {{"--metrics-dir=/srv/b"}, "/var/lib/textfile", "/srv/b"},
      {{"--metrics-dir", "/srv/a", "--metrics-dir=/srv/c"}, nullptr, "/srv/c"},
      {{"--metrics-dir", "C:\\ProgramData\\exporter\\textfile_inputs"},
       nullptr,
       "C:\\ProgramData\\exporter\\textfile_inputs"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.arguments));
    const CommandLineOutcome outcome = Read(c.arguments);
    ASSERT_TRUE(outcome.options.has_value()) << outcome.err;
    EXPECT_EQ(MetricsFolder(*outcome.options, c.environment), c.folder);
  }
}

TEST(MetricsOption, TheOptionWithoutAFolderIsRefused) {
  // The three spellings are a missing value, an empty value after '=', and an empty separate
  // argument; each one must be refused.
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"--metrics-dir"}, {"--metrics-dir="}, {"--metrics-dir", ""}}) {
    SCOPED_TRACE(testing::PrintToString(arguments));
    const CommandLineOutcome outcome = Read(arguments);
    EXPECT_FALSE(outcome.options.has_value());
    EXPECT_EQ(outcome.exitCode, kUsageExitCode);
    EXPECT_NE(outcome.err.find("metrics-dir"), std::string::npos) << outcome.err;
  }
}

TEST(PathWatchOption, OnUnlessTheCommandLineOrTheEnvironmentTurnsItOff) {
  struct Case {
    std::vector<std::string> arguments;
    const char* environment;
    bool on;
  };
  // Only values such as "0", "OFF", "No" and "false" turn watching off, in any letter case. An
  // empty or unrecognised value like "yes" leaves it on, and --no-path-watch wins even over "1".
  const Case cases[] = {
      {{}, nullptr, true},
      {{}, "", true},
      {{}, "1", true},
      {{}, "yes", true},
      {{}, "0", false},
      {{}, "OFF", false},
      {{}, "No", false},
      {{}, "false", false},
      {{"--no-path-watch"}, nullptr, false},
      {{"--no-path-watch"}, "1", false},
      {{"--no-path-watch", "--metrics-dir", "/srv/a"}, nullptr, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.arguments));
    // A null pointer cannot be traced, so an unset environment shows as "(unset)".
    SCOPED_TRACE(c.environment ? c.environment : "(unset)");
    const CommandLineOutcome outcome = Read(c.arguments);
    ASSERT_TRUE(outcome.options.has_value()) << outcome.err;
    EXPECT_EQ(PathWatchOn(*outcome.options, c.environment), c.on);
  }
}

}  // namespace
}  // namespace vq
