// Incidents found a slice of the file at a time. Every rule that makes an incident looks back
// and ahead a bounded time (the spike window, the join), so finders started a while before a
// slice and run a while past it find exactly the incidents that start in it, as one run over
// the whole segment would. Slices are cut only where the clock separates them: every row
// before a cut is earlier than every row after it, so "starts in the slice" is a matter of
// time alone.

#include <algorithm>
#include <limits>
#include <memory>
#include <queue>

#include "trace/analysis/IncidentSliceRules.h"
#include "trace/analysis/Incidents.h"

namespace vq::trace {
namespace {

constexpr LocalSeconds Earliest = std::numeric_limits<LocalSeconds>::min();
constexpr LocalSeconds Latest = std::numeric_limits<LocalSeconds>::max();

// One clock segment, handing out its incidents a slice at a time.
class SegmentSlices {
 public:
  SegmentSlices(const TraceColumns& columns, const std::vector<TimedBlock>& blocks,
                RowIndex sliceRows)
      : columns_(columns) {
    // A block that starts below the latest time so far is cut where it catches up: from
    // there on it may separate the clock again.
    const RowIndex pieceRows = std::clamp(sliceRows / 4, MinPieceRows, MaxPieceRows);
    LocalSeconds latest = Earliest;
    for (const TimedBlock& block : blocks) {
      RowIndex done = 0;
      if (block.start < latest && latest - block.start < block.rows) {
        done = static_cast<RowIndex>(latest - block.start);
        pieces_.push_back({block.start, block.firstRow, done, false});
      }
      for (; done < block.rows; done += pieceRows) {
        const RowIndex rows = std::min(pieceRows, block.rows - done);
        pieces_.push_back({block.start + done, block.firstRow + done, rows, false});
      }
      latest = std::max(latest, block.start + block.rows);
    }
    const std::size_t n = pieces_.size();
    // hi: the latest end of the pieces before; lo: the earliest start of the piece and those
    // after it.
    std::vector<LocalSeconds> hi(n + 1, Earliest);
    std::vector<LocalSeconds> lo(n + 1, Latest);
    LocalSeconds depth = 0;
    for (std::size_t p = 0; p < n; ++p) {
      hi[p + 1] = std::max(hi[p], pieces_[p].start + pieces_[p].rows);
      if (p > 0) depth = std::max(depth, hi[p] - pieces_[p].start);
    }
    for (std::size_t p = n; p-- > 0;) lo[p] = std::min(lo[p + 1], pieces_[p].start);
    if (depth <= MaxDepthSeconds) {
      for (std::size_t p = 1; p < n; ++p) {
        if (hi[p] <= pieces_[p].start && lo[p] == pieces_[p].start) separators_.push_back(p);
      }
    }
    cuts_.push_back(0);
    std::uint64_t rows = 0;
    for (std::size_t p = 0, s = 0; p < n; ++p) {
      while (s < separators_.size() && separators_[s] < p) ++s;
      if (rows >= sliceRows && s < separators_.size() && separators_[s] == p) {
        cuts_.push_back(p);
        rows = 0;
      }
      rows += pieces_[p].rows;
    }
    cuts_.push_back(n);
  }

  // The next slice's incidents, in order; false when there are no more slices.
  bool Next(IncidentSearch& search, std::vector<Incident>& out) {
    out.clear();
    if (slice_ + 1 >= cuts_.size()) return false;
    const std::size_t first = cuts_[slice_];
    const std::size_t last = cuts_[slice_ + 1];
    ++slice_;
    const LocalSeconds from = first == 0 ? Earliest : pieces_[first].start;
    const LocalSeconds to = last == pieces_.size() ? Latest : pieces_[last].start;
    const std::size_t runFrom = first == 0 ? 0 : LastSeparatorAtOrBefore(from - ContextSeconds);
    LocalSeconds after = to == Latest ? Latest : to + AfterSeconds;
    for (;;) {
      const std::size_t runTo = after == Latest ? pieces_.size() : FirstSeparatorAtOrAfter(after);
      const std::vector<TimedBlock> run(pieces_.begin() + static_cast<std::ptrdiff_t>(runFrom),
                                        pieces_.begin() + static_cast<std::ptrdiff_t>(runTo));
      std::vector<Incident> found = search.Find(columns_, run);
      LocalSeconds lastEnd = Earliest;
      for (const Incident& incident : found) {
        if (incident.start < from || incident.start >= to) continue;
        out.push_back(incident);
        lastEnd = std::max(lastEnd, incident.end);
      }
      if (runTo == pieces_.size() || lastEnd == Earliest ||
          lastEnd + IncidentJoinSeconds + AfterSeconds <= pieces_[runTo].start) {
        return true;
      }
      // One of them may go on past the run: run further, at least twice as far.
      out.clear();
      const LocalSeconds reached = pieces_[runTo].start;
      after = std::max(lastEnd + IncidentJoinSeconds + AfterSeconds,
                       reached + (reached - std::max(from, pieces_[runFrom].start)));
    }
  }

 private:
  // Separators' starts rise with their index: each is later than everything before it.
  std::size_t LastSeparatorAtOrBefore(LocalSeconds t) const {
    const auto it = std::upper_bound(
        separators_.begin(), separators_.end(), t,
        [&](LocalSeconds value, std::size_t p) { return value < pieces_[p].start; });
    return it == separators_.begin() ? 0 : *std::prev(it);
  }
  std::size_t FirstSeparatorAtOrAfter(LocalSeconds t) const {
    const auto it = std::lower_bound(
        separators_.begin(), separators_.end(), t,
        [&](std::size_t p, LocalSeconds value) { return pieces_[p].start < value; });
    return it == separators_.end() ? pieces_.size() : *it;
  }

  const TraceColumns& columns_;
  std::vector<TimedBlock> pieces_;
  std::vector<std::size_t> separators_;  // pieces that separate the clock, in order
  std::vector<std::size_t> cuts_;        // the pieces each slice begins with, and the end
  std::size_t slice_ = 0;
};

struct SegmentStream {
  std::unique_ptr<SegmentSlices> slices;
  std::vector<Incident> held;
  std::size_t next = 0;
  // Moves to the next incident, finding the next slice when this one is used up.
  bool Advance(IncidentSearch& search) {
    ++next;
    while (next >= held.size()) {
      next = 0;
      if (!slices->Next(search, held)) return false;
    }
    return true;
  }
};

}  // namespace

void ForEachIncident(const TraceColumns& columns, const std::vector<TimedBlock>& timeline,
                     const std::function<void(const Incident&)>& each, RowIndex sliceRows,
                     const std::function<void(const Incident&)>& brief) {
  IncidentSearch search;
  std::vector<SegmentStream> segments;
  for (std::size_t b = 0; b < timeline.size();) {
    std::size_t end = b + 1;
    while (end < timeline.size() && !timeline[end].newSegment) ++end;
    const std::vector<TimedBlock> blocks(timeline.begin() + static_cast<std::ptrdiff_t>(b),
                                         timeline.begin() + static_cast<std::ptrdiff_t>(end));
    segments.push_back({std::make_unique<SegmentSlices>(columns, blocks, sliceRows), {}, 0});
    b = end;
  }
  // The segments' clocks overlap where the clock was set back: merged by time, equal ones in
  // file order.
  const auto later = [&](std::size_t x, std::size_t y) {
    const Incident& a = segments[x].held[segments[x].next];
    const Incident& b = segments[y].held[segments[y].next];
    if (IncidentBefore(b, a)) return true;
    return !IncidentBefore(a, b) && y < x;
  };
  std::priority_queue<std::size_t, std::vector<std::size_t>, decltype(later)> queue(later);
  for (std::size_t s = 0; s < segments.size(); ++s) {
    segments[s].next = 0;
    bool any = false;
    while (!any && segments[s].slices->Next(search, segments[s].held)) {
      any = !segments[s].held.empty();
    }
    if (any) queue.push(s);
  }
  while (!queue.empty()) {
    const std::size_t s = queue.top();
    queue.pop();
    const Incident& incident = segments[s].held[segments[s].next];
    if (!IsBriefSpike(incident)) {
      each(incident);
    } else if (brief) {
      brief(incident);
    }
    if (segments[s].Advance(search)) queue.push(s);
  }
}

std::vector<Incident> FindIncidents(const TraceColumns& columns,
                                    const std::vector<TimedBlock>& timeline,
                                    std::vector<Incident>* brief) {
  std::vector<Incident> incidents;
  ForEachIncident(
      columns, timeline, [&](const Incident& incident) { incidents.push_back(incident); },
      IncidentSliceRows,
      [&](const Incident& incident) {
        if (brief) brief->push_back(incident);
      });
  return incidents;
}

}  // namespace vq::trace
