#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tracecli/TraceOptions.h"

namespace vq::traceprogram {

enum class OptionValue {
  None,
  Required,  // `--name value` or `--name=value`
  // May be left out: only a value it takes is taken from the next argument.
  Optional,
};

// One option of velquor-trace: what the parse, the usage and the choice of mode know of it.
struct TraceOption {
  std::string_view name;
  OptionValue value;
  // What giving it asks for; Window where it only shapes what another option asks for.
  tracecli::TraceMode mode;
  // Its lines in --help; empty where the window's part of the usage tells of it.
  std::string_view usage;
  // Stores the value (none for an option without one) or says what is wrong with it.
  std::optional<std::string> (*take)(tracecli::TraceOptions& options,
                                     const std::optional<std::string>& value);
};

std::span<const TraceOption> TraceOptionTable();

// The options, or the one line that says what is wrong with them.
struct ParsedOptions {
  std::optional<tracecli::TraceOptions> options;
  std::string error;
};

// The arguments after the program's name.
ParsedOptions ParseTraceOptions(const std::vector<std::string>& args);

// What --help prints: with the window's part where the program has the window.
std::string TraceUsage(bool withWindow);

}  // namespace vq::traceprogram
