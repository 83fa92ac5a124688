#pragma once

#include <optional>
#include <string>
#include <vector>

#include "programs/trace/TraceProgram.h"

namespace vq::test {

// What a run of velquor-trace printed, and its exit status.
struct TraceOutcome {
  int status = 0;
  std::string out;
  std::string err;
};

// velquor-trace on `args` (after the program's name), parsed and run as the program does, with
// `defaultLog` as the log in the documents folder (none: the folder cannot be found) and the
// window where one is given; without, as on Windows, a run for the window prints the summary.
TraceOutcome RunTraceCommand(const std::vector<std::string>& args,
                             std::optional<std::string> defaultLog = "unused",
                             traceprogram::WindowRun window = nullptr);

}  // namespace vq::test
