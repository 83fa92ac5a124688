/*
 * Finds the file's incidents: outages from the rows with drops, and latency spikes measured
 * against a sliding median of each series. Each kind of incident feeds a SpanJoiner, which merges
 * the affected seconds into spans and appends each closed span to one shared output vector.
 * FindIncidents runs the outage pass, then one spike pass per series, then sorts everything by
 * start.
 */
#include "trace/Incidents.h"

#include <algorithm>
#include <array>
#include <memory>

#include "trace/RowCursor.h"

namespace vq::trace {
namespace {

// Gathers affected seconds, in file order, into spans joined across short breaks.
class SpanJoiner {
 public:
  SpanJoiner(IncidentKind kind, std::vector<int> locations, std::vector<Incident>& out)
      : kind_(kind), locations_(std::move(locations)), out_(out) {}
  // Closing on destruction emits the span still open, so `out_` must outlive the joiner.
  ~SpanJoiner() { Close(); }
  SpanJoiner(const SpanJoiner&) = delete;
  SpanJoiner& operator=(const SpanJoiner&) = delete;

  void Add(LocalSeconds t, std::uint16_t latency = 0) {
    // A second joins the open span when it lies under IncidentJoinSeconds past its end: for span
    // [10,12), t=14 gives 14-12=2 and the span becomes [10,15), while t=15 starts a new span. A t
    // before start_ also starts a new one, so seconds must arrive in time order.
    if (open_ && t >= start_ && t - end_ < IncidentJoinSeconds) {
      end_ = std::max(end_, t + 1);
      peak_ = std::max(peak_, latency);
      return;
    }
    Close();
    open_ = true;
    start_ = t;
    end_ = t + 1;
    peak_ = latency;
  }
  void Close() {
    if (open_) out_.push_back({kind_, start_, end_, locations_, peak_});
    open_ = false;
  }

 private:
  IncidentKind kind_;
  std::vector<int> locations_;
  std::vector<Incident>& out_;
  bool open_ = false;
  LocalSeconds start_ = 0;
  LocalSeconds end_ = 0;
  std::uint16_t peak_ = 0;
};

// The median of a sliding window of latencies: a count per millisecond value and a marker
// that moves a few values at a time as samples come and go.
class SlidingMedian {
 public:
  // One 16-bit count per possible latency value, kept on the heap.
  SlidingMedian() : counts_(std::make_unique<std::array<std::uint16_t, 65536>>()) {}
  void Add(std::uint16_t x) {
    ++(*counts_)[x];
    ++n_;
    // Keeps below_ equal to the number of samples under the marker, which Median relies on when it
    // moves the marker.
    if (x < median_) ++below_;
  }
  void Remove(std::uint16_t x) {
    --(*counts_)[x];
    --n_;
    if (x < median_) --below_;
  }
  bool Empty() const { return n_ == 0; }
  // The lower median of the samples in the window; the window must not be empty.
  std::uint16_t Median() {
    // k is the zero-based index of the lower median: for four samples k=1, the second smallest.
    const std::uint32_t k = (n_ - 1) / 2;
    const auto& counts = *counts_;
    while (below_ > k) {
      --median_;
      below_ -= counts[median_];
    }
    // Walks the marker up until the samples below it plus those at it pass index k: for {5,7,7,9}
    // from marker 0, 5 is passed (below_=1), then 6, then 7 covers index 1, giving 7.
    while (below_ + counts[median_] <= k) {
      below_ += counts[median_];
      ++median_;
    }
    return median_;
  }

 private:
  std::unique_ptr<std::array<std::uint16_t, 65536>> counts_;
  std::uint32_t n_ = 0;
  std::uint32_t below_ = 0;  // samples below median_
  std::uint16_t median_ = 0;
};

void FindOutages(const TraceColumns& columns, const std::vector<TimedBlock>& timeline,
                 std::vector<Incident>& out) {
  SpanJoiner local(IncidentKind::LocalOutage, {0, 1, 2, 3, 4, 5, 6}, out);
  std::vector<std::unique_ptr<SpanJoiner>> location;
  for (int k = 0; k < SeriesCount; ++k) {
    location.push_back(
        std::make_unique<SpanJoiner>(IncidentKind::LocationOutage, std::vector<int>{k}, out));
  }
  // Only rows with drops matter: step from one to the next through the blocks.
  std::size_t b = 0;
  for (const DropSecond& drops : columns.DropSeconds()) {
    while (b < timeline.size() && timeline[b].firstRow + timeline[b].rows <= drops.row) ++b;
    if (b == timeline.size()) break;
    // For a block starting at second 1000 at row 50, row 53 falls on 1003.
    const LocalSeconds t = timeline[b].start + (drops.row - timeline[b].firstRow);
    // A local outage second is not also counted against the single locations.
    if (IsLocalOutage(drops)) {
      local.Add(t);
      continue;
    }
    for (int k = 0; k < SeriesCount; ++k) {
      if (drops.rise[k] > 0) location[k]->Add(t);
    }
  }
}

void FindSpikes(const TraceColumns& columns, const std::vector<TimedBlock>& timeline, int k,
                std::vector<Incident>& out) {
  SpanJoiner spikes(IncidentKind::LatencySpike, {k}, out);
  SlidingMedian window;
  RowCursor lead(columns, timeline);  // the next sample to enter the window
  RowCursor trail(lead);              // the oldest sample in it
  RowCursor at(lead);
  lead.ToSample(k);
  trail.ToSample(k);
  for (at.ToSample(k); at.Valid(); at.NextSample(k)) {
    const LocalSeconds t = at.Time();
    // Takes in samples of the same segment up to 300 s ahead; trail drops older or other-segment
    // samples but never passes `at`, so the window is `at`'s segment within ±300 s.
    while (lead.Valid() && lead.Segment() == at.Segment() &&
           lead.Time() <= t + SpikeWindowHalfSeconds) {
      window.Add(lead.Latency(k));
      lead.NextSample(k);
    }
    while (trail.Row() < at.Row() &&
           (trail.Segment() != at.Segment() || trail.Time() < t - SpikeWindowHalfSeconds)) {
      window.Remove(trail.Latency(k));
      trail.NextSample(k);
    }
    if (window.Empty()) continue;
    const int median = window.Median();
    const int x = at.Latency(k);
    // For median 30 the limit is max(60,80)=80; for median 100 it is max(200,150)=200.
    if (x > std::max(2 * median, median + SpikeMarginMs)) {
      spikes.Add(t, static_cast<std::uint16_t>(x));
    }
  }
}

}  // namespace

bool IsLocalOutage(const DropSecond& drops) {
  int dropped = 0;
  for (const std::uint16_t rise : drops.rise) dropped += rise > 0 ? 1 : 0;
  return dropped >= LocalOutageQuorum;
}

std::vector<Incident> FindIncidents(const TraceColumns& columns,
                                    const std::vector<TimedBlock>& timeline) {
  std::vector<Incident> incidents;
  FindOutages(columns, timeline, incidents);
  for (int k = 0; k < SeriesCount; ++k) FindSpikes(columns, timeline, k, incidents);
  // Ties on start go by enum order, so a local outage comes first; locations then compare
  // lexicographically.
  std::stable_sort(incidents.begin(), incidents.end(), [](const Incident& a, const Incident& b) {
    if (a.start != b.start) return a.start < b.start;
    if (a.kind != b.kind) return a.kind < b.kind;
    return a.locations < b.locations;
  });
  return incidents;
}

}  // namespace vq::trace
