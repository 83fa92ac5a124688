#pragma once

#include <optional>
#include <string>
#include <vector>

#include "trace/LocalTime.h"

namespace vq::viewer {

// velquor-trace [FILE] [--png OUT.png [--from TIME] [--to TIME] [--width W] [--height H]]
struct WindowOptions {
  std::optional<std::string> file;
  std::optional<std::string> png;
  std::optional<trace::LocalSeconds> from;
  std::optional<trace::LocalSeconds> to;
  int width = 1600;
  int height = 900;
};

struct ParsedWindowOptions {
  std::optional<WindowOptions> options;
  std::string error;
};

// True unless the arguments ask for the printed summary (--summary, --format), --help or
// --version: those stay with the command line.
bool WantsWindow(const std::vector<std::string>& args);

// `--name value` and `--name=value` alike.
ParsedWindowOptions ParseWindowOptions(const std::vector<std::string>& args);

extern const char* const WindowUsage;

}  // namespace vq::viewer
