#include <algorithm>
#include <vector>

#include "trace/LogReader.h"

namespace vq::trace {

// The reader of the later part started knowing nothing of the earlier one: not the labels in
// force, not the counts its first row's drops rose from, not the date and second its first
// row follows, not how the earlier part read day and month. Each of those is settled here from
// the earlier part's end, the rest of its rows are taken as they are.
bool LogReader::Join(LogReader&& next) {
  if (discarding_) return false;
  TraceColumns& into = columns_;
  TraceColumns& from = next.columns_;
  // A date format read one way before and another way after is read again whole: which of its
  // texts are dates at all depends on the orders still open when each is met.
  std::vector<std::uint32_t> shapeOf(from.shapes_.size());
  for (std::size_t s = 0; s < from.shapes_.size(); ++s) {
    const auto same = shapeIndex_.find(from.shapes_[s].shape);
    if (same == shapeIndex_.end()) {
      shapeOf[s] = static_cast<std::uint32_t>(into.shapes_.size() + s);  // placed below
    } else if ((into.shapes_[same->second].possibleOrders & from.shapes_[s].possibleOrders) == 0) {
      return false;
    } else {
      shapeOf[s] = same->second;
    }
  }
  for (std::size_t s = 0; s < from.shapes_.size(); ++s) {
    DateShape& shape = from.shapes_[s];
    if (shapeOf[s] >= into.shapes_.size()) {
      shapeOf[s] = static_cast<std::uint32_t>(into.shapes_.size());
      shapeIndex_.emplace(shape.shape, shapeOf[s]);
      into.shapes_.push_back(std::move(shape));
      continue;
    }
    DateShape& target = into.shapes_[shapeOf[s]];
    target.possibleOrders &= shape.possibleOrders;
    for (int order = 0; order < DateOrderCount; ++order) {
      target.increasing[order] += shape.increasing[order];
      target.nextDay[order] += shape.nextDay[order];
    }
  }

  std::vector<const std::string*> dateTexts(from.dates_.size());
  for (const auto& [text, index] : next.dateIndex_) dateTexts[index] = &text;
  std::vector<std::uint32_t> dateOf(from.dates_.size());
  for (std::size_t d = 0; d < from.dates_.size(); ++d) {
    const auto [it, added] =
        dateIndex_.emplace(*dateTexts[d], static_cast<std::uint32_t>(into.dates_.size()));
    if (added) {
      DateEntry entry = std::move(from.dates_[d]);
      entry.shape = shapeOf[entry.shape];
      into.dates_.push_back(std::move(entry));
    }
    dateOf[d] = it->second;
  }

  // Rows before any header of the later part are under the labels last in force here.
  const auto labelBase = static_cast<std::uint32_t>(into.labels_.size() - 1);
  for (std::size_t l = 1; l < from.labels_.size(); ++l) {
    into.labels_.push_back(std::move(from.labels_[l]));
  }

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
      for (int k = 0; k < SeriesCount; ++k) restarted |= next.firstCounts_[k] < lastCounts_[k];
      if (!restarted) firstRun = 1;  // its rows go on in the run open here
      for (int k = 0; k < SeriesCount; ++k) {
        const std::uint64_t rise = next.firstCounts_[k] - (restarted ? 0 : lastCounts_[k]);
        drop.rise[k] = static_cast<std::uint16_t>(rise > 0xFFFF ? 0xFFFF : rise);
        anyDrop |= rise > 0;
      }
    }
    const bool sameRun = continues && !restarted && into.runs_.back().firstRow < into.RowCount();
    const std::uint32_t date = dateOf[first.date];
    const bool sameDate = haveLastRow_ && date == lastDate_;
    std::uint8_t dayShift = 0;
    if (sameDate) {
      dayShift = into.blocks_.back().dayShift;
      if (first.firstSecondOfDay == 0 && dayShift == 0 && lastSecondOfDay_ > ClockStepSeconds) {
        dayShift = 1;
      }
    }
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
    if (haveLastRow_ && date != lastDate_) CountDateStep(lastDate_, date);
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
    block.date = dateOf[block.date];
    into.blocks_.push_back(block);
  }
  for (DropSecond drop : from.drops_) {
    drop.row += rowBase;
    into.drops_.push_back(drop);
  }
  into.AppendLatencies(from);
  if (from.skippedLines_ > 0 && into.skippedLines_ == 0) {
    into.firstSkippedLine_ = lineNumber_ + *from.firstSkippedLine_;
  }
  into.skippedLines_ += from.skippedLines_;

  offset_ += next.offset_;
  lineNumber_ += next.lineNumber_;
  discarding_ = next.discarding_;
  if (next.haveLastRow_) {
    lastDateText_ = std::move(next.lastDateText_);
    lastDateBytes_ = next.lastDateBytes_;
    lastDate_ = dateOf[next.lastDate_];
    lastSecondOfDay_ = next.lastSecondOfDay_;
    haveLastRow_ = true;
  }
  if (next.runOpen_) {
    runOpen_ = true;
    baselineKnown_ = next.baselineKnown_;
    lastCounts_ = next.lastCounts_;
  }
  next = LogReader(columns_.PreferredOrder(), columns_.LatencyChunkRows());
  return true;
}

}  // namespace vq::trace
