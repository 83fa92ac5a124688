/*
 * Runs the trace program in-process with captured streams and a default-log lookup that returns
 * the given path or throws, then packs the exit status and both outputs into a TraceOutcome.
 */
#include "tests/support/TraceRun.h"

#include <sstream>
#include <stdexcept>

namespace vq::test {

TraceOutcome RunTraceCommand(const std::vector<std::string>& args,
                             std::optional<std::string> defaultLog,
                             traceprogram::WindowRun window) {
  tracecli::TraceEnvironment environment;
  environment.defaultLogPath = [defaultLog] {
    if (!defaultLog) throw std::runtime_error("the documents folder cannot be determined");
    return *defaultLog;
  };
  std::ostringstream out;
  std::ostringstream err;
  const int status = traceprogram::RunTraceProgram(args, environment, out, err, window);
  return {status, out.str(), err.str()};
}

}  // namespace vq::test
