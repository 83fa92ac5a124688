#pragma once

#include <functional>
#include <optional>
#include <ostream>
#include <string>

#include "trace/log/DateText.h"
#include "tracecli/TraceOptions.h"

namespace vq::tracecli {

// What the program takes from the system it runs on.
struct TraceEnvironment {
  // The measuring program's log path; throws when the documents folder cannot be found.
  std::function<std::string()> defaultLogPath;
  // The user's own short date order, for day and month that nothing in the log tells.
  std::optional<trace::DateOrder> dateOrder;
};

// How a run ended: the exit status, and with a failure the one line that says why, without
// the program's name in front (the console and a message box put it differently).
struct TraceResult {
  int status = 0;
  std::string message;
  // With success: one line on what was left out (the path log beside the log), or empty.
  std::string notice;
};

// The printed outputs: the summary as text, by hour or as JSON, the HTML report and the
// paths; a run for the window prints the summary, as where there is no window. Status 0, or
// 2 when the options do not go together or the log cannot be read. --help and --version are
// the program's own (programs/trace).
TraceResult RunTrace(const TraceOptions& options, const TraceEnvironment& environment,
                     std::ostream& out);

}  // namespace vq::tracecli
