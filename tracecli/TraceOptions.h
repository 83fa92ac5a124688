#pragma once

#include <optional>
#include <string>
#include <vector>

#include "trace/LocalTime.h"

namespace vq::tracecli {

enum class OutputFormat { Text, Json };

struct TraceOptions {
  std::optional<std::string> file;  // the log in the documents folder when not given
  bool summary = false;
  OutputFormat format = OutputFormat::Text;
  std::optional<trace::LocalSeconds> from;
  std::optional<trace::LocalSeconds> to;
  bool help = false;
  bool version = false;
};

// The options, or the one line that says what is wrong with them.
struct ParsedOptions {
  std::optional<TraceOptions> options;
  std::string error;
};

// `--name value` and `--name=value` alike; the arguments after the program's name.
ParsedOptions ParseTraceOptions(const std::vector<std::string>& args);

extern const char* const TraceUsage;

}  // namespace vq::tracecli
