#include "trace/analysis/Incidents.h"

#include <algorithm>
#include <array>
#include <functional>
#include <limits>
#include <memory>
#include <optional>

#include "trace/SideBySide.h"
#include "trace/analysis/CallQuality.h"
#include "trace/analysis/IncidentFigures.h"

namespace vq::trace {
namespace {

// Gathers affected seconds, in file order, into spans joined across short breaks.
class SpanJoiner {
 public:
  SpanJoiner(IncidentKind kind, LocationSet locations, std::vector<Incident>& out)
      : kind_(kind), locations_(locations), out_(out) {}
  ~SpanJoiner() { Close(); }
  SpanJoiner(const SpanJoiner&) = delete;
  SpanJoiner& operator=(const SpanJoiner&) = delete;

  bool Starts(LocalSeconds t) const { return span_.Starts(t); }
  // `where`: the locations affected in that second, when they vary; `harm`: the call-seconds
  // it lost, where known second by second.
  void Add(LocalSeconds t, std::uint16_t latency = 0, LocationSet where = {}, double harm = 0) {
    if (!span_.Starts(t)) {
      span_.Add(t);
      peak_ = std::max(peak_, latency);
      where_ = LocationSet(where_.Bits() | where.Bits());
      harm_ += harm;
      return;
    }
    Close();
    span_.Add(t);
    peak_ = latency;
    where_ = where;
    harm_ = harm;
  }
  void Close() {
    if (!span_.Open()) return;
    span_.Close();
    out_.push_back(
        {kind_, span_.Start(), span_.End(), LocationSet(locations_.Bits() | where_.Bits()), peak_});
  }
  void Discard() { span_.Close(); }

 private:
  IncidentKind kind_;
  LocationSet locations_;
  std::vector<Incident>& out_;
  JoinedSpan span_;
  std::uint16_t peak_ = 0;
  double harm_ = 0;
  LocationSet where_;
};

// One location's loss seconds (outside local outages) joined into outages; one with fewer
// than LocationOutageMinDrops drops is stray, and its seconds go to `stray` instead.
class OutageJoiner {
 public:
  struct StraySecond {
    LocalSeconds t;
    std::uint16_t drops;
  };
  using StraySink = std::function<void(const StraySecond&)>;

  OutageJoiner(int k, std::vector<Incident>& out, StraySink stray)
      : spans_(IncidentKind::LocationOutage, LocationSet::Of(k), out), stray_(std::move(stray)) {}
  ~OutageJoiner() { Close(); }
  OutageJoiner(const OutageJoiner&) = delete;
  OutageJoiner& operator=(const OutageJoiner&) = delete;

  void Add(LocalSeconds t, std::uint16_t rise) {
    if (spans_.Starts(t)) Close();
    spans_.Add(t);
    if (drops_ < LocationOutageMinDrops) seconds_[secondsKept_++] = {t, rise};
    drops_ += rise;
  }
  void Close() {
    if (drops_ >= LocationOutageMinDrops) {
      spans_.Close();
    } else {
      spans_.Discard();
      if (stray_) {
        for (std::size_t i = 0; i < secondsKept_; ++i) stray_(seconds_[i]);
      }
    }
    drops_ = 0;
    secondsKept_ = 0;
  }

 private:
  SpanJoiner spans_;
  StraySink stray_;
  std::uint64_t drops_ = 0;
  // Below the threshold every second has at least one drop, so these are enough.
  std::array<StraySecond, LocationOutageMinDrops> seconds_{};
  std::size_t secondsKept_ = 0;
};

// The rows with drops in file order, on the clock: a local outage second, or each location
// that dropped below the quorum.
template <class LocalSecond, class LocationSecond>
void WalkDropRows(const TraceColumns& columns, const std::vector<TimedBlock>& timeline,
                  LocalSecond&& local, LocationSecond&& location) {
  if (timeline.empty()) return;
  const auto& all = columns.DropSeconds();
  // The timeline may be a stretch of the file's: its drops from its first row on.
  auto first = columns.DropsFrom(timeline.front().firstRow);
  std::size_t b = 0;
  for (auto it = first; it != all.end(); ++it) {
    const DropSecond& drops = *it;
    while (b < timeline.size() && timeline[b].firstRow + timeline[b].rows <= drops.row) ++b;
    if (b == timeline.size()) break;
    const LocalSeconds t = timeline[b].start + (drops.row - timeline[b].firstRow);
    if (IsLocalOutage(drops)) {
      local(t, drops);
      continue;
    }
    for (int k = 0; k < SeriesCount; ++k) {
      if (drops.rise[k] > 0) location(k, t, drops.rise[k]);
    }
  }
}

// The median of a sliding window of latencies: a count per millisecond value and a marker
// that moves a few values at a time as samples come and go. Zeros (nothing measured yet) are
// counted too, so whole runs of the column go in and out without a test per value; the median
// is of the others.
class SlidingMedian {
 public:
  SlidingMedian() : counts_(std::make_unique<std::array<std::uint32_t, 65536>>()) {}
  // Returns the highest of them.
  std::uint16_t Add(const std::uint16_t* x, std::size_t n) {
    auto& counts = *counts_;
    std::uint32_t below = 0;
    std::uint16_t high = 0;
    std::uint16_t low = 65535;
    for (std::size_t i = 0; i < n; ++i) {
      ++counts[x[i]];
      below += x[i] < median_ ? 1u : 0u;
      high = std::max(high, x[i]);
      low = std::min(low, x[i]);
    }
    n_ += static_cast<std::uint32_t>(n);
    below_ += below;
    lowest_ = std::min(lowest_, low);
    highest_ = std::max(highest_, high);
    return high;
  }
  void Remove(const std::uint16_t* x, std::size_t n) {
    auto& counts = *counts_;
    std::uint32_t below = 0;
    for (std::size_t i = 0; i < n; ++i) {
      --counts[x[i]];
      below += x[i] < median_ ? 1u : 0u;
    }
    n_ -= static_cast<std::uint32_t>(n);
    below_ -= below;
  }
  // Only the values that came are cleared: a segment's latencies span a few hundred.
  void Clear() {
    if (lowest_ <= highest_) {
      std::fill(counts_->begin() + lowest_, counts_->begin() + highest_ + 1, 0u);
    }
    lowest_ = 65535;
    highest_ = 0;
    n_ = 0;
    below_ = 0;
    median_ = 0;
  }
  // The lower median of the samples other than 0; nothing when there is none.
  std::optional<std::uint16_t> Median() {
    const auto& counts = *counts_;
    const std::uint32_t samples = n_ - counts[0];
    if (samples == 0) return std::nullopt;
    const std::uint32_t k = counts[0] + (samples - 1) / 2;
    while (below_ > k) {
      --median_;
      below_ -= counts[median_];
    }
    while (below_ + counts[median_] <= k) {
      below_ += counts[median_];
      ++median_;
    }
    return median_;
  }

 private:
  std::unique_ptr<std::array<std::uint32_t, 65536>> counts_;
  std::uint16_t lowest_ = 65535;  // the values added since the last Clear lie in between
  std::uint16_t highest_ = 0;
  std::uint32_t n_ = 0;
  std::uint32_t below_ = 0;  // samples below median_
  std::uint16_t median_ = 0;
};

void FindOutages(const TraceColumns& columns, const std::vector<TimedBlock>& timeline,
                 std::vector<Incident>& out) {
  SpanJoiner local(IncidentKind::LocalOutage, {}, out);
  std::vector<std::unique_ptr<OutageJoiner>> location;
  for (int k = 0; k < SeriesCount; ++k) {
    location.push_back(std::make_unique<OutageJoiner>(k, out, nullptr));
  }
  WalkDropRows(
      columns, timeline,
      [&](LocalSeconds t, const DropSecond& drops) {
        LocationSet where;
        for (int k = 0; k < SeriesCount; ++k) {
          if (drops.rise[k] > 0) where.Add(k);
        }
        local.Add(t, 0, where);
      },
      [&](int k, LocalSeconds t, std::uint16_t rise) { location[k]->Add(t, rise); });
}

// The clock minute of a second, and the seconds from it to the next minute, before 1970 too.
LocalSeconds MinuteOf(LocalSeconds t) {
  return t >= 0 ? t / 60 : -((59 - t) / 60);
}
LocalSeconds SecondsToMinuteEnd(LocalSeconds t) {
  return (MinuteOf(t) + 1) * 60 - t;
}

// The spike test of one series as its samples come in, in file order, a piece at a time:
// consecutive seconds of one clock minute, copied here, as the columns hand them out packed.
// The samples of a clock minute are judged against the median of that minute and the five
// minutes either side of it, once those have come (or the segment has ended): one median a
// minute, not a sample. What no window needs any more is forgotten as it goes, so it keeps
// some minutes of samples at most.
class SpikeFinder {
 public:
  // `window` is empty and stays this finder's until it is done.
  SpikeFinder(int k, std::vector<Incident>& out, SlidingMedian& window)
      : spikes_(IncidentKind::LatencySpike, LocationSet::Of(k), out), window_(window) {}
  ~SpikeFinder() { Flush(); }
  SpikeFinder(const SpikeFinder&) = delete;
  SpikeFinder& operator=(const SpikeFinder&) = delete;

  // `n` latencies from `x`, of the seconds from `t` on, all in one clock minute; zeros are no
  // samples.
  void Add(LocalSeconds t, const std::uint16_t* x, std::size_t n) {
    const LocalSeconds minute = MinuteOf(t);
    if (minutes_.empty() || minute > minutes_.back().minute) {
      while (judged_ < minutes_.size() && minutes_[judged_].minute + SpikeWindowMinutes < minute) {
        JudgeMinute();
      }
      minutes_.push_back({minute, pieces_.size()});
    }
    pieces_.push_back({t, samples_.size(), n, window_.Add(x, n)});
    samples_.insert(samples_.end(), x, x + n);
  }
  // The segment ends: the clock starts afresh after it.
  void Flush() {
    while (judged_ < minutes_.size()) JudgeMinute();
    samples_.clear();
    pieces_.clear();
    minutes_.clear();
    head_ = 0;
    judged_ = 0;
    window_.Clear();
  }

 private:
  static constexpr LocalSeconds SpikeWindowMinutes = SpikeWindowHalfSeconds / 60;
  struct Piece {
    LocalSeconds t;
    std::size_t first;  // in samples_
    std::size_t n;
    std::uint16_t high;  // no sample of the piece is above it
  };
  struct Minute {
    LocalSeconds minute;
    std::size_t firstPiece;
  };

  std::size_t MinuteEnd(std::size_t m) const {
    return m + 1 < minutes_.size() ? minutes_[m + 1].firstPiece : pieces_.size();
  }

  void JudgeMinute() {
    const LocalSeconds minute = minutes_[judged_].minute;
    while (minutes_[head_].minute + SpikeWindowMinutes < minute) {
      for (std::size_t i = minutes_[head_].firstPiece; i < MinuteEnd(head_); ++i) {
        window_.Remove(&samples_[pieces_[i].first], pieces_[i].n);
      }
      ++head_;
    }
    if (const std::optional<std::uint16_t> median = window_.Median()) {
      const int threshold = std::max(2 * *median, *median + SpikeMarginMs);
      for (std::size_t i = minutes_[judged_].firstPiece; i < MinuteEnd(judged_); ++i) {
        const Piece& piece = pieces_[i];
        if (piece.high <= threshold) continue;
        const std::uint16_t* x = &samples_[piece.first];
        for (std::size_t j = 0; j < piece.n; ++j) {
          if (x[j] > threshold) {
            spikes_.Add(piece.t + static_cast<LocalSeconds>(j), x[j], {},
                        RatingFall(*median, x[j], 0));
          }
        }
      }
    }
    ++judged_;
    // Now and then, forget what no window needs any more, so the buffers stay small.
    if (head_ > 64 && head_ * 2 > minutes_.size()) {
      const std::size_t dropped = minutes_[head_].firstPiece;
      const std::size_t droppedSamples = pieces_[dropped].first;
      samples_.erase(samples_.begin(),
                     samples_.begin() + static_cast<std::ptrdiff_t>(droppedSamples));
      pieces_.erase(pieces_.begin(), pieces_.begin() + static_cast<std::ptrdiff_t>(dropped));
      minutes_.erase(minutes_.begin(), minutes_.begin() + static_cast<std::ptrdiff_t>(head_));
      for (Piece& p : pieces_) p.first -= droppedSamples;
      for (Minute& m : minutes_) m.firstPiece -= dropped;
      judged_ -= head_;
      head_ = 0;
    }
  }

  SpanJoiner spikes_;
  SlidingMedian& window_;
  std::vector<std::uint16_t> samples_;  // of the pieces, in order
  std::vector<Piece> pieces_;
  std::vector<Minute> minutes_;
  std::size_t head_ = 0;    // the oldest minute in the window
  std::size_t judged_ = 0;  // the next minute to judge
};

void FindSpikes(const TraceColumns& columns, const std::vector<TimedBlock>& timeline, int k,
                std::vector<Incident>& out, SlidingMedian& window) {
  SpikeFinder finder(k, out, window);
  constexpr RowIndex ReadRows = 4096;
  std::array<std::uint16_t, ReadRows> latencies;
  const auto& drops = columns.DropSeconds();
  std::size_t drop =
      timeline.empty()
          ? drops.size()
          : static_cast<std::size_t>(columns.DropsFrom(timeline.front().firstRow) - drops.begin());
  // The next row at or after `row` in which this location lost its probe.
  const auto nextLoss = [&](RowIndex row) {
    while (drop < drops.size() && (drops[drop].row < row || drops[drop].rise[k] == 0)) ++drop;
    return drop < drops.size() ? drops[drop].row : std::numeric_limits<RowIndex>::max();
  };
  for (const TimedBlock& block : timeline) {
    if (block.newSegment) finder.Flush();
    RowIndex row = block.firstRow;
    const RowIndex end = block.firstRow + block.rows;
    RowIndex loss = nextLoss(row);
    while (row < end) {
      // A location whose count rose logs its stale last latency: no sample.
      if (row == loss) {
        loss = nextLoss(++row);
        continue;
      }
      const RowIndex n = columns.ReadLatencies(k, row, std::min({ReadRows, end - row, loss - row}),
                                               latencies.data());
      for (RowIndex i = 0; i < n;) {
        const LocalSeconds t = block.start + (row + i - block.firstRow);
        const auto piece = std::min(n - i, static_cast<RowIndex>(SecondsToMinuteEnd(t)));
        finder.Add(t, latencies.data() + i, piece);
        i += piece;
      }
      row += n;
    }
  }
  finder.Flush();
}

// An outage's call-seconds lost: over each location hit, its length times the fall of the
// rating from the share of that location's probes lost in its seconds (counted as the summary
// counts them). The latency stays what it was, so only the loss weighs.
void AddOutageHarm(const TraceColumns& columns, const std::vector<TimedBlock>& blocks,
                   Incident& outage) {
  double harm = 0;
  for (const int k : outage.locations) {
    double lost = 0;
    double probes = 0;
    ForEachSpanRow(columns, blocks, k, outage.start, outage.end,
                   [&](std::uint16_t latency, std::uint16_t rise) {
                     lost += rise;
                     probes += rise + AnsweredProbesInSecond(latency, rise);
                   });
    if (probes > 0) harm += RatingFall(0, 0, 100.0 * lost / probes);
  }
  outage.callSecondsLost = static_cast<float>(harm * static_cast<double>(outage.Duration()));
}

// A location that drops in the seconds between those in which the quorum dropped is hit by
// the same fault as all the others: its outage lying within local outages, and the short
// breaks between them (a shared router's random loss leaves a few seconds now and then with
// fewer drops), is part of them.
void FoldIntoLocalOutages(std::vector<Incident>& incidents) {
  std::vector<std::pair<LocalSeconds, LocalSeconds>> local;
  for (const Incident& incident : incidents) {
    if (incident.kind == IncidentKind::LocalOutage)
      local.emplace_back(incident.start, incident.end);
  }
  if (local.empty()) return;
  std::sort(local.begin(), local.end());
  // Local outages with short breaks between them, as one stretch.
  std::vector<std::pair<LocalSeconds, LocalSeconds>> stretches = {local.front()};
  for (const auto& [start, end] : local) {
    if (start - stretches.back().second <= LocalOutageBridgeSeconds) {
      stretches.back().second = std::max(stretches.back().second, end);
    } else {
      stretches.emplace_back(start, end);
    }
  }
  const auto partOfOne = [&](const Incident& incident) {
    if (incident.kind != IncidentKind::LocationOutage) return false;
    const auto after =
        std::upper_bound(stretches.begin(), stretches.end(),
                         std::pair(incident.start, std::numeric_limits<LocalSeconds>::max()));
    return after != stretches.begin() && incident.end <= std::prev(after)->second;
  };
  incidents.erase(std::remove_if(incidents.begin(), incidents.end(), partOfOne), incidents.end());
}

}  // namespace

bool IsBriefSpike(const Incident& incident) {
  return incident.kind == IncidentKind::LatencySpike &&
         incident.Duration() < BriefSpikeMaxSeconds && incident.peakMs < BriefSpikeMaxMs;
}

bool IsLocalOutage(const DropSecond& drops) {
  int dropped = 0;
  for (const std::uint16_t rise : drops.rise) dropped += rise > 0 ? 1 : 0;
  return dropped >= LocalOutageQuorum;
}

struct IncidentSearch::Windows {
  std::array<SlidingMedian, SeriesCount> of;
};

IncidentSearch::IncidentSearch(bool twoCores)
    : windows_(std::make_unique<Windows>()), twoCores_(twoCores) {}
IncidentSearch::~IncidentSearch() = default;

std::vector<Incident> IncidentSearch::Find(const TraceColumns& columns,
                                           const std::vector<TimedBlock>& timeline) {
  auto& windows = windows_->of;
  // The series are independent: half of them on a second core.
  std::vector<Incident> incidents;
  std::vector<Incident> beside;
  constexpr int BesideSeries = 4;
  const auto besideSeries = [&] {
    for (int k = 0; k < BesideSeries; ++k) FindSpikes(columns, timeline, k, beside, windows[k]);
  };
  const auto hereSeries = [&] {
    FindOutages(columns, timeline, incidents);
    for (int k = BesideSeries; k < SeriesCount; ++k)
      FindSpikes(columns, timeline, k, incidents, windows[k]);
  };
  if (twoCores_) {
    RunSideBySide(besideSeries, hereSeries);
  } else {
    besideSeries();
    hereSeries();
  }
  incidents.insert(incidents.end(), beside.begin(), beside.end());
  FoldIntoLocalOutages(incidents);
  for (Incident& incident : incidents) {
    if (incident.kind != IncidentKind::LatencySpike) AddOutageHarm(columns, timeline, incident);
  }
  std::stable_sort(incidents.begin(), incidents.end(), IncidentBefore);
  return incidents;
}

std::array<std::uint64_t, SeriesCount> StrayDrops(const TraceColumns& columns,
                                                  const std::vector<TimedBlock>& timeline,
                                                  LocalSeconds from, LocalSeconds to) {
  std::array<std::uint64_t, SeriesCount> stray{};
  std::vector<Incident> ignored;
  std::vector<std::unique_ptr<OutageJoiner>> location;
  for (int k = 0; k < SeriesCount; ++k) {
    location.push_back(std::make_unique<OutageJoiner>(
        k, ignored, [&stray, k, from, to](const OutageJoiner::StraySecond& second) {
          if (second.t >= from && second.t < to) stray[k] += second.drops;
        }));
  }
  WalkDropRows(
      columns, timeline, [](LocalSeconds, const DropSecond&) {},
      [&](int k, LocalSeconds t, std::uint16_t rise) {
        location[k]->Add(t, rise);
        ignored.clear();
      });
  location.clear();
  return stray;
}

}  // namespace vq::trace
