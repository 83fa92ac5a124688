#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vq {

// What the command line asks of the window it opens. Each field belongs to one option that
// carries a value and stays at its default when that option is not given.
struct ProgramOptions {
  std::string metricsFolder;  // --metrics-dir: where the Prometheus text file goes
  bool noPathWatch = false;   // --no-path-watch: no tracing of the paths to the servers
  bool noAlerts = false;      // --no-alerts: no desktop notifications
};

// An option that carries a value, given as `--name VALUE` or `--name=VALUE`. A new option is
// one row of CommandLineOptions() and one field of ProgramOptions.
struct ValueOption {
  std::string_view name;         // without the leading dashes
  std::string_view valueName;    // as the help shows it, e.g. "DIR"
  std::string_view description;  // one line for the help
  // Takes the value into its field; returns why the value is refused, empty when taken.
  std::string (*store)(ProgramOptions& options, std::string_view value);
};

// The options beyond --help and --version, which every program of ours has.
std::span<const ValueOption> CommandLineOptions();

// An option without a value, given as `--name`. A new one is one row of CommandLineFlags() and
// one field of ProgramOptions.
struct FlagOption {
  std::string_view name;         // without the leading dashes
  std::string_view description;  // one line for the help
  void (*set)(ProgramOptions& options);
};
std::span<const FlagOption> CommandLineFlags();

// The name the program runs under and its version, as --help and --version print them.
inline constexpr std::string_view kProgramName = "velquor-location-optimizer";
std::string_view ProgramVersion();
std::string VersionText();
// The lines under the usage line of --help.
inline constexpr std::string_view kProgramSummary =
    "Measures every second how well this network reaches the seven Velquor IAX2\n"
    "server locations, shows the figures in a window and logs them to\n"
    "vq_analytics.csv in the documents folder. To say where along the way a loss\n"
    "begins, it also traces the route to each server every 10 minutes and when it\n"
    "drops: probes with rising TTL (UDP to port 4569 on Linux, ICMP echo on\n"
    "Windows), one trace at a time, logged to vq_paths.jsonl beside the log.\n"
    "Outages, heavy loss and route changes are shown as desktop notifications\n"
    "as they happen and logged to vq_events.jsonl beside the log.";

// What reading the command line decided: open the window with `options`, or, when they are
// empty, print `out` and `err` and end with `exitCode` without opening any window.
struct CommandLineOutcome {
  std::optional<ProgramOptions> options;
  int exitCode = 0;
  std::string out;
  std::string err;
};

// The exit code for a command line that cannot be understood.
inline constexpr int kUsageExitCode = 2;

// Reads the arguments after the program name. Prints nothing: the outcome holds the text.
CommandLineOutcome ReadCommandLine(int argc, char** argv);

// Prints an outcome's texts where the user sees them; returns its exit code.
int ShowCommandLineText(const CommandLineOutcome& outcome);

}  // namespace vq
