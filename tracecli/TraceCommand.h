#pragma once

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "trace/DateText.h"

namespace vq::tracecli {

// What the program takes from the system it runs on.
struct TraceEnvironment {
  // The measuring program's log path; throws when the documents folder cannot be found.
  std::function<std::string()> defaultLogPath;
  // The user's own short date order, for day and month that nothing in the log tells.
  std::optional<trace::DateOrder> dateOrder;
  // What --help adds below the options: the window's usage, where the program has one.
  std::string moreUsage;
};

// Runs velquor-trace with the arguments after the program's name; returns the exit status:
// 0, or 2 with one line on `err` when the options are wrong or the log cannot be read.
int RunTrace(const std::vector<std::string>& args, const TraceEnvironment& environment,
             std::ostream& out, std::ostream& err);

}  // namespace vq::tracecli
