#pragma once

#include <cstddef>
#include <vector>

#include "trace/analysis/Incidents.h"

namespace vq::trace {

// The incidents a list shows when it cannot show all: the worst by Incident::Weight (the
// earlier first among equals), as indices in time order. The summary keeps the same ones
// when there are too many to keep.
std::vector<std::size_t> WorstIncidents(const std::vector<Incident>& incidents, std::size_t count);

}  // namespace vq::trace
