#pragma once

#include <optional>
#include <string>

#include "output/HourTable.h"
#include "trace/log/LocalTime.h"

namespace vq::tracecli {

// The size a PNG of the chart may be drawn at, each way.
inline constexpr int MinPngPixels = 64;
inline constexpr int MaxPngPixels = 16384;

enum class OutputFormat { Text, Json };

// What a run shows. Options that ask for more than one leave the last of them here: --help
// and --version before anything, a printed output before the window.
enum class TraceMode { Window, Png, Summary, Json, Report, Paths, Events, Version, Help };

// velquor-trace's options as parsed (programs/trace/TraceOptionTable).
struct TraceOptions {
  TraceMode mode = TraceMode::Window;
  std::optional<std::string> file;  // the log in the documents folder when not given
  OutputFormat format = OutputFormat::Text;
  std::optional<trace::LocalSeconds> from;
  std::optional<trace::LocalSeconds> to;
  // The table by clock hour, of this figure, instead of the summary.
  std::optional<output::HourFigure> byHour;
  bool allIncidents = false;             // the text lists every incident, not only the worst
  std::optional<std::string> location;   // --paths for this location only
  std::optional<std::string> pathsFile;  // the path log beside the log when not given
  // The chart drawn into a PNG without a display, at this size, rather than a window.
  std::optional<std::string> png;
  int width = 1600;
  int height = 900;
  // The HTML report written to this file instead of anything printed.
  std::optional<std::string> report;
};

}  // namespace vq::tracecli
