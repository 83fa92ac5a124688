#include <utility>
#include <vector>

#include "trace/log/ColumnBuilder.h"

namespace vq::trace {

// The builder of the later part started knowing nothing of the earlier one: not the labels in
// force, not the counts its first row's drops rose from, not the date and second its first
// row follows, not how the earlier part read day and month. Each of those is settled here from
// the earlier part's end, the rest of its rows are taken as they are.
bool ColumnBuilder::Join(ColumnBuilder&& later, std::uint64_t linesBefore) {
  TraceColumns& into = columns_;
  TraceColumns& from = later.columns_;
  const std::optional<std::vector<std::uint32_t>> dateOf =
      dateSniffer_.Join(std::move(later.dateSniffer_), into.dates_, std::move(from.dates_));
  if (!dateOf) return false;

  // Rows before any header of the later part are under the labels last in force here.
  const auto labelBase = static_cast<std::uint32_t>(into.labels_.size() - 1);
  for (std::size_t l = 1; l < from.labels_.size(); ++l) {
    into.labels_.push_back(std::move(from.labels_[l]));
  }

  const bool haveLastRow = lastDateText_.Known();
  const RowIndex rowBase = into.RowCount();
  std::size_t firstRun = 0;
  std::size_t firstBlock = 0;
  if (from.RowCount() > 0) {
    const Block& first = from.blocks_.front();
    const bool headerless = !from.runs_.front().hasHeader && from.runs_.front().firstRow == 0;
    const bool continues = headerless && runOpen_;
    bool restarted = false;
    DropSecond drop{rowBase, {}};
    bool anyDrop = false;
    if (continues) {
      for (int k = 0; k < SeriesCount; ++k) restarted |= later.firstCounts_[k] < lastCounts_[k];
      if (!restarted) firstRun = 1;  // its rows go on in the run open here
      const std::array<std::uint64_t, SeriesCount> none{};
      anyDrop = Rises(later.firstCounts_, restarted ? none : lastCounts_, drop);
    }
    const bool sameRun = continues && !restarted && into.runs_.back().firstRow < into.RowCount();
    const std::uint32_t date = (*dateOf)[first.date];
    const bool sameDate = haveLastRow && date == lastDate_;
    const std::uint8_t dayShift = sameDate ? DayShift(first.firstSecondOfDay) : 0;
    // A day shift carries on while the date stays the same; the later part started at none.
    if (dayShift == 1) {
      for (Block& block : from.blocks_) {
        if (block.date != first.date) break;
        block.dayShift = 1;
      }
    }
    if (sameRun && sameDate && dayShift == into.blocks_.back().dayShift &&
        first.firstSecondOfDay == lastSecondOfDay_ + 1) {
      into.blocks_.back().rows += first.rows;
      firstBlock = 1;
    }
    if (haveLastRow && !sameDate) DateSniffer::CountStep(into.dates_, lastDate_, date);
    if (anyDrop) into.drops_.push_back(drop);
  }

  for (std::size_t r = firstRun; r < from.runs_.size(); ++r) {
    Run run = from.runs_[r];
    run.firstRow += rowBase;
    run.labels += labelBase;
    into.runs_.push_back(run);
  }
  for (std::size_t b = firstBlock; b < from.blocks_.size(); ++b) {
    Block block = from.blocks_[b];
    block.firstRow += rowBase;
    block.date = (*dateOf)[block.date];
    into.blocks_.push_back(block);
  }
  const std::size_t dropsBefore = into.drops_.size();
  into.drops_.insert(into.drops_.end(), from.drops_.begin(), from.drops_.end());
  for (std::size_t d = dropsBefore; d < into.drops_.size(); ++d) into.drops_[d].row += rowBase;
  into.latencies_.Append(std::move(from.latencies_));
  if (from.skippedLines_ > 0 && into.skippedLines_ == 0) {
    into.firstSkippedLine_ = linesBefore + *from.firstSkippedLine_;
  }
  into.skippedLines_ += from.skippedLines_;

  if (rowBase == 0) firstCounts_ = later.firstCounts_;
  if (later.lastDateText_.Known()) {
    lastDateText_ = std::move(later.lastDateText_);
    lastDate_ = (*dateOf)[later.lastDate_];
    lastSecondOfDay_ = later.lastSecondOfDay_;
  }
  if (later.runOpen_) {
    runOpen_ = true;
    baselineKnown_ = later.baselineKnown_;
    lastCounts_ = later.lastCounts_;
  }
  return true;
}

}  // namespace vq::trace
