/*
 * Holds path traces sorted by time, and judges which part of the path an incident lies on. The
 * constructor walks the traces in time order, remembering for each location the last trace that
 * reached its host. Each trace's loss verdict is then judged against that earlier reaching trace.
 * JudgeIncident takes the traces inside the incident's window plus a grace period and keeps those
 * for locations the incident concerns, or all of them for a local outage. Their verdicts then
 * vote.
 */
#include "trace/PathHistory.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <map>
#include <string>

namespace vq::trace {
namespace {

constexpr std::string_view LabelPrefix = "Location ";

// Strips a leading "Location " only where present, so "Location A" and "A" both become "A".
std::string_view WithoutPrefix(std::string_view label) {
  return label.substr(0, LabelPrefix.size()) == LabelPrefix ? label.substr(LabelPrefix.size())
                                                            : label;
}

// Unequal lengths fail before any byte is compared; bytes are cast to unsigned char so values
// above 127 are valid tolower input.
bool EqualIgnoringCase(std::string_view x, std::string_view y) {
  return x.size() == y.size() && std::equal(x.begin(), x.end(), y.begin(), [](char a, char b) {
           return std::tolower(static_cast<unsigned char>(a)) ==
                  std::tolower(static_cast<unsigned char>(b));
         });
}

// The one place that reads which locations an incident concerns.
bool Concerns(const Incident& incident, int series) {
  return std::find(incident.locations.begin(), incident.locations.end(), series) !=
         incident.locations.end();
}

bool Locates(PathVerdictKind kind) {
  return kind == PathVerdictKind::LocalNetwork || kind == PathVerdictKind::OnTheWay ||
         kind == PathVerdictKind::Server;
}

}  // namespace

PathHistory::PathHistory(std::vector<PathTrace> traces) : traces_(std::move(traces)) {
  // A stable sort keeps the file order among traces with the same time, so the later one in the
  // file becomes the last reaching one.
  std::stable_sort(traces_.begin(), traces_.end(),
                   [](const PathTrace& x, const PathTrace& y) { return x.time < y.time; });
  std::map<std::string, std::size_t, std::less<>> lastReached;
  lastReached_.reserve(traces_.size());
  verdicts_.reserve(traces_.size());
  for (std::size_t i = 0; i < traces_.size(); ++i) {
    const auto found = lastReached.find(traces_[i].location);
    // Looked up before this trace is recorded, so a trace is never its own predecessor; NoTrace
    // when the location has not reached before.
    lastReached_.push_back(found == lastReached.end() ? NoTrace : found->second);
    verdicts_.push_back(JudgeLoss(traces_[i], LastReachedBefore(i)));
    // Only traces that reached their host move the marker, so a run of failures all compare
    // against the same earlier success.
    if (traces_[i].reached) lastReached[traces_[i].location] = i;
  }
}

std::pair<std::size_t, std::size_t> PathHistory::Between(LocalSeconds from, LocalSeconds to) const {
  // Half-open window: first is the first trace at or after `from`, last the first at or after
  // `to`; the second search starts at first since the traces are sorted.
  const auto first =
      std::lower_bound(traces_.begin(), traces_.end(), from,
                       [](const PathTrace& t, LocalSeconds s) { return t.time < s; });
  const auto last = std::lower_bound(first, traces_.end(), to,
                                     [](const PathTrace& t, LocalSeconds s) { return t.time < s; });
  return {static_cast<std::size_t>(first - traces_.begin()),
          static_cast<std::size_t>(last - traces_.begin())};
}

// An exact label match wins over one with the prefix stripped, e.g. asking "A" against the label
// "Location A" matches only in the second pass.
std::optional<int> SeriesOfLabel(const SeriesLabels& labels, std::string_view label) {
  for (int k = 0; k < SeriesCount; ++k) {
    if (labels[k] == label) return k;
  }
  for (int k = 0; k < SeriesCount; ++k) {
    if (WithoutPrefix(labels[k]) == WithoutPrefix(label)) return k;
  }
  return std::nullopt;
}

bool SameLocation(std::string_view traceLabel, std::string_view asked) {
  return EqualIgnoringCase(traceLabel, asked) ||
         EqualIgnoringCase(WithoutPrefix(traceLabel), WithoutPrefix(asked));
}

IncidentPath JudgeIncident(const Incident& incident, const PathHistory& history,
                           const SeriesLabels& labels) {
  IncidentPath result;
  // The window end is extended by TraceGraceSeconds so traces taken just after the incident still
  // count.
  const auto [first, last] = history.Between(incident.start, incident.end + TraceGraceSeconds);
  struct Vote {
    int count = 0;
    std::size_t earliest = 0;
    PathVerdict verdict;
  };
  // One slot per PathVerdictKind, indexed by the kind's value.
  std::array<Vote, 5> votes{};
  for (std::size_t i = first; i < last; ++i) {
    const PathTrace& trace = history.Traces()[i];
    if (incident.kind != IncidentKind::LocalOutage) {
      const std::optional<int> series = SeriesOfLabel(labels, trace.location);
      if (!series || !Concerns(incident, *series)) continue;
    }
    result.traces.push_back(i);
    PathVerdict verdict = incident.kind == IncidentKind::LatencySpike
                              ? JudgeDelay(trace, history.LastReachedBefore(i))
                              : history.LossVerdict(i);
    Vote& vote = votes[static_cast<std::size_t>(verdict.kind)];
    // Only the first trace of each kind keeps its verdict, so a vote is represented by its
    // earliest trace.
    if (vote.count++ == 0) {
      vote.earliest = i;
      vote.verdict = std::move(verdict);
    }
  }
  const Vote* best = nullptr;
  for (const Vote& vote : votes) {
    // Kinds other than LocalNetwork, OnTheWay and Server never win; a tie in count goes to the
    // kind whose first trace came earlier.
    if (vote.count == 0 || !Locates(vote.verdict.kind)) continue;
    if (best == nullptr || vote.count > best->count ||
        (vote.count == best->count && vote.earliest < best->earliest)) {
      best = &vote;
    }
  }
  // Without a locating vote, the result keeps its default verdict but still lists the matching
  // traces.
  if (best != nullptr) result.verdict = best->verdict;
  return result;
}

}  // namespace vq::trace
