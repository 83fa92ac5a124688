#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "trace/log/DateSniffer.h"
#include "trace/log/LastDateText.h"
#include "trace/log/LocalTime.h"
#include "trace/log/LogLine.h"
#include "trace/log/TraceColumns.h"

namespace vq::trace {

// Builds TraceColumns from the headers and rows of a log, in file order: the runs and their
// labels, the drops from the counts, the blocks of consecutive seconds, the dates. Its only
// writer.
class ColumnBuilder {
 public:
  ColumnBuilder(std::optional<DateOrder> preferred, RowIndex latencyChunkRows);

  void TakeHeader(SeriesLabels labels);
  // False, and nothing taken, when the row's date is none of this file's.
  bool TakeRow(const RowText& row);
  // `lineNumber`: of the line skipped, counted from 1 in what this builder was given.
  void CountSkippedLine(std::uint64_t lineNumber);

  // Takes over what `later` built from the rows that follow the last one here, as if it had
  // been given them itself. False, and nothing changed, when they cannot be joined so (see
  // DateSniffer::Join). `linesBefore`: the lines this builder was given.
  bool Join(ColumnBuilder&& later, std::uint64_t linesBefore);

  const LastDateText& LastDate() const { return lastDateText_; }
  void SetFileModified(std::optional<LocalSeconds> when) { columns_.fileModified_ = when; }
  const TraceColumns& Columns() const { return columns_; }
  void ForgetLatenciesBefore(RowIndex row) { columns_.ForgetLatenciesBefore(row); }
  void PackLatencies() { columns_.PackLatencies(); }

 private:
  // A row whose clock reads this many seconds before the last one's is a clock step back; a
  // smaller step is a reading taken around a tick's own jitter.
  static constexpr int ClockStepSeconds = 5;

  void StartRun(bool hasHeader, std::uint32_t labels);
  // How much each count rose from `from`, capped, and whether any did.
  static bool Rises(const std::array<std::uint64_t, SeriesCount>& counts,
                    const std::array<std::uint64_t, SeriesCount>& from, DropSecond& drop);
  // The day shift of a row at `second` of the last row's date: the block's, or one more
  // where the clock passed midnight with the date not yet turned.
  std::uint8_t DayShift(int second) const;

  TraceColumns columns_;
  DateSniffer dateSniffer_;

  // The last row taken, what the next one is measured against.
  LastDateText lastDateText_;  // known from the first row on
  std::uint32_t lastDate_ = 0;
  int lastSecondOfDay_ = 0;
  bool runOpen_ = false;
  bool baselineKnown_ = false;
  std::array<std::uint64_t, SeriesCount> lastCounts_{};
  // The first row's drop counts: a builder that starts within a file cannot know what they
  // rose from, until it is joined to the builder of the part before.
  std::array<std::uint64_t, SeriesCount> firstCounts_{};
};

}  // namespace vq::trace
