#pragma once

#include "trace/analysis/Incidents.h"

namespace vq::output {

// "local_outage", "location_outage", "latency_spike": the JSON's names.
const char* IncidentKindName(trace::IncidentKind kind);
// "local outage", ...: the text's incident list.
const char* IncidentKindText(trace::IncidentKind kind);
// "Local outage", ...: where it begins a cell or a caption, in the report and the window.
const char* IncidentKindTitle(trace::IncidentKind kind);

}  // namespace vq::output
