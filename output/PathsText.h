#pragma once

#include <optional>
#include <string>
#include <vector>

#include "trace/paths/PathHistory.h"
#include "trace/paths/RouteChanges.h"
#include "trace/analysis/Summary.h"

namespace vq::output {

// What --paths prints: per location, the route over the traces in the range as a table of
// hops, where its loss begins, and its route changes.
struct PathsReportInput {
  const trace::PathHistory* history = nullptr;
  const std::vector<trace::RouteChange>* routeChanges = nullptr;  // latencies filled in
  std::string fileName;
  std::uint64_t skippedLines = 0;
  trace::TimeRange range;
  std::optional<std::string> location;  // only this one
};

std::string PathsAsText(const PathsReportInput& input);

}  // namespace vq::output
