#pragma once

#include "tracecli/TraceCommand.h"

namespace vq::viewer {

// velquor-trace with its window: opens the trace window on the log, or with --png draws the
// chart into a file without a display. Exit status 0, or 2 with one line on stderr.
int RunTraceWindow(int argc, char** argv, const tracecli::TraceEnvironment& environment);

}  // namespace vq::viewer
