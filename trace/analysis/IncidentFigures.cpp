/*
 * Measures what an incident did over its locations and seconds: the loss share, a median latency
 * and an estimated call quality. Measure walks each location's rows through a read function,
 * either straight from the columns or through LatencyReadAhead, which caches a stretch per series.
 * IncidentMeter reuses one sample buffer and read-ahead across calls and narrows the blocks
 * searched when the timeline runs in time order.
 */
#include "trace/analysis/IncidentFigures.h"

#include <algorithm>

namespace vq::trace {

namespace {

// `samples` is a scratch buffer from the caller, cleared at the start so its capacity can be
// reused between calls.
template <class Read>
IncidentFigures Measure(const TraceColumns& columns, std::span<const TimedBlock> blocks,
                        const Incident& incident, std::vector<std::uint16_t>& samples,
                        Read&& read) {
  IncidentFigures figures;
  // Samples from every location are pooled, so the median is over all of them together.
  samples.clear();
  std::uint16_t lastLogged = 0;
  for (const int k : incident.locations) {
    ForEachSpanRow(
        columns, blocks, k, incident.start, incident.end,
        [&](std::uint16_t latency, std::uint16_t rise) {
          // `rise` is counted as lost probes, and the second's probe total is those plus the
          // answered ones it is estimated to leave room for.
          figures.lost += rise;
          figures.probes += rise + AnsweredProbesInSecond(latency, rise);
          if (latency == 0) return;
          // Only seconds without drops go into the median; a latency from a second with drops is
          // kept as a fallback.
          if (rise == 0) {
            samples.push_back(latency);
          } else {
            lastLogged = latency;
          }
        },
        read);
  }
  // Answered means at least one clean second, not merely some latency logged.
  figures.answered = !samples.empty();
  if (figures.answered) {
    // Lower middle: with 4 samples the index is 1, the second smallest; with 5 it is 2.
    const auto middle = samples.begin() + static_cast<std::ptrdiff_t>((samples.size() - 1) / 2);
    std::nth_element(samples.begin(), middle, samples.end());
    figures.medianMs = *middle;
  } else {
    // With no clean second the last latency seen in a second with drops stands in, or 0 if there
    // was none.
    figures.medianMs = lastLogged;
  }
  // With no probes the loss stays at its initial value; e.g. 3 lost of 60 gives 5%.
  if (figures.probes > 0) figures.lossPct = 100.0 * figures.lost / figures.probes;
  // Jitter is given as 0, so only delay and loss shape the rating.
  figures.quality = EstimateCallQuality(figures.medianMs, 0, figures.lossPct);
  return figures;
}

}  // namespace

IncidentFigures MeasureIncident(const TraceColumns& columns, std::span<const TimedBlock> blocks,
                                const Incident& incident, std::vector<std::uint16_t>& samples) {
  return Measure(columns, blocks, incident, samples,
                 [&columns](int k, RowIndex row, RowIndex max, std::uint16_t* out) {
                   return columns.ReadLatencies(k, row, max, out);
                 });
}

// Reads up to `max` latencies into `out` and returns how many it wrote, which can be fewer when
// the cached stretch ends.
RowIndex LatencyReadAhead::operator()(int k, RowIndex row, RowIndex max, std::uint16_t* out) {
  Stretch& stretch = stretches_[static_cast<std::size_t>(k)];
  // Requests larger than the cache go straight to the columns.
  if (max > AheadRows) return columns_.ReadLatencies(k, row, max, out);
  // Refills only when the request does not lie wholly inside the cached stretch, starting the new
  // stretch at `row`.
  if (row < stretch.first || row + max > stretch.first + stretch.rows) {
    stretch.latencies.resize(AheadRows);
    stretch.first = row;
    stretch.rows = columns_.ReadLatencies(k, row, AheadRows, stretch.latencies.data());
  }
  // Copies what the stretch holds from `row` on, capped at `max`.
  const RowIndex n = std::min(max, stretch.first + stretch.rows - row);
  std::copy_n(stretch.latencies.data() + (row - stretch.first), n, out);
  return n;
}

// Checks once whether each block starts no earlier than the one before ends; any overlap turns off
// the binary search below.
IncidentMeter::IncidentMeter(const TraceColumns& columns, const std::vector<TimedBlock>& timeline)
    : columns_(columns), timeline_(timeline), ahead_(columns) {
  for (std::size_t b = 1; b < timeline.size(); ++b) {
    const TimedBlock& before = timeline[b - 1];
    // e.g. a block at 1000 with 60 rows ends at 1060, so a next block starting at 1059 overlaps.
    if (timeline[b].start < before.start + static_cast<LocalSeconds>(before.rows)) {
      inTimeOrder_ = false;
    }
  }
}

// Finds the blocks that can hold the incident's seconds and measures them with the shared buffer
// and read-ahead.
IncidentFigures IncidentMeter::operator()(const Incident& incident) {
  std::span<const TimedBlock> blocks(timeline_);
  // The binary searches need the blocks sorted and non-overlapping; otherwise every block is
  // passed on.
  if (inTimeOrder_) {
    // The first block that ends after the incident starts, up to the first that begins at or
    // after its end.
    const auto first =
        std::partition_point(timeline_.begin(), timeline_.end(), [&](const TimedBlock& block) {
          return block.start + static_cast<LocalSeconds>(block.rows) <= incident.start;
        });
    // Searching from `first` onward, this stops at the first block that starts at or after the
    // incident's end.
    const auto last = std::partition_point(first, timeline_.end(), [&](const TimedBlock& block) {
      return block.start < incident.end;
    });
    blocks = std::span<const TimedBlock>(first, last);
  }
  return Measure(columns_, blocks, incident, samples_, ahead_);
}

// The median latency of the 60 seconds just before the incident, at the same locations.
std::uint16_t IncidentMeter::UsualLatency(const Incident& incident) {
  constexpr LocalSeconds BeforeSeconds = 60;
  Incident before = incident;
  // The window ends where the incident starts, so the incident's own seconds are not included.
  before.start = incident.start - BeforeSeconds;
  before.end = incident.start;
  return (*this)(before).medianMs;
}

// Only local outages overlapping `range` are measured; the figures give the lowest MOS, the worst
// loss and how many were counted.
LocalOutageFigures MeasureLocalOutages(const std::vector<Incident>& incidents, TimeRange range,
                                       IncidentMeter& meter) {
  LocalOutageFigures figures;
  for (const Incident& incident : incidents) {
    if (incident.kind != IncidentKind::LocalOutage) continue;
    if (!range.Overlaps(incident.start, incident.end)) continue;
    const IncidentFigures measured = meter(incident);
    // The first counted outage sets the lowest MOS outright, so the starting value never enters
    // the minimum.
    figures.lowestMos = figures.periods == 0 ? measured.quality.mos
                                             : std::min(figures.lowestMos, measured.quality.mos);
    figures.worstLossPct = std::max(figures.worstLossPct, measured.lossPct);
    ++figures.periods;
  }
  return figures;
}

}  // namespace vq::trace
