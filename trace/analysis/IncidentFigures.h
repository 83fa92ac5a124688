#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "trace/analysis/CallQuality.h"
#include "trace/analysis/Incidents.h"
#include "trace/log/TraceColumns.h"
#include "trace/time/TimeRanges.h"
#include "trace/time/Timeline.h"

namespace vq::trace {

// Hands `each(latency, rise)` every row of series k whose time lies in [from, to), over the
// blocks given: the latency logged then (stale where the count rose) and the drops of that
// second. What any figure of a stretch of seconds is counted from.
// `read(k, row, max, out)` reads latencies as TraceColumns::ReadLatencies does.
template <class Each, class Read>
void ForEachSpanRow(const TraceColumns& columns, std::span<const TimedBlock> blocks, int k,
                    LocalSeconds from, LocalSeconds to, Each&& each, Read&& read) {
  const auto& drops = columns.DropSeconds();
  constexpr RowIndex ReadRows = 512;
  std::uint16_t latencies[ReadRows];
  for (const TimedBlock& block : blocks) {
    const LocalSeconds first = std::max(from, block.start);
    const LocalSeconds last = std::min(to, block.start + static_cast<LocalSeconds>(block.rows));
    if (first >= last) continue;
    RowIndex row = block.firstRow + static_cast<RowIndex>(first - block.start);
    const RowIndex end = block.firstRow + static_cast<RowIndex>(last - block.start);
    auto drop = columns.DropsFrom(row);
    while (row < end) {
      const RowIndex n = read(k, row, std::min(ReadRows, end - row), latencies);
      if (n == 0) break;
      for (RowIndex i = 0; i < n; ++i) {
        while (drop != drops.end() && drop->row < row + i) ++drop;
        const std::uint16_t rise =
            drop != drops.end() && drop->row == row + i ? drop->rise[k] : std::uint16_t{0};
        each(latencies[i], rise);
      }
      row += n;
    }
  }
}

template <class Each>
void ForEachSpanRow(const TraceColumns& columns, std::span<const TimedBlock> blocks, int k,
                    LocalSeconds from, LocalSeconds to, Each&& each) {
  ForEachSpanRow(columns, blocks, k, from, to, std::forward<Each>(each),
                 [&columns](int series, RowIndex row, RowIndex max, std::uint16_t* out) {
                   return columns.ReadLatencies(series, row, max, out);
                 });
}

// How bad an incident was for a call through the locations it hit, over its own seconds.
struct IncidentFigures {
  double lost = 0;    // probes lost
  double probes = 0;  // probes sent, lost or answered, counted as for the own loss
  double lossPct = 0;
  // The lower median of the latencies answered in it (the last one logged where none was):
  // the delay a call had then; 0 when nothing was ever answered.
  std::uint16_t medianMs = 0;
  bool answered = false;  // a probe was answered in it
  // By the E-model, from that latency and loss (no jitter: a few seconds cannot tell it).
  CallQuality quality;
  // Nothing answered and probes were lost: a cut.
  bool Cut() const { return !answered && lost > 0; }
};

// The figures of the incident from the rows of its span in `blocks` (those of a slice do, as
// long as they hold the incident's seconds). `samples` is working room, kept between calls.
IncidentFigures MeasureIncident(const TraceColumns& columns, std::span<const TimedBlock> blocks,
                                const Incident& incident, std::vector<std::uint16_t>& samples);

// Reads a location's latencies a stretch ahead and serves short reads from it: incidents
// measured in time order, each a few rows long, read each packed group once, not once each.
class LatencyReadAhead {
 public:
  explicit LatencyReadAhead(const TraceColumns& columns) : columns_(columns) {}
  RowIndex operator()(int k, RowIndex row, RowIndex max, std::uint16_t* out);

 private:
  static constexpr RowIndex AheadRows = 4096;
  struct Stretch {
    RowIndex first = 0;
    RowIndex rows = 0;
    std::vector<std::uint16_t> latencies;
  };
  const TraceColumns& columns_;
  std::array<Stretch, SeriesCount> stretches_;
};

// Measures incidents one after another over a whole timeline, finding the blocks each lies
// in without walking all of them.
class IncidentMeter {
 public:
  IncidentMeter(const TraceColumns& columns, const std::vector<TimedBlock>& timeline);
  IncidentFigures operator()(const Incident& incident);
  // The latency of the locations hit in the minute before it: what a spike stands out from.
  std::uint16_t UsualLatency(const Incident& incident);

 private:
  const TraceColumns& columns_;
  const std::vector<TimedBlock>& timeline_;
  bool inTimeOrder_ = true;  // every block begins after the one before ends
  std::vector<std::uint16_t> samples_;
  LatencyReadAhead ahead_;
};

// How bad the local outages that overlap the range were: the user's own connection's figures,
// apart from the locations'.
struct LocalOutageFigures {
  std::uint64_t periods = 0;
  double worstLossPct = 0;  // of the one that lost the most
  double lowestMos = 0;     // of the one worst for calls
};
LocalOutageFigures MeasureLocalOutages(const std::vector<Incident>& incidents, TimeRange range,
                                       IncidentMeter& meter);

}  // namespace vq::trace
