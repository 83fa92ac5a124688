#pragma once

#include <string>

#include "trace/paths/PathHistory.h"
#include "trace/paths/PathVerdict.h"

namespace vq::output {

// "local_network", "on_the_way", "server", "unknown"; "clean" for a clean trace.
const char* PathVerdictName(trace::PathVerdictKind kind);

// "your own network — the router at 192.168.1.1", "hop 4 of 9, 203.0.113.9", ...
std::string PathVerdictText(const trace::PathVerdict& verdict);

// "administratively prohibited", "host unreachable", ...: how a router refused.
const char* RefusalText(trace::HopAnswer answer);

}  // namespace vq::output
