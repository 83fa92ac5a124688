#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "trace/Incidents.h"
#include "trace/LocalTime.h"
#include "trace/Timeline.h"
#include "trace/TraceColumns.h"

namespace vq::trace {

// [from, to) on the local clock; the whole file by default.
struct TimeRange {
  LocalSeconds from = std::numeric_limits<LocalSeconds>::min();
  LocalSeconds to = std::numeric_limits<LocalSeconds>::max();
  bool Contains(LocalSeconds t) const { return t >= from && t < to; }
  bool Overlaps(LocalSeconds start, LocalSeconds end) const { return start < to && end > from; }
};

struct LocationSummary {
  std::string label;
  std::uint64_t seconds = 0;  // rows in the range
  std::uint64_t samples = 0;  // latencies measured (not stale after a drop, not the first 0)
  std::uint16_t medianMs = 0;
  std::uint16_t p95Ms = 0;
  std::uint16_t maxMs = 0;
  double jitterMs = 0;  // mean absolute difference of samples in consecutive seconds
  std::uint64_t drops = 0;
  double dropsPerHour = 0;
  std::uint64_t lossSeconds = 0;     // seconds in which the drop count rose
  std::uint64_t longestOutageS = 0;  // the longest run of loss seconds in a row
  int rank = 0;                      // 1 is the location to use
};

struct TraceSummary {
  std::array<LocationSummary, SeriesCount> locations;
  std::array<int, SeriesCount> byRank{};  // series, best first
  std::uint64_t runs = 0;
  std::uint64_t coveredS = 0;  // seconds with a row
  std::uint64_t gapS = 0;      // seconds without one between the first row and the last
  std::uint64_t localOutageS = 0;
  std::uint64_t localOutages = 0;
  std::uint64_t skippedLines = 0;
  std::optional<std::uint64_t> firstSkippedLine;
  std::optional<LocalSeconds> first;  // the first row's time and the last one's
  std::optional<LocalSeconds> last;
  std::vector<Incident> incidents;  // those that overlap the range
};

// The summary of the rows in the range, with the incidents (found over the whole file) that
// touch it.
TraceSummary Summarize(const TraceColumns& columns, const std::vector<TimedBlock>& timeline,
                       const std::vector<Incident>& incidents, TimeRange range = {});

// Fewest drops per hour first, where figures within 10 % of each other count as equal; then
// the lowest p95, then the lowest median. A location that never answered comes last.
std::array<int, SeriesCount> RankLocations(const std::array<LocationSummary, SeriesCount>& l);

}  // namespace vq::trace
