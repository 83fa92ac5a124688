#pragma once

#include <string>

#include "trace/paths/PathHistory.h"
#include "trace/paths/PathVerdict.h"

namespace vq::output {

// "local_network", "on_the_way", "server", "unknown"; "clean" for a clean trace.
const char* PathVerdictName(trace::PathVerdictKind kind);

// "your own network — the router at 192.168.1.1", "hop 4 of 9, 203.0.113.9", ...
std::string PathVerdictText(const trace::PathVerdict& verdict);

// Where an incident happened: the verdict in words, or "unknown (no trace)".
std::string WhereText(const trace::IncidentPath& path);

}  // namespace vq::output
