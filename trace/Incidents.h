#pragma once

#include <cstdint>
#include <vector>

#include "trace/LocalTime.h"
#include "trace/Timeline.h"
#include "trace/TraceColumns.h"

namespace vq::trace {

// A second in which at least this many of the seven locations had drops is the user's own
// connection failing, not the servers: a local outage second.
inline constexpr int LocalOutageQuorum = 5;
// Spans of the same kind less than this many seconds apart are one incident.
inline constexpr LocalSeconds IncidentJoinSeconds = 3;
// A latency sample is a spike above max(2 x median, median + 50 ms), the median of the
// location's samples in the ten minutes around it: its own clock minute and the five
// minutes before and after it.
inline constexpr LocalSeconds SpikeWindowHalfSeconds = 300;
inline constexpr int SpikeMarginMs = 50;

enum class IncidentKind { LocalOutage, LocationOutage, LatencySpike };

struct Incident {
  IncidentKind kind;
  LocalSeconds start;          // the first second affected
  LocalSeconds end;            // the second after the last one affected
  std::vector<int> locations;  // series 0..6; for a local outage, those that dropped
  std::uint16_t peakMs = 0;    // latency spikes: the highest sample
  LocalSeconds Duration() const { return end - start; }
};

// Every incident in the file, ordered by start.
std::vector<Incident> FindIncidents(const TraceColumns& columns,
                                    const std::vector<TimedBlock>& timeline);

// True when at least the quorum of locations had drops in the row.
bool IsLocalOutage(const DropSecond& drops);

}  // namespace vq::trace
