/*
 * Holds the tables of flags and value options, their value checks, and the version text.
 */
#include "app/CommandLine.h"

#include <array>

#include "Version.h"

namespace vq {

namespace {

std::string StoreMetricsFolder(ProgramOptions& options, std::string_view value) {
  // An empty folder is refused; an empty return means the value was taken.
  if (value.empty()) return "a folder is needed";
  options.metricsFolder = value;
  return {};
}

}  // namespace

std::span<const FlagOption> CommandLineFlags() {
  // Static storage, so the returned spans stay valid for the whole run.
  static constexpr std::array<FlagOption, 2> flags{{
      {"no-path-watch", "Traces no routes to the servers (or VQ_PATH_WATCH=0).",
       [](ProgramOptions& options) { options.noPathWatch = true; }},
      {"no-alerts", "Shows no desktop notifications (or VQ_ALERTS=0).",
       [](ProgramOptions& options) { options.noAlerts = true; }},
  }};
  return flags;
}

std::span<const ValueOption> CommandLineOptions() {
  static constexpr std::array<ValueOption, 1> options{{
      // One line in the help, which wraps after 79 columns.
      {"metrics-dir", "DIR", "Writes DIR/velquor.prom each second (or VQ_METRICS_DIR).",
       StoreMetricsFolder},
  }};
  return options;
}

std::string_view ProgramVersion() {
  return ReleaseVersion;
}

std::string VersionText() {
  // Name and version separated by a space, ending in a newline.
  return std::string(kProgramName) + " " + std::string(ProgramVersion()) + "\n";
}

}  // namespace vq
