#pragma once

#include <string>
#include <vector>

namespace vq::viewer {

// True unless the arguments ask for the printed summary (--summary, --format), --help or
// --version: those stay with the command line. Both read the same options (TraceOptions).
bool WantsWindow(const std::vector<std::string>& args);

extern const char* const WindowUsage;

}  // namespace vq::viewer
