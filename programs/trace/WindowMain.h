#pragma once

#include <ostream>

#include "tracecli/TraceCommand.h"

namespace vq::traceprogram {

// velquor-trace with its window: opens the trace window on the log, or with --png draws the
// chart into a file without a display. Without a display and without --png it says so on
// `err` and prints the summary on `out` instead.
tracecli::TraceResult RunTraceWindow(const tracecli::TraceOptions& options,
                                     const tracecli::TraceEnvironment& environment,
                                     std::ostream& out, std::ostream& err);

}  // namespace vq::traceprogram
