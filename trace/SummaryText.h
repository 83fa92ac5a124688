#pragma once

#include <string>

#include "trace/Summary.h"

namespace vq::trace {

// The summary table, best location first, and the incident list, as aligned text.
std::string SummaryAsText(const TraceSummary& summary, const std::string& fileName);

// The same as one JSON object; times are ISO 8601 local times.
std::string SummaryAsJson(const TraceSummary& summary, const std::string& fileName);

// "local_outage", "location_outage", "latency_spike".
const char* IncidentKindName(IncidentKind kind);

}  // namespace vq::trace
