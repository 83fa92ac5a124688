#pragma once

#include <string>
#include <vector>

#include "trace/paths/RouteChanges.h"

namespace vq::output {

// "new route from hop 3: 203.0.113.9 -> 198.51.100.7, median 31 -> 44 ms": only where the
// routes part, as a whole route is too long for a cell.
std::string RouteChangeWhere(const trace::RouteChange& change);

// A route change's cells in the text's incident list: start, end, duration, kind, location,
// peak, where.
std::vector<std::string> RouteChangeRow(const trace::RouteChange& change,
                                        const trace::SeriesLabels& labels);

// "1 192.168.1.1, 2 100.64.0.1, 3 203.0.113.9|203.0.113.10": a route on one line.
std::string RouteText(const std::vector<trace::RouteHop>& route);

}  // namespace vq::output
