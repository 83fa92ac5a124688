#pragma once

#include <optional>
#include <string>
#include <vector>

#include "trace/LocalTime.h"
#include "tracecli/OutputNames.h"

namespace vq::tracecli {

// The size a PNG of the chart may be drawn at, each way.
inline constexpr int MinPngPixels = 64;
inline constexpr int MaxPngPixels = 16384;

enum class OutputFormat { Text, Json };

struct TraceOptions {
  std::optional<std::string> file;  // the log in the documents folder when not given
  bool summary = false;
  OutputFormat format = OutputFormat::Text;
  std::optional<trace::LocalSeconds> from;
  std::optional<trace::LocalSeconds> to;
  // The table by clock hour, of this figure, instead of the summary.
  std::optional<trace::HourFigure> byHour;
  bool allIncidents = false;  // the text lists every incident, not only the worst
  // The route to each location, from the path log, rather than the summary.
  bool paths = false;
  std::optional<std::string> location;   // --paths for this location only
  std::optional<std::string> pathsFile;  // the path log beside the log when not given
  bool help = false;
  bool version = false;
  // The chart drawn into a PNG without a display, at this size, rather than a window.
  std::optional<std::string> png;
  int width = 1600;
  int height = 900;
  // The HTML report written to this file instead of anything printed.
  std::optional<std::string> report;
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
