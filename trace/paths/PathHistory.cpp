#include "trace/paths/PathHistory.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <iterator>
#include <string>

#include "trace/log/LogNames.h"

namespace vq::trace {
namespace {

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

// A port-unreachable "from the server" at a TTL short of the route's known length came from
// nearer by: forged, since a router does not speak for the server's address. Only the
// server's datagram or its host's answer at or past that length reached it.
void DoubtNearerHost(PathTrace& trace, const PathTrace* lastReached) {
  if (!trace.reached || trace.answer != ServerAnswer::PortUnreachable || lastReached == nullptr)
    return;
  if (ServerHopOf(trace) >= ServerHopOf(*lastReached)) return;
  trace.reached = false;
  trace.answer.reset();
}

}  // namespace

std::size_t PathHistory::Append(std::vector<PathTrace> more) {
  const auto earlier = [](const PathTrace& x, const PathTrace& y) { return x.time < y.time; };
  std::stable_sort(more.begin(), more.end(), earlier);
  std::size_t from = traces_.size();
  if (!more.empty() && !traces_.empty() && more.front().time < traces_.back().time) {
    // A trace out of time order (a clock set back): the order among equal times stays the
    // file's, as if all had been read at once.
    from = 0;
    std::move(more.begin(), more.end(), std::back_inserter(traces_));
    std::stable_sort(traces_.begin(), traces_.end(), earlier);
    verdicts_.clear();
    lastReached_.clear();
    lastReachedOf_.clear();
  } else {
    std::move(more.begin(), more.end(), std::back_inserter(traces_));
  }
  lastReached_.reserve(traces_.size());
  verdicts_.reserve(traces_.size());
  for (std::size_t i = from; i < traces_.size(); ++i) {
    const auto found = lastReachedOf_.find(traces_[i].location);
    lastReached_.push_back(found == lastReachedOf_.end() ? NoTrace : found->second);
    DoubtNearerHost(traces_[i], LastReachedBefore(i));
    verdicts_.push_back(JudgeLoss(traces_[i], LastReachedBefore(i)));
    if (traces_[i].reached) lastReachedOf_.insert_or_assign(traces_[i].location, i);
  }
  return from;
}

std::pair<std::size_t, std::size_t> PathHistory::Between(LocalSeconds from, LocalSeconds to) const {
  const auto first =
      std::lower_bound(traces_.begin(), traces_.end(), from,
                       [](const PathTrace& t, LocalSeconds s) { return t.time < s; });
  const auto last = std::lower_bound(first, traces_.end(), to,
                                     [](const PathTrace& t, LocalSeconds s) { return t.time < s; });
  return {static_cast<std::size_t>(first - traces_.begin()),
          static_cast<std::size_t>(last - traces_.begin())};
}

std::optional<int> SeriesOfLabel(const SeriesLabels& labels, std::string_view label) {
  for (int k = 0; k < SeriesCount; ++k) {
    if (labels[k] == label) return k;
  }
  for (int k = 0; k < SeriesCount; ++k) {
    if (WithoutLocationPrefix(labels[k]) == WithoutLocationPrefix(label)) return k;
  }
  return std::nullopt;
}

bool SameLocation(std::string_view traceLabel, std::string_view asked) {
  return EqualIgnoringCase(traceLabel, asked) ||
         EqualIgnoringCase(WithoutLocationPrefix(traceLabel), WithoutLocationPrefix(asked));
}

PathVote MajorityVerdict(const PathHistory& history, const std::vector<std::size_t>& traces,
                         bool byDelay) {
  struct Count {
    std::size_t count = 0;
    std::size_t earliest = 0;
    PathVerdict verdict;
  };
  std::array<Count, 5> counts{};
  std::vector<int> partly;
  for (const std::size_t i : traces) {
    PathVerdict verdict = byDelay ? JudgeDelay(history.Traces()[i], history.LastReachedBefore(i))
                                  : history.LossVerdict(i);
    if (verdict.kind == PathVerdictKind::Clean) {
      partly.insert(partly.end(), verdict.partlyAnswering.begin(), verdict.partlyAnswering.end());
    }
    Count& count = counts[static_cast<std::size_t>(verdict.kind)];
    if (count.count++ == 0) {
      count.earliest = i;
      count.verdict = std::move(verdict);
    }
  }
  const Count* best = nullptr;
  for (const Count& count : counts) {
    if (count.count == 0 || !Locates(count.verdict.kind)) continue;
    if (best == nullptr || count.count > best->count ||
        (count.count == best->count && count.earliest < best->earliest)) {
      best = &count;
    }
  }
  PathVote vote;
  const Count& clean = counts[static_cast<std::size_t>(PathVerdictKind::Clean)];
  if (best != nullptr) {
    vote = {best->verdict, best->count};
  } else if (!traces.empty() && clean.count == traces.size()) {
    vote = {clean.verdict, clean.count};
    std::sort(partly.begin(), partly.end());
    partly.erase(std::unique(partly.begin(), partly.end()), partly.end());
    vote.verdict.partlyAnswering = std::move(partly);
  }
  return vote;
}

IncidentPath JudgeIncident(const Incident& incident, const PathHistory& history,
                           const SeriesLabels& labels) {
  IncidentPath result;
  const auto [first, last] = history.Between(incident.start, incident.end + TraceGraceSeconds);
  for (std::size_t i = first; i < last; ++i) {
    if (incident.kind != IncidentKind::LocalOutage) {
      const std::optional<int> series = SeriesOfLabel(labels, history.Traces()[i].location);
      if (!series || !Concerns(incident, *series)) continue;
    }
    result.traces.push_back(i);
  }
  PathVote vote =
      MajorityVerdict(history, result.traces, incident.kind == IncidentKind::LatencySpike);
  if (vote.verdict.kind != PathVerdictKind::Clean) {
    result.verdict = std::move(vote.verdict);
    result.agreeing = vote.agreeing;
  }
  return result;
}

}  // namespace vq::trace
