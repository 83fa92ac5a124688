#pragma once

#include <string_view>

namespace vq::trace {

// The measuring program writes under these names and velquor-trace looks for them: a
// difference between the two would leave the reader finding nothing.
inline constexpr const char* AnalyticsLogFileName = "vq_analytics.csv";
inline constexpr const char* PathLogFileName = "vq_paths.jsonl";
inline constexpr const char* EventLogFileName = "vq_events.jsonl";
inline constexpr const char* HopLogFileName = "vq_hops.csv";

// What the built-in locations' labels start with; people, the metrics and the path log's
// lookups name a location without it just as well.
inline constexpr std::string_view LocationLabelPrefix = "Location ";

inline std::string_view WithoutLocationPrefix(std::string_view label) {
  return label.starts_with(LocationLabelPrefix) ? label.substr(LocationLabelPrefix.size()) : label;
}

}  // namespace vq::trace
