#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "trace/analysis/Incidents.h"
#include "trace/log/TraceColumns.h"
#include "trace/paths/PathLog.h"
#include "trace/paths/PathVerdict.h"

namespace vq::trace {

// A trace taken this long after an incident's last second still answers for it: the prober
// starts at once, but its first line may carry the next second.
inline constexpr LocalSeconds TraceGraceSeconds = IncidentJoinSeconds;

// The path log's traces in time order, each judged against the last earlier trace of its
// location that reached the server. A trace that says its server's host answered, at a TTL
// short of the route that earlier trace knew, is taken as not reached. The verdicts are
// worked out when asked for: they would take more room than the packed traces.
class PathHistory {
 public:
  PathHistory() = default;
  explicit PathHistory(PackedTraces traces) { Append(std::move(traces)); }
  explicit PathHistory(const std::vector<PathTrace>& traces);

  // Adds traces read later; returns the index from which the history differs from before:
  // its old size when they all come at or after its last trace (only they are judged), 0
  // when one comes earlier and the whole history is sorted and judged again.
  std::size_t Append(PackedTraces more);
  std::size_t Append(const std::vector<PathTrace>& more);

  const PackedTraces& Traces() const { return traces_; }
  PathVerdict LossVerdict(std::size_t i) const;
  PathVerdict DelayVerdict(std::size_t i) const;
  // The location's last trace before trace i that reached the server; none when none.
  std::optional<PathTrace> LastReachedBefore(std::size_t i) const;
  std::optional<std::size_t> LastReachedIndex(std::size_t i) const {
    if (lastReached_[i] == NoTrace) return std::nullopt;
    return lastReached_[i];
  }
  // The traces taken in [from, to), as indices [first, second).
  std::pair<std::size_t, std::size_t> Between(LocalSeconds from, LocalSeconds to) const;

 private:
  static constexpr std::size_t NoTrace = static_cast<std::size_t>(-1);
  PackedTraces traces_;
  std::vector<std::size_t> lastReached_;
  // Each location's last trace so far that reached the server, by the store's location id.
  std::vector<std::size_t> lastReachedOf_;
};

// The series whose label a trace names: the same label, or the same without "Location ".
std::optional<int> SeriesOfLabel(const SeriesLabels& labels, std::string_view label);
// True when `asked` (from the command line) names the trace's location, with or without
// "Location ", in any case.
bool SameLocation(std::string_view traceLabel, std::string_view asked);

// What a number of traces say together: the verdict most of those that locate the trouble
// give (ties to the earliest), as its earliest trace has it; Unknown when none locates it
// and Clean when they all show a clean route. A clean trace's partly answering hops are
// the ones named.
struct PathVote {
  PathVerdict verdict;
  std::size_t agreeing = 0;  // traces that gave it
};
PathVote MajorityVerdict(const PathHistory& history, const std::vector<std::size_t>& traces,
                         bool byDelay);

// What the traces taken during an incident say of where it happened.
struct IncidentPath {
  PathVerdict verdict;  // Clean counts as Unknown here: the traces missed it
  std::size_t agreeing = 0;
  std::vector<std::size_t> traces;  // those taken during it, indices into the history
};

// The traces of the incident's locations (of any for a local outage) taken from its start
// up to a few seconds past its end, judged by loss (by delay for a latency spike); the
// verdict most of them give, ties to the earliest. Unknown without any that tells.
IncidentPath JudgeIncident(const Incident& incident, const PathHistory& history,
                           const SeriesLabels& labels);

}  // namespace vq::trace
