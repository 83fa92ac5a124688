/*
 * Keeps a time-ordered history of path traces and judges incidents against it. Append packs and
 * sorts incoming traces and, for each trace, records the last earlier trace of the same location
 * that reached its server; a loss or delay verdict compares a trace with that one. JudgeIncident
 * picks the traces in an incident's time window, filters them by location, and has MajorityVerdict
 * vote their verdicts into one. SeriesOfLabel and SameLocation match location labels between the
 * trace log and the series labels.
 */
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
  // Compares byte by byte; casting to unsigned char keeps tolower defined for bytes above 127.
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

// The verdict kinds that place a problem somewhere; only these can win the majority vote.
bool Locates(PathVerdictKind kind) {
  return kind == PathVerdictKind::LocalNetwork || kind == PathVerdictKind::OnTheWay ||
         kind == PathVerdictKind::Server;
}

// A port-unreachable "from the server" at a TTL short of the route's known length came from
// nearer by: forged, since a router does not speak for the server's address. Only the
// server's datagram or its host's answer at or past that length reached it.
bool NearerThanKnown(const PathTrace& trace, const PathTrace& lastReached) {
  // Compares the hop at which each trace found its server.
  return ServerHopOf(trace) < ServerHopOf(lastReached);
}

}  // namespace

PathHistory::PathHistory(const std::vector<PathTrace>& traces) {
  // Pointers to lastReached bookkeeping start empty, so the whole list is processed from index 0.
  Append(traces);
}

std::size_t PathHistory::Append(const std::vector<PathTrace>& more) {
  PackedTraces packed;
  // Packing first lets both overloads share one path.
  for (const PathTrace& trace : more) packed.push_back(trace);
  return Append(std::move(packed));
}

std::size_t PathHistory::Append(PackedTraces more) {
  // Sorting here keeps the appended batch itself in time order before it is joined to what is
  // held.
  if (!more.IsSortedByTime()) more = more.SortedByTime();
  // From here on, lastReached_ entries exist for indices below `from` and are built for the rest.
  std::size_t from = traces_.size();
  if (traces_.empty()) {
    traces_ = std::move(more);
  } else {
    // Only the batch's first trace needs comparing, since the batch is now sorted.
    const bool earlier = !more.empty() && more.Time(0) < traces_.Time(traces_.size() - 1);
    // Unpacking and repacking each trace moves its texts into the held store's id table.
    for (std::size_t i = 0; i < more.size(); ++i) traces_.push_back(more[i]);
    more.clear();
    if (earlier) {
      // A trace out of time order (a clock set back): the order among equal times stays the
      // file's, as if all had been read at once.
      from = 0;
      traces_ = traces_.SortedByTime();
      // After a full sort indices shift, so both lookup tables are rebuilt from the start.
      lastReached_.clear();
      lastReachedOf_.clear();
    }
  }
  lastReached_.reserve(traces_.size());
  for (std::size_t i = from; i < traces_.size(); ++i) {
    const std::uint32_t location = traces_.LocationId(i);
    // Location ids are dense indices, so the table grows to cover each new id, filling unknowns
    // with NoTrace.
    if (location >= lastReachedOf_.size()) lastReachedOf_.resize(location + 1, NoTrace);
    const std::size_t last = lastReachedOf_[location];
    // Records the last reaching trace before this one; it is pushed before this trace may itself
    // become the latest.
    lastReached_.push_back(last);
    if (!traces_.Reached(i)) continue;
    if (traces_.Answer(i) == ServerAnswer::PortUnreachable && last != NoTrace &&
        NearerThanKnown(traces_[i], traces_[last])) {
      // A forged answer is unmarked as reached and is not taken as the location's latest reaching
      // trace.
      traces_.SetNotReached(i);
      continue;
    }
    // Later traces of this location will be judged against this one.
    lastReachedOf_[location] = i;
  }
  return from;
}

PathVerdict PathHistory::LossVerdict(std::size_t i) const {
  const std::optional<PathTrace> last = LastReachedBefore(i);
  // The judge receives nullptr when the location had no reaching trace before i.
  return JudgeLoss(traces_[i], last ? &*last : nullptr);
}

PathVerdict PathHistory::DelayVerdict(std::size_t i) const {
  const std::optional<PathTrace> last = LastReachedBefore(i);
  return JudgeDelay(traces_[i], last ? &*last : nullptr);
}

std::optional<PathTrace> PathHistory::LastReachedBefore(std::size_t i) const {
  // lastReached_ has an entry for every index once Append has returned.
  if (lastReached_[i] == NoTrace) return std::nullopt;
  return traces_[lastReached_[i]];
}

std::pair<std::size_t, std::size_t> PathHistory::Between(LocalSeconds from, LocalSeconds to) const {
  // Indices searched, not traces: unpacking each one compared would cost far more.
  const auto firstAt = [this](std::size_t begin, LocalSeconds time) {
    std::size_t end = traces_.size();
    while (begin < end) {
      const std::size_t middle = begin + (end - begin) / 2;
      if (traces_.Time(middle) < time) {
        begin = middle + 1;
      } else {
        end = middle;
      }
    }
    return begin;
  };
  const std::size_t first = firstAt(0, from);
  // The range is half-open: with times 10, 20, 20, 30, from 20 to 30 gives indices 1 to 3; the
  // second search starts at `first` since `to` cannot come before it.
  return {first, firstAt(first, to)};
}

std::optional<int> SeriesOfLabel(const SeriesLabels& labels, std::string_view label) {
  // An exact label wins over a match with the location prefix removed, and both compare
  // case-sensitively.
  for (int k = 0; k < SeriesCount; ++k) {
    if (labels[k] == label) return k;
  }
  for (int k = 0; k < SeriesCount; ++k) {
    if (WithoutLocationPrefix(labels[k]) == WithoutLocationPrefix(label)) return k;
  }
  return std::nullopt;
}

bool SameLocation(std::string_view traceLabel, std::string_view asked) {
  // Unlike SeriesOfLabel, this match ignores case.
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
  // One slot per verdict kind, indexed by the kind's value, so the kinds must number five or
  // fewer.
  std::array<Count, 5> counts{};
  std::vector<int> partly;
  for (const std::size_t i : traces) {
    PathVerdict verdict = byDelay ? history.DelayVerdict(i) : history.LossVerdict(i);
    if (verdict.kind == PathVerdictKind::Clean) {
      // Collects from every clean verdict, since only the first verdict of each kind is kept
      // below.
      partly.insert(partly.end(), verdict.partlyAnswering.begin(), verdict.partlyAnswering.end());
    }
    Count& count = counts[static_cast<std::size_t>(verdict.kind)];
    // Keeps the first verdict of each kind and its trace index, to break ties and serve as the
    // vote's verdict.
    if (count.count++ == 0) {
      count.earliest = i;
      count.verdict = std::move(verdict);
    }
  }
  const Count* best = nullptr;
  for (const Count& count : counts) {
    if (count.count == 0 || !Locates(count.verdict.kind)) continue;
    // Most votes wins; on a tie the kind whose first trace has the smaller index wins, e.g. three
    // Server first seen at trace 4 beat three OnTheWay first seen at trace 7.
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
    // The partly answering list is the sorted union over all clean traces, each entry once.
    vote.verdict.partlyAnswering = std::move(partly);
  }
  return vote;
}

IncidentPath JudgeIncident(const Incident& incident, const PathHistory& history,
                           const SeriesLabels& labels) {
  IncidentPath result;
  // Traces up to TraceGraceSeconds after the incident's end still count, the range being half-open
  // at that end.
  const auto [first, last] = history.Between(incident.start, incident.end + TraceGraceSeconds);
  for (std::size_t i = first; i < last; ++i) {
    // A local outage takes traces of every location; other incidents only those whose label maps
    // to a series they concern.
    if (incident.kind != IncidentKind::LocalOutage) {
      const std::optional<int> series = SeriesOfLabel(labels, history.Traces().Location(i));
      if (!series || !Concerns(incident, *series)) continue;
    }
    result.traces.push_back(i);
  }
  PathVote vote =
      MajorityVerdict(history, result.traces, incident.kind == IncidentKind::LatencySpike);
  // A clean vote leaves the result's verdict at its default, though the traces looked at are still
  // listed.
  if (vote.verdict.kind != PathVerdictKind::Clean) {
    result.verdict = std::move(vote.verdict);
    result.agreeing = vote.agreeing;
  }
  return result;
}

}  // namespace vq::trace
