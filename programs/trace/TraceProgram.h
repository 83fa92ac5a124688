#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "tracecli/TraceCommand.h"

namespace vq::traceprogram {

// The window's part of a run, where the program has one (programs/trace/WindowMain).
using WindowRun = tracecli::TraceResult (*)(const tracecli::TraceOptions& options,
                                            const tracecli::TraceEnvironment& environment,
                                            std::ostream& out, std::ostream& err);

// velquor-trace on the arguments after its name: the usage, the version, the printed outputs
// and, through `window`, the window and its PNG. Without a window, as on Windows, a run for
// the window prints the summary. Returns the exit status; a failure is one line on `err`.
int RunTraceProgram(const std::vector<std::string>& args,
                    const tracecli::TraceEnvironment& environment, std::ostream& out,
                    std::ostream& err, WindowRun window = nullptr);

}  // namespace vq::traceprogram
