/*
 * Turns headers and rows, given in file order, into TraceColumns. Each row's date is found through
 * the DateSniffer, the rise of its counts over the last row's becomes a drop, and its second
 * either lengthens the last block of consecutive seconds or starts a new one. A header starts a
 * run whose counts begin from zero; a count that falls without a header starts a new run under the
 * same labels.
 */
#include "trace/log/ColumnBuilder.h"

#include <utility>

namespace vq::trace {
namespace {

// As ==, without the call to memcmp that == on an array becomes.
bool SameCounts(const std::array<std::uint64_t, SeriesCount>& a,
                const std::array<std::uint64_t, SeriesCount>& b) {
  static_assert(SeriesCount == 7);
  return ((a[0] ^ b[0]) | (a[1] ^ b[1]) | (a[2] ^ b[2]) | (a[3] ^ b[3]) | (a[4] ^ b[4]) |
          (a[5] ^ b[5]) | (a[6] ^ b[6])) == 0;
}

}  // namespace

ColumnBuilder::ColumnBuilder(std::optional<DateOrder> preferred, RowIndex latencyChunkRows)
    : columns_(latencyChunkRows) {
  columns_.preferredOrder_ = preferred;
  // Label set 0 is the built-in one, so rows before any header open a run under it.
  columns_.labels_.push_back(BuiltInSeriesLabels());
}

void ColumnBuilder::CountSkippedLine(std::uint64_t lineNumber) {
  if (columns_.skippedLines_ == 0) columns_.firstSkippedLine_ = lineNumber;
  ++columns_.skippedLines_;
}

void ColumnBuilder::StartRun(bool hasHeader, std::uint32_t labels) {
  columns_.runs_.push_back({columns_.RowCount(), labels, hasHeader});
  runOpen_ = true;
  // After a header the zeroed lastCounts_ is a true baseline; without one, the run's first row
  // only sets it.
  baselineKnown_ = hasHeader;
  lastCounts_.fill(0);
}

void ColumnBuilder::TakeHeader(SeriesLabels labels) {
  columns_.labels_.push_back(std::move(labels));
  StartRun(true, static_cast<std::uint32_t>(columns_.labels_.size() - 1));
}

bool ColumnBuilder::Rises(const std::array<std::uint64_t, SeriesCount>& counts,
                          const std::array<std::uint64_t, SeriesCount>& from, DropSecond& drop) {
  bool any = false;
  for (int k = 0; k < SeriesCount; ++k) {
    const std::uint64_t rise = counts[k] - from[k];
    // A rise above 65535 is kept as 65535. `from` is never above `counts` here, because a fall has
    // zeroed it first.
    drop.rise[k] = static_cast<std::uint16_t>(rise > 0xFFFF ? 0xFFFF : rise);
    any |= rise > 0;
  }
  return any;
}

std::uint8_t ColumnBuilder::DayShift(int second) const {
  // E.g. a last second of 86399 and now 0 gives shift 1; a last second of 3 and now 0 is jitter
  // and keeps the block's shift.
  const std::uint8_t shift = columns_.blocks_.back().dayShift;
  // Two clock readings across midnight: yesterday's date with the new day's 00:00:00.
  return second == 0 && shift == 0 && lastSecondOfDay_ > ClockStepSeconds ? 1 : shift;
}

bool ColumnBuilder::TakeRow(const RowText& row) {
  const bool haveLastRow = lastDateText_.Known();
  // The row's own flag, or the same text as the last row's, reuses that row's date and skips the
  // text-keyed look-up.
  const std::optional<std::uint32_t> found =
      row.lastRowsDate || (haveLastRow && row.date == lastDateText_.Text())
          ? lastDate_
          : dateSniffer_.Find(row.date, columns_.dates_);
  if (!found) return false;
  const std::uint32_t date = *found;
  const int second = row.secondOfDay;
  const auto& counts = row.values.counts;
  if (columns_.RowCount() == 0) firstCounts_ = counts;
  if (!runOpen_) StartRun(false, static_cast<std::uint32_t>(columns_.labels_.size() - 1));

  // Counts restart at 0 with each header. One that fell without a header comes from a run
  // whose header is missing: its counts restarted too. Most rows repeat the last counts.
  DropSecond drop{columns_.RowCount(), {}};
  bool anyDrop = false;
  if (!baselineKnown_ || !SameCounts(counts, lastCounts_)) {
    if (baselineKnown_) {
      bool restarted = false;
      for (int k = 0; k < SeriesCount; ++k) restarted |= counts[k] < lastCounts_[k];
      // E.g. last count 5, now 3: a run starts at this row, lastCounts_ is zeroed, and the rise
      // taken is 3.
      if (restarted) StartRun(false, columns_.runs_.back().labels);
      anyDrop = Rises(counts, lastCounts_, drop);
    }
    lastCounts_ = counts;
    baselineKnown_ = true;
  }

  // Where the row's second follows on from the last one's, it extends the last block.
  std::vector<Block>& blocks = columns_.blocks_;
  // False when the run began at this very row, so a new run always starts a new block.
  const bool sameRun = !blocks.empty() && columns_.runs_.back().firstRow < columns_.RowCount();
  const bool sameDate = haveLastRow && date == lastDate_;
  const std::uint8_t dayShift = sameDate ? DayShift(second) : 0;
  if (sameRun && sameDate && dayShift == blocks.back().dayShift && second == lastSecondOfDay_ + 1) {
    ++blocks.back().rows;
  } else {
    blocks.push_back({date, dayShift, second, columns_.RowCount(), 1});
  }
  if (haveLastRow && !sameDate) DateSniffer::CountStep(columns_.dates_, lastDate_, date);

  if (anyDrop) columns_.drops_.push_back(drop);
  columns_.latencies_.Append(row.values.latency);
  if (!sameDate) lastDateText_.Assign(row.date);
  lastDate_ = date;
  lastSecondOfDay_ = second;
  return true;
}

}  // namespace vq::trace
