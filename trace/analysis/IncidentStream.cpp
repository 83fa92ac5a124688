// SegmentSlices' cuts and runs, made as the pieces come in: with the clock going forward,
// each piece after the first separates it, so where a slice ends and how far its finders run
// depend only on pieces already read, or on pieces still to come, which are then waited for.

#include "trace/analysis/IncidentStream.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "trace/analysis/IncidentSliceRules.h"

namespace vq::trace {
namespace {

// The open bounds of a slice with no piece before or after it, and of a run that reaches the end
// of what is read.
constexpr LocalSeconds Earliest = std::numeric_limits<LocalSeconds>::min();
constexpr LocalSeconds Latest = std::numeric_limits<LocalSeconds>::max();

}  // namespace

// Pieces are a quarter of a slice, clamped to MinPieceRows..MaxPieceRows, so a slice of 1000 rows
// is cut in pieces of 250.
IncidentStream::IncidentStream(Each each, Each brief, RowIndex sliceRows)
    : each_(std::move(each)),
      brief_(std::move(brief)),
      sliceRows_(sliceRows),
      pieceRows_(std::clamp(sliceRows / 4, MinPieceRows, MaxPieceRows)),
      // The file's readers keep the other core busy while a slice is searched.
      search_(false) {}

void IncidentStream::AddPiece(const TimedBlock& piece) {
  const std::size_t p = pieces_.size();
  // A slice ends at the first piece after it holds sliceRows_ rows. Piece 0 never starts one,
  // because cuts_ starts out holding it.
  if (p > 0 && rowsSinceCut_ >= sliceRows_) {
    cuts_.push_back(p);
    rowsSinceCut_ = 0;
  }
  rowsSinceCut_ += piece.rows;
  pieces_.push_back(piece);
}

void IncidentStream::AddPieces(const std::vector<TimedBlock>& timeline, bool ended) {
  // Resumes where the last call stopped: blocksCut_ counts the whole blocks cut, and openCut_
  // counts the rows of the next one.
  for (; blocksCut_ < timeline.size(); ++blocksCut_) {
    const TimedBlock& block = timeline[blocksCut_];
    // The clock is tested only when a block is started fresh. A block that starts before the one
    // before it ends stops the stream for good.
    if (blocksCut_ > 0 && openCut_ == 0) {
      const TimedBlock& before = timeline[blocksCut_ - 1];
      if (block.start < before.start + before.rows) {
        forward_ = false;
        return;
      }
    }
    // A block can no longer grow once the file ended or a later block follows it.
    const bool closed = ended || blocksCut_ + 1 < timeline.size();
    for (; openCut_ < block.rows; openCut_ += pieceRows_) {
      const RowIndex rows = std::min(pieceRows_, block.rows - openCut_);
      // The short tail of a block that may still grow waits for more rows, so its pieces come out
      // as they would from the whole block.
      if (!closed && rows < pieceRows_) return;
      AddPiece({block.start + openCut_, block.firstRow + openCut_, rows, false});
    }
    if (!closed) return;
    openCut_ = 0;
  }
}

std::size_t IncidentStream::LastSeparatorAtOrBefore(LocalSeconds t) const {
  // Searches from piece 1 because in a forward stream every piece after the first separates the
  // clock. It falls back to 0 when no piece starts that early.
  const auto it = std::upper_bound(
      pieces_.begin() + 1, pieces_.end(), t,
      [](LocalSeconds value, const TimedBlock& piece) { return value < piece.start; });
  return it == pieces_.begin() + 1 ? 0 : static_cast<std::size_t>(it - pieces_.begin()) - 1;
}

std::optional<std::size_t> IncidentStream::FirstSeparatorAtOrAfter(LocalSeconds t) const {
  const auto it = std::lower_bound(
      pieces_.begin() + 1, pieces_.end(), t,
      [](const TimedBlock& piece, LocalSeconds value) { return piece.start < value; });
  if (it == pieces_.end()) return std::nullopt;
  return static_cast<std::size_t>(it - pieces_.begin());
}

bool IncidentStream::SearchNext(const TraceColumns& columns, bool ended) {
  if (pieces_.empty()) return false;
  const std::size_t first = cuts_[slice_];
  std::size_t last = pieces_.size();
  // The last slice waits for the end of the file, since later pieces may still join it.
  if (slice_ + 1 < cuts_.size()) {
    last = cuts_[slice_ + 1];
  } else if (!ended) {
    return false;
  }
  const LocalSeconds from = first == 0 ? Earliest : pieces_[first].start;
  const LocalSeconds to = last == pieces_.size() ? Latest : pieces_[last].start;
  const std::size_t runFrom = first == 0 ? 0 : LastSeparatorAtOrBefore(from - ContextSeconds);
  // A run widened in an earlier call is kept in after_, so it is not lost while its rows are
  // waited for.
  LocalSeconds after = after_ ? *after_ : to == Latest ? Latest : to + AfterSeconds;
  std::vector<Incident> out;
  for (;;) {
    std::size_t runTo = pieces_.size();
    if (after != Latest) {
      if (const std::optional<std::size_t> found = FirstSeparatorAtOrAfter(after)) {
        runTo = *found;
      } else if (!ended) {
        after_ = after;
        return false;
      }
    } else if (!ended) {
      return false;
    }
    const std::vector<TimedBlock> run(pieces_.begin() + static_cast<std::ptrdiff_t>(runFrom),
                                      pieces_.begin() + static_cast<std::ptrdiff_t>(runTo));
    std::vector<Incident> found = search_.Find(columns, run);
    LocalSeconds lastEnd = Earliest;
    out.clear();
    for (const Incident& incident : found) {
      if (incident.start < from || incident.start >= to) continue;
      out.push_back(incident);
      lastEnd = std::max(lastEnd, incident.end);
    }
    // The slice is done when the run reached the end, or when no incident starts in it. It is also
    // done when the last incident ends far enough before the run's end that a join could not carry
    // it on.
    if (runTo == pieces_.size() || lastEnd == Earliest ||
        lastEnd + IncidentJoinSeconds + AfterSeconds <= pieces_[runTo].start) {
      break;
    }
    const LocalSeconds reached = pieces_[runTo].start;
    // Each pass runs at least twice as far. With from 1000 and reached 3000, the next run goes to
    // 5000 or further.
    after = std::max(lastEnd + IncidentJoinSeconds + AfterSeconds,
                     reached + (reached - std::max(from, pieces_[runFrom].start)));
  }
  after_.reset();
  ++slice_;
  for (const Incident& incident : out) {
    if (!IsBriefSpike(incident)) {
      each_(incident);
    } else if (brief_) {
      brief_(incident);
    }
  }
  return true;
}

void IncidentStream::Take(const TraceColumns& columns, const std::vector<TimedBlock>& timeline,
                          bool ended) {
  if (!forward_) return;
  AddPieces(timeline, ended);
  if (!forward_) return;
  while (slice_ < cuts_.size() && SearchNext(columns, ended)) {
  }
}

// With every slice handed over, only rows after the last piece are needed. Otherwise the next
// slice's run needs every row from its context start, found as SearchNext finds it.
RowIndex IncidentStream::FirstRowNeeded() const {
  if (pieces_.empty() || slice_ >= cuts_.size()) {
    return pieces_.empty() ? 0 : pieces_.back().firstRow + pieces_.back().rows;
  }
  const std::size_t first = cuts_[slice_];
  const std::size_t runFrom =
      first == 0 ? 0 : LastSeparatorAtOrBefore(pieces_[first].start - ContextSeconds);
  return pieces_[runFrom].firstRow;
}

}  // namespace vq::trace
