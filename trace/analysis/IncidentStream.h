#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "trace/analysis/Incidents.h"
#include "trace/log/TraceColumns.h"
#include "trace/time/Timeline.h"

namespace vq::trace {

// The incidents of a file read a piece at a time, handed over as ForEachIncident hands them,
// so long as its clock only goes forward (every block starts no earlier than the one before
// it ended). Each slice is searched once the rows its finders read around it are read, so
// the rows before those are no longer needed.
class IncidentStream {
 public:
  using Each = std::function<void(const Incident&)>;
  // `brief`: the brief spikes, never handed to `each`.
  IncidentStream(Each each, Each brief, RowIndex sliceRows = IncidentSliceRows);

  // `timeline`: every row read so far placed on the clock; its last block may still grow
  // unless `ended`. Searches every slice whose surroundings are read.
  void Take(const TraceColumns& columns, const std::vector<TimedBlock>& timeline, bool ended);
  // The first row a later Take may still read the latencies of.
  RowIndex FirstRowNeeded() const;
  // False once the clock went back: from there on nothing is searched, and what was handed
  // over is not what ForEachIncident would hand.
  bool Forward() const { return forward_; }

 private:
  void AddPieces(const std::vector<TimedBlock>& timeline, bool ended);
  void AddPiece(const TimedBlock& piece);
  // True when the next slice was searched and handed over.
  bool SearchNext(const TraceColumns& columns, bool ended);
  std::size_t LastSeparatorAtOrBefore(LocalSeconds t) const;
  // Nothing while no piece read so far starts that late.
  std::optional<std::size_t> FirstSeparatorAtOrAfter(LocalSeconds t) const;

  Each each_;
  Each brief_;
  RowIndex sliceRows_;
  RowIndex pieceRows_;
  IncidentSearch search_;
  // As SegmentSlices cuts them: every piece after the first separates the clock.
  std::vector<TimedBlock> pieces_;
  std::size_t blocksCut_ = 0;  // blocks cut into pieces whole
  RowIndex openCut_ = 0;       // rows of the next block already cut
  bool forward_ = true;
  std::vector<std::size_t> cuts_{0};  // the pieces each slice begins with
  std::uint64_t rowsSinceCut_ = 0;
  std::size_t slice_ = 0;  // the slices handed over
  // How far the next slice's finders must run, where one of its incidents ran on past the run.
  std::optional<LocalSeconds> after_;
};

}  // namespace vq::trace
