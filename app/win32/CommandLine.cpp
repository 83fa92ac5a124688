/*
 * Parses the command line against the shared flag and value option tables, which also build the
 * help text, so a new table entry needs no change here. Any bad argument returns at once with its
 * usage error and the help. Help and version take effect only after the whole line has been read.
 */
#include "app/CommandLine.h"

#include <algorithm>
#include <string>
#include <vector>

namespace vq {
namespace {

// The help, laid out as on Linux: the option names in one column, their descriptions beside.
std::string HelpText() {
  struct Row {
    std::string names;
    std::string_view description;
  };
  std::vector<Row> rows{{"-h, --help", "Displays this help and exits."},
                        {"-v, --version", "Displays the version and exits."}};
  for (const FlagOption& flag : CommandLineFlags()) {
    rows.push_back({"--" + std::string(flag.name), flag.description});
  }
  for (const ValueOption& option : CommandLineOptions()) {
    rows.push_back({"--" + std::string(option.name) + " <" + std::string(option.valueName) + ">",
                    option.description});
  }
  std::size_t width = 0;
  for (const Row& row : rows) width = std::max(width, row.names.size());
  std::string text = "Usage: " + std::string(kProgramName) + " [options]\n" +
                     std::string(kProgramSummary) + "\n\nOptions:\n";
  for (const Row& row : rows) {
    // Each row is padded to the longest names plus two spaces: with a width of 14, a 10-character
    // name gets six spaces.
    text += "  " + row.names + std::string(width - row.names.size() + 2, ' ') +
            std::string(row.description) + "\n";
  }
  return text;
}

const FlagOption* FindFlag(std::string_view name) {
  for (const FlagOption& flag : CommandLineFlags()) {
    if (flag.name == name) return &flag;
  }
  return nullptr;
}

const ValueOption* FindValueOption(std::string_view name) {
  for (const ValueOption& option : CommandLineOptions()) {
    if (option.name == name) return &option;
  }
  return nullptr;
}

CommandLineOutcome UsageError(const std::string& error) {
  CommandLineOutcome outcome;
  outcome.exitCode = kUsageExitCode;
  outcome.err = std::string(kProgramName) + ": " + error + "\n" + HelpText();
  return outcome;
}

}  // namespace

// The same options and the same answers as the Linux program, read by hand: this program
// carries no toolkit that would parse them.
CommandLineOutcome ReadCommandLine(int argc, char** argv) {
  bool help = false;
  bool version = false;
  ProgramOptions options;
  // Starts at 1 because argv[0] is the program's name.
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument == "-h" || argument == "--help") {
      help = true;
    } else if (argument == "-v" || argument == "--version") {
      version = true;
    } else if (argument.starts_with("--") && argument.size() > 2) {
      const std::string_view nameAndValue = argument.substr(2);
      const std::size_t equals = nameAndValue.find('=');
      // Without '=', find gives npos and substr keeps the whole rest as the name, so
      // "--name=value" and "--name value" both reach the same option.
      const std::string_view name = nameAndValue.substr(0, equals);
      // Flags are looked up before value options, so a flag hides a value option of the same name;
      // a flag given "=value" is refused.
      if (const FlagOption* flag = FindFlag(name)) {
        if (equals != std::string_view::npos) {
          return UsageError("Unexpected value after '--" + std::string(name) + "'.");
        }
        flag->set(options);
        continue;
      }
      const ValueOption* option = FindValueOption(name);
      if (option == nullptr) return UsageError("Unknown option '" + std::string(name) + "'.");
      std::string_view value;
      if (equals != std::string_view::npos) {
        value = nameAndValue.substr(equals + 1);
      } else if (i + 1 < argc) {
        value = argv[++i];
      } else {
        return UsageError("Missing value after '" + std::string(argument) + "'.");
      }
      const std::string refusal = option->store(options, value);
      // An empty string from store means the value was accepted; otherwise its text becomes the
      // reason in the message.
      if (!refusal.empty()) {
        return UsageError("Invalid value for '--" + std::string(name) + "': " + refusal + ".");
      }
    } else if (argument.starts_with("-") && argument.size() > 1) {
      return UsageError("Unknown option '" + std::string(argument.substr(1)) + "'.");
    } else {
      return UsageError("Unexpected argument '" + std::string(argument) + "'.");
    }
  }
  CommandLineOutcome outcome;
  // Help wins over version, and either one drops the parsed options; since errors returned
  // earlier, "-h --bogus" still ends in a usage error.
  if (help) {
    outcome.out = HelpText();
  } else if (version) {
    outcome.out = VersionText();
  } else {
    outcome.options = options;
  }
  return outcome;
}

}  // namespace vq
