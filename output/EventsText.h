#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "output/EventJson.h"
#include "trace/time/TimeRanges.h"

namespace vq::output {

// What `velquor-trace --events` prints: the event log's events in the range, in the file's
// order, each as the desktop was told it (its summary, the body beneath), with whether it
// was shown.
std::string EventsAsText(const std::vector<EventEntry>& entries, const std::string& file,
                         std::uint64_t skippedLines, const trace::TimeRange& range);

}  // namespace vq::output
