/*
 * Summarizes a log file while it is read piece by piece. After each piece, every row read so far
 * is placed on the clock again, and the block starts from earlier pieces must come out unchanged.
 * Only then are the newly read rows counted into SeriesFiguresSoFar and passed to the
 * IncidentStream. Latencies that neither the counting nor the incident search still needs are then
 * dropped. The final Summarize call reuses the figures already counted. Where IncidentsSoFar kept
 * too few incidents, it can call StreamIncidents, which reads the whole file again with a fresh
 * reader.
 */
#include "trace/SummarizedLog.h"

#include <algorithm>
#include <functional>
#include <memory>

#include "trace/analysis/IncidentStream.h"
#include "trace/log/LogReader.h"
#include "trace/log/PieceByPieceRead.h"
#include "trace/time/Timeline.h"

namespace vq::trace {
namespace {

// The rows of `timeline` from `from` on, as blocks of their own.
std::vector<TimedBlock> BlocksFrom(const std::vector<TimedBlock>& timeline, RowIndex from) {
  std::vector<TimedBlock> blocks;
  // upper_bound finds the first block starting after `from`, and stepping back reaches the block
  // that may contain it. A partly counted block is trimmed by `skip`, which advances its time and
  // its first row together. Start 100, row 50, 10 rows and from 55 give 105, 55, 5. The fourth
  // field is set false for each block returned.
  auto block = std::upper_bound(timeline.begin(), timeline.end(), from,
                                [](RowIndex row, const TimedBlock& b) { return row < b.firstRow; });
  if (block != timeline.begin()) --block;
  for (; block != timeline.end(); ++block) {
    if (block->firstRow + block->rows <= from) continue;
    const RowIndex skip = from > block->firstRow ? from - block->firstRow : 0;
    blocks.push_back({block->start + skip, block->firstRow + skip, block->rows - skip, false});
  }
  return blocks;
}

// Every incident of the file, read again a piece at a time; false where it no longer reads
// as it did.
bool StreamIncidents(const std::string& path, std::optional<DateOrder> preferred,
                     const std::function<void(const Incident&)>& each) {
  LogReader reader(preferred);
  IncidentStream incidents(each, {});
  ReadLogFileByPieces(path, reader, [&](bool ended) {
    // Each piece places all rows read so far on the clock, and `ended` tells the stream the last
    // piece has come.
    incidents.Take(reader.Columns(), PlaceOnClock(reader.Columns()), ended);
    reader.ForgetLatenciesBefore(incidents.FirstRowNeeded());
  });
  return incidents.Forward();
}

}  // namespace

std::optional<TraceSummary> SummarizeLogFile(const std::string& path,
                                             std::optional<DateOrder> preferred, TimeRange range,
                                             std::size_t keep, std::size_t listed,
                                             std::vector<HourSummary>* byHour,
                                             const LogPieces& pieces) {
  LogReader reader(preferred);
  SeriesFiguresSoFar figures(range, byHour != nullptr);
  IncidentsSoFar found(range, keep, listed);
  IncidentStream incidents([&](const Incident& incident) { found.Take(incident); },
                           [&](const Incident& spike) { found.TakeBrief(spike); });
  // Each block's time as it was counted: the same at the end, or the counting cannot stand.
  std::vector<LocalSeconds> placed;
  bool standing = true;
  RowIndex counted = 0;
  std::vector<TimedBlock> timeline;
  ReadLogFileByPieces(
      path, reader,
      [&](bool ended) {
        // Once the counting fails, the rest of the pieces are still read but ignored.
        if (!standing) return;
        const TraceColumns& columns = reader.Columns();
        if (pieces.mostHeldBytes) {
          *pieces.mostHeldBytes = std::max(*pieces.mostHeldBytes, columns.MemoryBytes());
        }
        timeline = PlaceOnClock(columns);
        // A later piece can move blocks placed earlier; any shift, even one second, means the
        // figures already counted no longer hold.
        for (std::size_t b = 0; b < placed.size(); ++b) standing &= timeline[b].start == placed[b];
        for (std::size_t b = placed.size(); b < timeline.size(); ++b) {
          placed.push_back(timeline[b].start);
        }
        if (!standing) return;
        // Only rows from `counted` on are new, so no row is counted twice.
        figures.Count(columns, BlocksFrom(timeline, counted));
        counted = columns.RowCount();
        incidents.Take(columns, timeline, ended);
        standing = incidents.Forward();
        // Rows are kept back to the earlier of these two, for example 940 when 1000 rows are
        // counted and the stream still needs row 940.
        reader.ForgetLatenciesBefore(std::min(counted, incidents.FirstRowNeeded()));
      },
      pieces.bytes);
  if (!standing) return std::nullopt;
  TraceSummary summary = Summarize(reader.Columns(), timeline, {}, range, byHour, &figures);
  // path and preferred are copied into the callback, so reading the file again needs nothing from
  // this call's locals.
  found.Into(summary, [path, preferred](const std::function<void(const Incident&)>& each) {
    StreamIncidents(path, preferred, each);
  });
  return summary;
}

}  // namespace vq::trace
