#pragma once

#include <string>

#include "trace/PathText.h"
#include "trace/Summary.h"

namespace vq::trace {

// The summary table, best location first, and the incident list, as aligned text. With the
// path log's findings, where each incident happened and the route changes among them.
std::string SummaryAsText(const TraceSummary& summary, const std::string& fileName,
                          const SummaryPaths* paths = nullptr);

// The same as one JSON object; times are ISO 8601 local times.
std::string SummaryAsJson(const TraceSummary& summary, const std::string& fileName,
                          const SummaryPaths* paths = nullptr);

// "local_outage", "location_outage", "latency_spike".
const char* IncidentKindName(IncidentKind kind);

}  // namespace vq::trace
