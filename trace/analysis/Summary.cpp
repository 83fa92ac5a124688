#include "trace/analysis/Summary.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <limits>
#include <numeric>

#include "trace/SideBySide.h"
#include "trace/analysis/CallQuality.h"
#include "trace/analysis/WorstIncidents.h"

namespace vq::trace {
namespace {

// A count per millisecond value, as wide as the highest value seen: a log's latencies stay
// under the drop threshold, but a damaged one may hold anything up to 65535.
class Histogram {
 public:
  Histogram() : counts_(1024, 0) {}
  void Fit(std::uint16_t highest) {
    if (highest >= counts_.size()) counts_.resize(std::size_t{highest} + 1, 0);
  }
  std::uint32_t& operator[](std::uint16_t value) { return counts_[value]; }
  // The value at a 0-based rank of the sorted samples.
  std::uint16_t ValueAtRank(std::uint64_t rank) const {
    std::uint64_t seen = 0;
    for (std::size_t v = 0; v < counts_.size(); ++v) {
      seen += counts_[v];
      if (seen > rank) return static_cast<std::uint16_t>(v);
    }
    return 0;
  }
  // The probes answered in the seconds of these samples.
  double AnsweredProbes() const {
    double probes = 0;
    for (std::size_t v = 1; v < counts_.size(); ++v) {
      if (counts_[v] != 0)
        probes += counts_[v] * AnsweredProbesInSecond(static_cast<std::uint16_t>(v), 0);
    }
    return probes;
  }

 private:
  std::vector<std::uint32_t> counts_;
};

using Slice = TimelineSlice;

// The figures of one series over its seconds, taken a stretch of consecutive seconds at a
// time.
class SeriesFigures {
 public:
  // `n` latencies from `x`, of the seconds from `t` on, none of them a loss second; zeros
  // are no samples.
  void AddStretch(LocalSeconds t, const std::uint16_t* x, RowIndex n) {
    if (n == 0) return;
    histogram_.Fit(*std::max_element(x, x + n));
    // Taken as if there were no gap inside, where every sample pairs with the one before it;
    // a zero (rare: nothing measured yet) undoes that, and the stretch goes sample by sample.
    Histogram& histogram = histogram_;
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
  // A second in which the location's count rose by `rise`; `latency` is the one logged then
  // (the last answer's). Outside a local outage it is the location's own loss.
  void AddLoss(LocalSeconds t, std::uint16_t rise, std::uint16_t latency, bool localOutage) {
    drops_ += rise;
    ++lossSeconds_;
    outage_.Add(t);
    longestOutage_ = std::max(longestOutage_, static_cast<std::uint64_t>(outage_.Duration()));
    if (!localOutage) {
      ownDrops_ += rise;
      ownLossProbes_ += rise + AnsweredProbesInSecond(latency, rise);
    }
  }
  // A local outage second in which this location answered: its probes are not its own.
  void ExcludeAnswered(std::uint16_t latency) {
    excludedProbes_ += AnsweredProbesInSecond(latency, 0);
  }
  void Into(LocationSummary& out) const {
    out.drops = drops_;
    out.lossSeconds = lossSeconds_;
    out.longestOutageS = longestOutage_;
    out.samples = samples_;
    if (out.samples > 0) {
      out.medianMs = histogram_.ValueAtRank((out.samples - 1) / 2);
      out.p95Ms = histogram_.ValueAtRank(
          static_cast<std::uint64_t>(std::ceil(0.95 * static_cast<double>(out.samples))) - 1);
      out.maxMs = histogram_.ValueAtRank(out.samples - 1);
    }
    if (jitterPairs_ > 0) {
      out.jitterMs = static_cast<double>(jitterSum_) / static_cast<double>(jitterPairs_);
    }
    out.probesEst = std::max(0.0, histogram_.AnsweredProbes() - excludedProbes_) + ownLossProbes_;
    out.lossPct = out.probesEst > 0 ? 100.0 * static_cast<double>(ownDrops_) / out.probesEst : 0;
    if (out.samples > 0) {
      const CallQuality quality = EstimateCallQuality(out.medianMs, out.jitterMs, out.lossPct);
      out.rFactor = quality.rFactor;
      out.mos = quality.mos;
    }
  }

 private:
  void AddSample(LocalSeconds t, std::uint16_t x) {
    ++histogram_[x];
    ++samples_;
    if (lastSample_ >= 0 && t == lastSampleAt_ + 1) {
      jitterSum_ += static_cast<std::uint64_t>(std::abs(x - lastSample_));
      ++jitterPairs_;
    }
    lastSample_ = x;
    lastSampleAt_ = t;
  }

  Histogram histogram_;
  std::uint64_t samples_ = 0;
  std::uint64_t jitterSum_ = 0;
  std::uint64_t jitterPairs_ = 0;
  int lastSample_ = -1;
  LocalSeconds lastSampleAt_ = 0;
  std::uint64_t drops_ = 0;
  std::uint64_t lossSeconds_ = 0;
  JoinedSpan outage_;
  std::uint64_t longestOutage_ = 0;
  std::uint64_t ownDrops_ = 0;
  double ownLossProbes_ = 0;
  double excludedProbes_ = 0;
};

constexpr LocalSeconds SecondsPerHour = 3600;

LocalSeconds FloorMod(LocalSeconds t, LocalSeconds unit) {
  return ((t % unit) + unit) % unit;
}
std::size_t HourOfDay(LocalSeconds t) {
  return static_cast<std::size_t>(FloorMod(t, SecondsPerDay) / SecondsPerHour);
}
LocalSeconds SecondsLeftInHour(LocalSeconds t) {
  return SecondsPerHour - FloorMod(t, SecondsPerHour);
}

// Feeds one series' seconds in the slices to figures: `figuresAt(t)` names the figures a
// second belongs to, and `span(t)` how many seconds from t on belong to the same ones.
template <class FiguresAt, class SpanFrom>
void FeedSeries(const TraceColumns& columns, const std::vector<Slice>& slices, int k,
                FiguresAt&& figuresAt, SpanFrom&& span) {
  const auto& drops = columns.DropSeconds();
  constexpr RowIndex ReadRows = 4096;
  std::array<std::uint16_t, ReadRows> latencies;
  for (const Slice& slice : slices) {
    auto drop = columns.DropsFrom(slice.firstRow);
    // The next row at or after `row` with a drop anywhere: a loss second of this location,
    // or a local outage second in which it answered, which its figures leave out of its loss.
    const auto nextDropRow = [&] {
      while (drop != drops.end() && drop->rise[k] == 0 && !IsLocalOutage(*drop)) ++drop;
      return drop != drops.end() ? drop->row : std::numeric_limits<RowIndex>::max();
    };
    RowIndex row = slice.firstRow;
    const RowIndex end = slice.firstRow + slice.rows;
    RowIndex special = nextDropRow();
    while (row < end) {
      const LocalSeconds t = slice.start + (row - slice.firstRow);
      auto&& figures = figuresAt(t);
      if (row == special) {
        const bool local = IsLocalOutage(*drop);
        const std::uint16_t latency = columns.Latency(k, row);
        if (drop->rise[k] > 0) {
          figures.AddLoss(t, drop->rise[k], latency, local);
        } else {
          // Counted as a sample like any other second, but not towards the loss.
          figures.ExcludeAnswered(latency);
          figures.AddStretch(t, &latency, 1);
        }
        ++row;
        ++drop;
        special = nextDropRow();
        continue;
      }
      const RowIndex n = columns.ReadLatencies(
          k, row, std::min({ReadRows, end - row, special - row, static_cast<RowIndex>(span(t))}),
          latencies.data());
      figures.AddStretch(t, latencies.data(), n);
      row += n;
    }
  }
}

// The figures of the whole range and of one clock hour, fed the same seconds at once.
struct BothFigures {
  SeriesFigures& whole;
  SeriesFigures& hour;
  void AddStretch(LocalSeconds t, const std::uint16_t* x, RowIndex n) {
    whole.AddStretch(t, x, n);
    hour.AddStretch(t, x, n);
  }
  void AddLoss(LocalSeconds t, std::uint16_t rise, std::uint16_t latency, bool localOutage) {
    whole.AddLoss(t, rise, latency, localOutage);
    hour.AddLoss(t, rise, latency, localOutage);
  }
  void ExcludeAnswered(std::uint16_t latency) {
    whole.ExcludeAnswered(latency);
    hour.ExcludeAnswered(latency);
  }
};

// Runs, covered time, gaps and local outage seconds of the slices, and the labels of the last
// run among them.
std::uint32_t LabelsOfSlices(const TraceColumns& columns, const std::vector<Slice>& slices) {
  const auto& runs = columns.Runs();
  std::uint32_t labels = 0;
  for (const Slice& slice : slices) {
    auto run = std::upper_bound(runs.begin(), runs.end(), slice.firstRow,
                                [](RowIndex row, const Run& r) { return row < r.firstRow; });
    for (--run; run != runs.end() && run->firstRow < slice.firstRow + slice.rows; ++run) {
      labels = run->labels;
    }
  }
  return labels;
}

// Calls `local(t)` for every second of the slices' local outages, joined as incidents are:
// the breaks inside one count as part of it. `quorum(t)` sees only the seconds in which the
// quorum of locations dropped.
template <class LocalSecond, class QuorumSecond>
void ForEachLocalOutageSecond(const TraceColumns& columns, const std::vector<Slice>& slices,
                              LocalSecond&& local, QuorumSecond&& quorum) {
  const auto& drops = columns.DropSeconds();
  JoinedSpan span;
  for (const Slice& slice : slices) {
    auto drop = columns.DropsFrom(slice.firstRow);
    for (; drop != drops.end() && drop->row < slice.firstRow + slice.rows; ++drop) {
      if (!IsLocalOutage(*drop)) continue;
      const LocalSeconds t = slice.start + (drop->row - slice.firstRow);
      quorum(t);
      for (LocalSeconds s = t + 1 - span.Add(t); s <= t; ++s) local(s);
    }
  }
}
template <class LocalSecond>
void ForEachLocalOutageSecond(const TraceColumns& columns, const std::vector<Slice>& slices,
                              LocalSecond&& local) {
  ForEachLocalOutageSecond(columns, slices, local, [](LocalSeconds) {});
}

// Each series writes only its own entries: half of them on a second core.
template <class PerSeries>
void ForEachSeries(PerSeries&& perSeries) {
  RunSideBySide(
      [&] {
        for (int k = 0; k < 4; ++k) perSeries(k);
      },
      [&] {
        for (int k = 4; k < SeriesCount; ++k) perSeries(k);
      });
}

// What the summary counts of an incident that overlaps its range.
void Tally(TraceSummary& summary, const Incident& incident) {
  ++summary.incidentCount;
  if (incident.kind == IncidentKind::LocalOutage) {
    ++summary.localOutages;
    // Within the range, as the total is, so that the longest never exceeds it.
    const LocalSeconds within =
        std::min(incident.end, summary.range.to) - std::max(incident.start, summary.range.from);
    summary.longestLocalOutageS =
        std::max(summary.longestLocalOutageS, static_cast<std::uint64_t>(within));
  }
}

void CountBriefSpike(TraceSummary& summary, const Incident& spike) {
  for (const int k : spike.locations) ++summary.locations[k].briefSpikes;
}

// Whether a goes before b among locations of about the same rating.
bool SteadierThan(const LocationSummary& a, const LocationSummary& b) {
  if (a.p95Ms != b.p95Ms) return a.p95Ms < b.p95Ms;
  return a.medianMs < b.medianMs;
}

using HourTable = std::array<HourSummary, 24>;

// The clock hours' rows and local outage seconds in the slices; their figures come after.
HourTable HoursOfSlices(const TraceColumns& columns, const std::vector<Slice>& slices) {
  HourTable hours{};
  for (int h = 0; h < 24; ++h) hours[h].hour = h;
  for (const Slice& slice : slices) {
    for (LocalSeconds t = slice.start, end = slice.start + slice.rows; t < end;) {
      const LocalSeconds n = std::min<LocalSeconds>(end - t, SecondsLeftInHour(t));
      hours[HourOfDay(t)].seconds += static_cast<std::uint64_t>(n);
      t += n;
    }
  }
  ForEachLocalOutageSecond(columns, slices,
                           [&](LocalSeconds t) { ++hours[HourOfDay(t)].localOutageS; });
  return hours;
}

// Series k's figures of each clock hour into the table.
void FillHours(HourTable& hours, int k, const std::vector<SeriesFigures>& figures,
               const std::string& label) {
  for (int h = 0; h < 24; ++h) {
    LocationSummary& location = hours[h].locations[k];
    figures[h].Into(location);
    location.label = label;
    location.seconds = hours[h].seconds;
    if (location.seconds > 0) {
      location.dropsPerHour =
          static_cast<double>(location.drops) * 3600.0 / static_cast<double>(location.seconds);
    }
  }
}

std::vector<HourSummary> HoursWithRows(HourTable& hours) {
  std::vector<HourSummary> withRows;
  for (HourSummary& hour : hours) {
    if (hour.seconds > 0) withRows.push_back(std::move(hour));
  }
  return withRows;
}

}  // namespace

std::array<int, SeriesCount> RankLocations(const std::array<LocationSummary, SeriesCount>& l) {
  std::array<int, SeriesCount> order;
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
    if (l[a].Answered() != l[b].Answered()) return l[a].Answered();
    return l[a].Answered() && l[a].rFactor > l[b].rFactor;
  });
  // A tolerance is no strict weak order, so it is no comparator for a sort: neighbours of
  // about the same rating trade places until none would. Each swap puts one pair into p95
  // order, so this ends.
  bool moved = true;
  while (moved) {
    moved = false;
    for (std::size_t i = 0; i + 1 < order.size(); ++i) {
      const LocationSummary& upper = l[order[i]];
      const LocationSummary& lower = l[order[i + 1]];
      if (!upper.Answered() || !lower.Answered()) continue;
      if (std::abs(upper.rFactor - lower.rFactor) <= RatingTolerance &&
          SteadierThan(lower, upper)) {
        std::swap(order[i], order[i + 1]);
        moved = true;
      }
    }
  }
  // The neighbours' trades may cross a rounding step of the MOS shown beside them.
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
    if (l[a].Answered() != l[b].Answered()) return l[a].Answered();
    return ShownMosHundredths(l[a]) > ShownMosHundredths(l[b]);
  });
  return order;
}

int ShownMosHundredths(const LocationSummary& location) {
  return static_cast<int>(std::nearbyint(location.mos * 100));
}

std::vector<int> SameCallQualityAsBest(const TraceSummary& summary) {
  std::vector<int> same;
  const LocationSummary& best = summary.locations[summary.byRank[0]];
  if (!best.Answered()) return same;
  for (const int k : summary.byRank) {
    const LocationSummary& l = summary.locations[k];
    if (l.Answered() && ShownMosHundredths(best) - ShownMosHundredths(l) < AudibleMosHundredths) {
      same.push_back(k);
    }
  }
  return same;
}

struct SeriesFiguresSoFar::Figures {
  std::array<SeriesFigures, SeriesCount> whole;
  std::array<std::vector<SeriesFigures>, SeriesCount> hourly;  // empty without the hour table
};

SeriesFiguresSoFar::SeriesFiguresSoFar(TimeRange range, bool byHour)
    : range_(range), figures_(std::make_unique<Figures>()) {
  if (byHour) {
    for (auto& hourly : figures_->hourly) hourly.resize(24);
  }
}

SeriesFiguresSoFar::~SeriesFiguresSoFar() = default;

void SeriesFiguresSoFar::Count(const TraceColumns& columns, const std::vector<TimedBlock>& blocks) {
  const std::vector<Slice> slices = SliceTimeline(blocks, range_);
  if (slices.empty()) return;
  Figures& all = *figures_;
  // On this thread alone: the file's readers keep the other core busy meanwhile.
  for (int k = 0; k < SeriesCount; ++k) {
    if (all.hourly[k].empty()) {
      FeedSeries(
          columns, slices, k, [&](LocalSeconds) -> SeriesFigures& { return all.whole[k]; },
          [](LocalSeconds) { return std::numeric_limits<RowIndex>::max(); });
      continue;
    }
    FeedSeries(
        columns, slices, k,
        [&](LocalSeconds t) {
          return BothFigures{all.whole[k], all.hourly[k][HourOfDay(t)]};
        },
        [](LocalSeconds t) { return static_cast<RowIndex>(SecondsLeftInHour(t)); });
  }
}

TraceSummary Summarize(const TraceColumns& columns, const std::vector<TimedBlock>& timeline,
                       std::vector<Incident> incidents, TimeRange range,
                       std::vector<HourSummary>* byHour) {
  return Summarize(columns, timeline, std::move(incidents), range, byHour, nullptr);
}

TraceSummary Summarize(const TraceColumns& columns, const std::vector<TimedBlock>& timeline,
                       std::vector<Incident> incidents, TimeRange range,
                       std::vector<HourSummary>* byHour, const SeriesFiguresSoFar* counted) {
  TraceSummary summary;
  summary.skippedLines = columns.SkippedLines();
  summary.firstSkippedLine = columns.FirstSkippedLine();
  const std::vector<Slice> slices = SliceTimeline(timeline, range);

  // Runs, covered time and gaps.
  const auto& runs = columns.Runs();
  std::vector<bool> runSeen(runs.size(), false);
  LocalSeconds lastEnd = 0;
  for (const Slice& slice : slices) {
    summary.coveredS += slice.rows;
    if (summary.first && slice.start > lastEnd) summary.gapS += slice.start - lastEnd;
    if (!summary.first || slice.start < *summary.first) summary.first = slice.start;
    const LocalSeconds end = slice.start + slice.rows;
    if (!summary.last || end - 1 > *summary.last) summary.last = end - 1;
    lastEnd = end;
    auto run = std::upper_bound(runs.begin(), runs.end(), slice.firstRow,
                                [](RowIndex row, const Run& r) { return row < r.firstRow; });
    for (--run; run != runs.end() && run->firstRow < slice.firstRow + slice.rows; ++run) {
      runSeen[static_cast<std::size_t>(run - runs.begin())] = true;
    }
  }
  summary.runs = static_cast<std::uint64_t>(std::count(runSeen.begin(), runSeen.end(), true));
  const std::uint32_t labels = LabelsOfSlices(columns, slices);
  const std::array<std::uint64_t, SeriesCount> stray =
      StrayDrops(columns, timeline, range.from, range.to);

  HourTable hours;
  if (byHour) hours = HoursOfSlices(columns, slices);
  ForEachSeries([&](int k) {
    LocationSummary& location = summary.locations[k];
    SeriesFigures figures;
    if (counted) {
      figures = counted->figures_->whole[k];
      if (byHour) FillHours(hours, k, counted->figures_->hourly[k], columns.Labels()[labels][k]);
    } else if (byHour) {
      // The hour table from the same pass over the series.
      std::vector<SeriesFigures> hourly(24);
      FeedSeries(
          columns, slices, k,
          [&](LocalSeconds t) {
            return BothFigures{figures, hourly[HourOfDay(t)]};
          },
          [](LocalSeconds t) { return static_cast<RowIndex>(SecondsLeftInHour(t)); });
      FillHours(hours, k, hourly, columns.Labels()[labels][k]);
    } else {
      FeedSeries(
          columns, slices, k, [&](LocalSeconds) -> SeriesFigures& { return figures; },
          [](LocalSeconds) { return std::numeric_limits<RowIndex>::max(); });
    }
    figures.Into(location);
    location.label = columns.Labels()[labels][k];
    location.seconds = summary.coveredS;
    location.strayDrops = stray[k];
    if (location.seconds > 0) {
      location.dropsPerHour =
          static_cast<double>(location.drops) * 3600.0 / static_cast<double>(location.seconds);
    }
  });
  if (byHour) *byHour = HoursWithRows(hours);
  summary.byRank = RankLocations(summary.locations);
  for (int r = 0; r < SeriesCount; ++r) summary.locations[summary.byRank[r]].rank = r + 1;

  ForEachLocalOutageSecond(
      columns, slices, [&](LocalSeconds) { ++summary.localOutageS; },
      [&](LocalSeconds) { ++summary.localOutageQuorumS; });
  summary.range = range;
  std::erase_if(incidents, [&](const Incident& incident) {
    if (!range.Overlaps(incident.start, incident.end)) return true;
    if (!IsBriefSpike(incident)) return false;
    CountBriefSpike(summary, incident);
    return true;
  });
  summary.incidents = std::move(incidents);
  for (const Incident& incident : summary.incidents) Tally(summary, incident);
  return summary;
}

std::optional<std::uint16_t> MedianLatencyMs(const TraceColumns& columns,
                                             const std::vector<TimedBlock>& timeline, int series,
                                             TimeRange range) {
  // The seconds FeedSeries counts as samples, as SeriesFigures takes them: all but zeros.
  struct Samples {
    std::vector<std::uint16_t> values;
    void AddStretch(LocalSeconds, const std::uint16_t* x, RowIndex n) {
      std::copy_if(x, x + n, std::back_inserter(values), [](std::uint16_t v) { return v != 0; });
    }
    void AddLoss(LocalSeconds, std::uint16_t, std::uint16_t, bool) {}
    void ExcludeAnswered(std::uint16_t) {}
  } samples;
  FeedSeries(
      columns, SliceTimeline(timeline, range), series,
      [&](LocalSeconds) -> Samples& { return samples; },
      [](LocalSeconds) { return std::numeric_limits<RowIndex>::max(); });
  if (samples.values.empty()) return std::nullopt;
  std::vector<std::uint16_t>& values = samples.values;
  const auto median = values.begin() + static_cast<std::ptrdiff_t>((values.size() - 1) / 2);
  std::nth_element(values.begin(), median, values.end());
  return *median;
}

IncidentsSoFar::IncidentsSoFar(TimeRange range, std::size_t keep, std::size_t listed)
    : worst_(listed), keep_(keep) {
  // Tally cuts the longest local outage to the range, as Summarize's total is.
  found_.range = range;
}

void IncidentsSoFar::TakeBrief(const Incident& spike) {
  if (found_.range.Overlaps(spike.start, spike.end)) CountBriefSpike(found_, spike);
}

void IncidentsSoFar::Take(const Incident& incident) {
  if (!found_.range.Overlaps(incident.start, incident.end)) return;
  Tally(found_, incident);
  if (keeping_ && found_.incidents.size() < keep_) {
    found_.incidents.push_back(incident);
    return;
  }
  if (keeping_) {
    // Too many to keep: from here on only the worst, and the list is found again.
    keeping_ = false;
    for (std::size_t i = 0; i < found_.incidents.size(); ++i) {
      worst_.Offer(found_.incidents[i], i);
    }
    std::vector<Incident>().swap(found_.incidents);
  }
  worst_.Offer(incident, found_.incidentCount - 1);
}

void IncidentsSoFar::Into(
    TraceSummary& summary,
    std::function<void(const std::function<void(const Incident&)>&)> findAgain) {
  summary.incidentCount = found_.incidentCount;
  summary.localOutages = found_.localOutages;
  summary.longestLocalOutageS = found_.longestLocalOutageS;
  for (int k = 0; k < SeriesCount; ++k) {
    summary.locations[k].briefSpikes = found_.locations[k].briefSpikes;
  }
  summary.incidents = std::move(found_.incidents);
  if (!keeping_) {
    summary.incidents = worst_.InOfferedOrder();
    summary.findAgain = std::move(findAgain);
  }
}

TraceSummary SummarizeFile(const TraceColumns& columns, const std::vector<TimedBlock>& timeline,
                           TimeRange range, std::size_t keep, std::size_t listed,
                           const std::function<void(const Incident&)>& alsoEach,
                           std::vector<HourSummary>* byHour) {
  // The incidents are found beside the figures, which only read the same columns: `found`
  // is written by the finding alone, `summary` by Summarize alone, until both are done.
  TraceSummary summary;
  IncidentsSoFar found(range, keep, listed);
  RunSideBySide(
      [&] {
        ForEachIncident(
            columns, timeline,
            [&](const Incident& incident) {
              if (alsoEach) alsoEach(incident);
              found.Take(incident);
            },
            IncidentSliceRows, [&](const Incident& spike) { found.TakeBrief(spike); });
      },
      [&] { summary = Summarize(columns, timeline, {}, range, byHour); });
  found.Into(summary, [&columns, &timeline](const std::function<void(const Incident&)>& each) {
    ForEachIncident(columns, timeline, each);
  });
  return summary;
}

void ForEachSummaryIncident(const TraceSummary& summary,
                            const std::function<void(const Incident&)>& each) {
  if (!summary.findAgain) {
    for (const Incident& incident : summary.incidents) each(incident);
    return;
  }
  summary.findAgain([&](const Incident& incident) {
    if (summary.range.Overlaps(incident.start, incident.end)) each(incident);
  });
}

std::vector<HourSummary> SummarizeByHour(const TraceColumns& columns,
                                         const std::vector<TimedBlock>& timeline, TimeRange range) {
  const std::vector<Slice> slices = SliceTimeline(timeline, range);
  HourTable hours = HoursOfSlices(columns, slices);
  const std::uint32_t labels = LabelsOfSlices(columns, slices);
  ForEachSeries([&](int k) {
    std::vector<SeriesFigures> figures(24);
    FeedSeries(
        columns, slices, k, [&](LocalSeconds t) -> SeriesFigures& { return figures[HourOfDay(t)]; },
        [](LocalSeconds t) { return static_cast<RowIndex>(SecondsLeftInHour(t)); });
    FillHours(hours, k, figures, columns.Labels()[labels][k]);
  });
  return HoursWithRows(hours);
}

}  // namespace vq::trace
