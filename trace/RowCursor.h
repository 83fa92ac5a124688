#pragma once

#include <cstddef>
#include <vector>

#include "trace/Timeline.h"
#include "trace/TraceColumns.h"

namespace vq::trace {

// Walks the rows in file order with their time, their segment and their drops. Several can
// walk the same columns at once (a window over a series has a lead and a trail).
class RowCursor {
 public:
  RowCursor(const TraceColumns& columns, const std::vector<TimedBlock>& timeline)
      : columns_(&columns), timeline_(&timeline) {
    Enter();
  }

  bool Valid() const { return block_ < timeline_->size(); }
  RowIndex Row() const { return row_; }
  LocalSeconds Time() const { return time_; }
  std::size_t Segment() const { return segment_; }
  // The row's drops, or nullptr for a row without any.
  const DropSecond* Drops() const {
    return drop_ < columns_->DropSeconds().size() && columns_->DropSeconds()[drop_].row == row_
               ? &columns_->DropSeconds()[drop_]
               : nullptr;
  }
  // A latency of series k that was measured in this row: its count did not rise (then the
  // logged value is the stale last one) and it is not the 0 of "nothing measured yet".
  bool IsSample(int k) const {
    if (columns_->Latency(k, row_) == 0) return false;
    const DropSecond* drops = Drops();
    return drops == nullptr || drops->rise[k] == 0;
  }
  std::uint16_t Latency(int k) const { return columns_->Latency(k, row_); }

  void Next() {
    ++row_;
    ++time_;
    if (row_ == blockEnd_) {
      ++block_;
      Enter();
    }
    const auto& drops = columns_->DropSeconds();
    while (drop_ < drops.size() && drops[drop_].row < row_) ++drop_;
  }
  // Moves on to the next row at which series k has a sample; false at the end.
  bool NextSample(int k) {
    do {
      Next();
    } while (Valid() && !IsSample(k));
    return Valid();
  }
  // Moves to the first sample of series k at or after here.
  bool ToSample(int k) {
    while (Valid() && !IsSample(k)) Next();
    return Valid();
  }

 private:
  void Enter() {
    while (block_ < timeline_->size() && (*timeline_)[block_].rows == 0) ++block_;
    if (!Valid()) return;
    const TimedBlock& block = (*timeline_)[block_];
    if (block.newSegment && block_ > 0) ++segment_;
    row_ = block.firstRow;
    blockEnd_ = block.firstRow + block.rows;
    time_ = block.start;
  }

  const TraceColumns* columns_;
  const std::vector<TimedBlock>* timeline_;
  std::size_t block_ = 0;
  std::size_t drop_ = 0;
  std::size_t segment_ = 0;
  RowIndex row_ = 0;
  RowIndex blockEnd_ = 0;
  LocalSeconds time_ = 0;
};

}  // namespace vq::trace
