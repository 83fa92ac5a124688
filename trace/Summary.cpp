#include "trace/Summary.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <numeric>

#include "trace/SideBySide.h"

namespace vq::trace {
namespace {

constexpr double TieTolerance = 0.10;

using Histogram = std::array<std::uint32_t, 65536>;

// The value at a 0-based rank of the sorted samples.
std::uint16_t ValueAtRank(const Histogram& counts, std::uint64_t rank) {
  std::uint64_t seen = 0;
  for (std::size_t v = 0; v < counts.size(); ++v) {
    seen += counts[v];
    if (seen > rank) return static_cast<std::uint16_t>(v);
  }
  return 0;
}

// Row ranges of the timeline that fall into the range, with their times.
struct Slice {
  LocalSeconds start;
  RowIndex firstRow;
  RowIndex rows;
};

std::vector<Slice> SliceTimeline(const std::vector<TimedBlock>& timeline, TimeRange range) {
  std::vector<Slice> slices;
  for (const TimedBlock& block : timeline) {
    const LocalSeconds end = block.start + block.rows;
    const LocalSeconds from = std::max(block.start, range.from);
    const LocalSeconds to = std::min(end, range.to);
    if (from >= to) continue;
    slices.push_back({from, static_cast<RowIndex>(block.firstRow + (from - block.start)),
                      static_cast<RowIndex>(to - from)});
  }
  return slices;
}

// The figures of one series over its samples, taken a stretch of consecutive seconds at a
// time.
class SeriesFigures {
 public:
  SeriesFigures() : histogram_(std::make_unique<Histogram>()) {}

  // `n` latencies from `x`, of the seconds from `t` on, none of them a loss second; zeros
  // are no samples.
  void AddStretch(LocalSeconds t, const std::uint16_t* x, RowIndex n) {
    if (n == 0) return;
    // Taken as if there were no gap inside, where every sample pairs with the one before it;
    // a zero (rare: nothing measured yet) undoes that, and the stretch goes sample by sample.
    Histogram& histogram = *histogram_;
    std::uint64_t jitter = 0;
    bool zero = x[0] == 0;
    ++histogram[x[0]];
    for (RowIndex i = 1; i < n; ++i) {
      ++histogram[x[i]];
      zero |= x[i] == 0;
      jitter += static_cast<std::uint64_t>(std::abs(x[i] - x[i - 1]));
    }
    if (zero) {
      for (RowIndex i = 0; i < n; ++i) --histogram[x[i]];
      for (RowIndex i = 0; i < n; ++i) {
        if (x[i] != 0) AddSample(t + i, x[i]);
      }
      return;
    }
    if (lastSample_ >= 0 && t == lastSampleAt_ + 1) {
      jitter += static_cast<std::uint64_t>(std::abs(x[0] - lastSample_));
      ++jitterPairs_;
    }
    samples_ += n;
    jitterSum_ += jitter;
    jitterPairs_ += n - 1;
    lastSample_ = x[n - 1];
    lastSampleAt_ = t + n - 1;
  }
  void AddLoss(LocalSeconds t, std::uint16_t rise) {
    drops_ += rise;
    ++lossSeconds_;
    streak_ = streak_ > 0 && t == lastLossAt_ + 1 ? streak_ + 1 : 1;
    longestOutage_ = std::max(longestOutage_, streak_);
    lastLossAt_ = t;
  }
  void Into(LocationSummary& out) const {
    out.drops += drops_;
    out.lossSeconds += lossSeconds_;
    out.longestOutageS = std::max(out.longestOutageS, longestOutage_);
    out.samples += samples_;
    if (out.samples > 0) {
      out.medianMs = ValueAtRank(*histogram_, (out.samples - 1) / 2);
      out.p95Ms = ValueAtRank(
          *histogram_,
          static_cast<std::uint64_t>(std::ceil(0.95 * static_cast<double>(out.samples))) - 1);
      out.maxMs = ValueAtRank(*histogram_, out.samples - 1);
    }
    if (jitterPairs_ > 0) {
      out.jitterMs = static_cast<double>(jitterSum_) / static_cast<double>(jitterPairs_);
    }
  }

 private:
  void AddSample(LocalSeconds t, std::uint16_t x) {
    ++(*histogram_)[x];
    ++samples_;
    if (lastSample_ >= 0 && t == lastSampleAt_ + 1) {
      jitterSum_ += static_cast<std::uint64_t>(std::abs(x - lastSample_));
      ++jitterPairs_;
    }
    lastSample_ = x;
    lastSampleAt_ = t;
  }

  std::unique_ptr<Histogram> histogram_;
  std::uint64_t samples_ = 0;
  std::uint64_t jitterSum_ = 0;
  std::uint64_t jitterPairs_ = 0;
  int lastSample_ = -1;
  LocalSeconds lastSampleAt_ = 0;
  std::uint64_t drops_ = 0;
  std::uint64_t lossSeconds_ = 0;
  std::uint64_t streak_ = 0;
  std::uint64_t longestOutage_ = 0;
  LocalSeconds lastLossAt_ = 0;
};

void SummarizeSeries(const TraceColumns& columns, const std::vector<Slice>& slices, int k,
                     LocationSummary& out) {
  SeriesFigures figures;
  const auto& drops = columns.DropSeconds();
  for (const Slice& slice : slices) {
    auto drop = std::lower_bound(drops.begin(), drops.end(), slice.firstRow,
                                 [](const DropSecond& d, RowIndex row) { return d.row < row; });
    // The next row at or after `row` in which this location lost its probe.
    const auto nextLoss = [&] {
      while (drop != drops.end() && drop->rise[k] == 0) ++drop;
      return drop != drops.end() ? drop->row : std::numeric_limits<RowIndex>::max();
    };
    RowIndex row = slice.firstRow;
    const RowIndex end = slice.firstRow + slice.rows;
    RowIndex loss = nextLoss();
    while (row < end) {
      const LocalSeconds t = slice.start + (row - slice.firstRow);
      if (row == loss) {
        figures.AddLoss(t, drop->rise[k]);
        ++drop;
        ++row;
        loss = nextLoss();
        continue;
      }
      RowIndex n = 0;
      const std::uint16_t* latency = columns.LatencyRun(k, row, n);
      n = std::min({n, end - row, loss - row});
      figures.AddStretch(t, latency, n);
      row += n;
    }
  }
  figures.Into(out);
}

}  // namespace

std::array<int, SeriesCount> RankLocations(const std::array<LocationSummary, SeriesCount>& l) {
  std::array<int, SeriesCount> order;
  std::iota(order.begin(), order.end(), 0);
  const auto answered = [&](int k) { return l[k].samples > 0; };
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
    if (answered(a) != answered(b)) return answered(a);
    return l[a].dropsPerHour < l[b].dropsPerHour;
  });
  // Groups of drop rates within the tolerance of the group's lowest, each ordered by p95
  // and then median.
  std::size_t groupStart = 0;
  while (groupStart < order.size()) {
    const double lowest = l[order[groupStart]].dropsPerHour;
    std::size_t groupEnd = groupStart + 1;
    while (groupEnd < order.size() && answered(order[groupEnd]) == answered(order[groupStart]) &&
           l[order[groupEnd]].dropsPerHour <= lowest * (1 + TieTolerance)) {
      ++groupEnd;
    }
    std::stable_sort(order.begin() + static_cast<std::ptrdiff_t>(groupStart),
                     order.begin() + static_cast<std::ptrdiff_t>(groupEnd), [&](int a, int b) {
                       if (l[a].p95Ms != l[b].p95Ms) return l[a].p95Ms < l[b].p95Ms;
                       return l[a].medianMs < l[b].medianMs;
                     });
    groupStart = groupEnd;
  }
  return order;
}

TraceSummary Summarize(const TraceColumns& columns, const std::vector<TimedBlock>& timeline,
                       const std::vector<Incident>& incidents, TimeRange range) {
  TraceSummary summary;
  summary.skippedLines = columns.SkippedLines();
  summary.firstSkippedLine = columns.FirstSkippedLine();
  const std::vector<Slice> slices = SliceTimeline(timeline, range);

  // Runs, covered time and gaps, and the labels of the last run in the range.
  const auto& runs = columns.Runs();
  std::vector<bool> runSeen(runs.size(), false);
  std::uint32_t labels = 0;
  LocalSeconds lastEnd = 0;
  for (const Slice& slice : slices) {
    summary.coveredS += slice.rows;
    if (summary.first && slice.start > lastEnd) summary.gapS += slice.start - lastEnd;
    if (!summary.first || slice.start < *summary.first) summary.first = slice.start;
    const LocalSeconds end = slice.start + slice.rows;
    if (!summary.last || end - 1 > *summary.last) summary.last = end - 1;
    lastEnd = end;
    // The runs this slice's rows belong to.
    auto run = std::upper_bound(runs.begin(), runs.end(), slice.firstRow,
                                [](RowIndex row, const Run& r) { return row < r.firstRow; });
    for (--run; run != runs.end() && run->firstRow < slice.firstRow + slice.rows; ++run) {
      runSeen[static_cast<std::size_t>(run - runs.begin())] = true;
      labels = run->labels;
    }
  }
  summary.runs = static_cast<std::uint64_t>(std::count(runSeen.begin(), runSeen.end(), true));

  const auto summarizeSeries = [&](int first, int end) {
    for (int k = first; k < end; ++k) {
      LocationSummary& location = summary.locations[k];
      location.label = columns.Labels()[labels][k];
      location.seconds = summary.coveredS;
      SummarizeSeries(columns, slices, k, location);
      if (location.seconds > 0) {
        location.dropsPerHour =
            static_cast<double>(location.drops) * 3600.0 / static_cast<double>(location.seconds);
      }
    }
  };
  // Each series writes only its own entry: half of them on a second core.
  RunSideBySide([&] { summarizeSeries(0, 4); }, [&] { summarizeSeries(4, SeriesCount); });
  summary.byRank = RankLocations(summary.locations);
  for (int r = 0; r < SeriesCount; ++r) summary.locations[summary.byRank[r]].rank = r + 1;

  // Local outage seconds: the rows in range with drops at the quorum.
  const auto& drops = columns.DropSeconds();
  for (const Slice& slice : slices) {
    auto drop = std::lower_bound(drops.begin(), drops.end(), slice.firstRow,
                                 [](const DropSecond& d, RowIndex row) { return d.row < row; });
    for (; drop != drops.end() && drop->row < slice.firstRow + slice.rows; ++drop) {
      if (IsLocalOutage(*drop)) ++summary.localOutageS;
    }
  }
  for (const Incident& incident : incidents) {
    if (!range.Overlaps(incident.start, incident.end)) continue;
    summary.incidents.push_back(incident);
    if (incident.kind == IncidentKind::LocalOutage) ++summary.localOutages;
  }
  return summary;
}

}  // namespace vq::trace
