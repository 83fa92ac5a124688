/*
 * Checks ReadCommandLine from the outside. Read turns a list of strings into the argc and argv
 * that main would receive, so each test works with plain string vectors. The tests cover four
 * things. With no arguments the options are returned and nothing is printed. Help, version and bad
 * input each get an answer with its exit code and text. The help lists every declared option.
 * Random mixes of argument fragments always end in either options or an answer.
 */
#include "app/CommandLine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace vq::test {
namespace {

// The vector is taken by value, so the char pointers into its strings stay valid for the whole
// call, and argv ends with nullptr as main's does.
CommandLineOutcome Read(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), "velquor-location-optimizer");
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  return ReadCommandLine(static_cast<int>(arguments.size()), argv.data());
}

bool StartsWith(const std::string& text, const std::string& start) {
  return text.compare(0, start.size(), start) == 0;
}

// Only the first line of the help text: the cases compare outputs by prefix.
const std::string kUsageLine = "Usage: velquor-location-optimizer [options]\n";

TEST(CommandLine, NoArgumentsOpenTheWindowAndPrintNothing) {
  const CommandLineOutcome outcome = Read({});
  EXPECT_TRUE(outcome.options.has_value());
  EXPECT_EQ(outcome.exitCode, 0);
  EXPECT_EQ(outcome.out, "");
  EXPECT_EQ(outcome.err, "");
}

TEST(CommandLine, TheVersionIsTheProjects) {
  EXPECT_EQ(ProgramVersion(), VQ_EXPECTED_VERSION);
  EXPECT_EQ(VersionText(), "velquor-location-optimizer " VQ_EXPECTED_VERSION "\n");
}

// Every case ends without a window; what it prints, where, and with which exit code.
TEST(CommandLine, AnswersWithoutAWindow) {
  struct Case {
    std::vector<std::string> arguments;
    int exitCode;
    std::string outStart;  // empty: nothing on standard output
    std::string errStart;  // empty: nothing on standard error
  };
  const std::string usageError = "velquor-location-optimizer: ";
  // An unknown option is named without its dashes or value ("--bogus=1" gives 'bogus'). --help
  // wins over --version in either order, but an unknown option after --help still exits with 2.
  const std::vector<Case> cases{
      {{"--help"}, 0, kUsageLine, ""},
      {{"-h"}, 0, kUsageLine, ""},
      {{"--version", "--help"}, 0, kUsageLine, ""},
      {{"--version"}, 0, VersionText(), ""},
      {{"-v"}, 0, VersionText(), ""},
      {{"--bogus"}, 2, "", usageError + "Unknown option 'bogus'.\n" + kUsageLine},
      {{"--bogus=1"}, 2, "", usageError + "Unknown option 'bogus'.\n" + kUsageLine},
      {{"-x"}, 2, "", usageError + "Unknown option 'x'.\n" + kUsageLine},
      {{"--help", "--bogus"}, 2, "", usageError + "Unknown option 'bogus'.\n" + kUsageLine},
      {{"extra"}, 2, "", usageError + "Unexpected argument 'extra'.\n" + kUsageLine},
      {{"--no-path-watch=1"},
       2,
       "",
       usageError + "Unexpected value after '--no-path-watch'.\n" + kUsageLine},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.arguments));
    const CommandLineOutcome outcome = Read(c.arguments);
    EXPECT_FALSE(outcome.options.has_value());
    EXPECT_EQ(outcome.exitCode, c.exitCode);
    EXPECT_TRUE(StartsWith(outcome.out, c.outStart)) << outcome.out;
    // StartsWith always holds for an empty prefix, so this check is what makes an empty
    // expectation demand empty output.
    EXPECT_EQ(outcome.out.empty(), c.outStart.empty()) << outcome.out;
    EXPECT_TRUE(StartsWith(outcome.err, c.errStart)) << outcome.err;
    EXPECT_EQ(outcome.err.empty(), c.errStart.empty()) << outcome.err;
  }
}

TEST(CommandLine, TheHelpListsEveryOptionWithItsDescription) {
  const std::string help = Read({"--help"}).out;
  // The leading spaces and the trailing space make the match an entry of the option list, not a
  // mention elsewhere in the text.
  EXPECT_NE(help.find("  -h, --help "), std::string::npos) << help;
  EXPECT_NE(help.find("  -v, --version "), std::string::npos) << help;
  for (const ValueOption& option : CommandLineOptions()) {
    const std::string names =
        "--" + std::string(option.name) + " <" + std::string(option.valueName) + ">";
    EXPECT_NE(help.find(names), std::string::npos) << help;
    EXPECT_NE(help.find(std::string(option.description)), std::string::npos) << help;
  }
  for (const FlagOption& flag : CommandLineFlags()) {
    EXPECT_NE(help.find("--" + std::string(flag.name) + " "), std::string::npos) << help;
    EXPECT_NE(help.find(std::string(flag.description)), std::string::npos) << help;
  }
  EXPECT_NE(help.find(std::string(kProgramSummary)), std::string::npos) << help;
}

TEST(CommandLine, AnyMixOfArgumentsEndsInAWindowOrAnAnswerAndTheFlagOnlyWhenGiven) {
  const std::vector<std::string> pieces{"--no-path-watch",
                                        "--no-path-watch=0",
                                        "--no-path-watch=",
                                        "--no-path",
                                        "--metrics-dir",
                                        "--metrics-dir=",
                                        "/srv/a",
                                        "-",
                                        "--",
                                        "-v",
                                        "--help",
                                        "x\xff\x01",
                                        "--no-path-watch",
                                        "",
                                        "=",
                                        "--=no-path-watch"};
  // The fixed seed keeps every round reproducible, and SCOPED_TRACE prints the arguments of a
  // failing round.
  std::mt19937 random(7);
  for (int round = 0; round < 3000; ++round) {
    // Between 0 and 4 arguments per round, drawn with repeats from the fragments.
    std::vector<std::string> arguments(random() % 5);
    for (std::string& argument : arguments) argument = pieces[random() % pieces.size()];
    SCOPED_TRACE(testing::PrintToString(arguments));
    const CommandLineOutcome outcome = Read(arguments);
    if (!outcome.options) {
      // Without options the parser answered: 0 for help or version, kUsageExitCode for anything it
      // rejected.
      EXPECT_TRUE(outcome.exitCode == 0 || outcome.exitCode == kUsageExitCode);
      continue;
    }
    EXPECT_EQ(outcome.exitCode, 0);
    // The flag counts where it stands as an option, not as the value of a bare --metrics-dir.
    bool given = false;
    // Only the exact "--no-path-watch" counts as given, and a bare --metrics-dir takes the next
    // argument as its value. So {"--metrics-dir", "--no-path-watch"} expects noPathWatch to be
    // false.
    for (std::size_t i = 0; i < arguments.size(); ++i) {
      if (arguments[i] == "--metrics-dir") {
        ++i;
      } else if (arguments[i] == "--no-path-watch") {
        given = true;
      }
    }
    EXPECT_EQ(outcome.options->noPathWatch, given);
  }
}

}  // namespace
}  // namespace vq::test
