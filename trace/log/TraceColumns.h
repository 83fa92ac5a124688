#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "trace/log/DateText.h"
#include "trace/log/LatencyStore.h"
#include "trace/log/LocalTime.h"

namespace vq::trace {

using SeriesLabels = std::array<std::string, SeriesCount>;
// What the measuring program is built with; for rows that come before any header.
const SeriesLabels& BuiltInSeriesLabels();

// Rows one second apart in the file, under one date text. A row that pairs yesterday's date
// with 00:00:00 starts a block whose day is one after its date's.
struct Block {
  std::uint32_t date;  // index into TraceColumns::Dates()
  std::uint8_t dayShift;
  std::int32_t firstSecondOfDay;
  RowIndex firstRow;
  RowIndex rows;
};

// The rows written under one header (or, in a file recreated during a run, before any).
struct Run {
  RowIndex firstRow;
  std::uint32_t labels;  // index into TraceColumns::Labels()
  bool hasHeader;
};

// A row in which some location's drop count rose: by how much, per location.
struct DropSecond {
  RowIndex row;
  std::array<std::uint16_t, SeriesCount> rise;
};

// The texts of one date shape, and what tells day from month among them.
struct DateShape {
  std::string shape;
  std::uint8_t possibleOrders = 0x3F;  // bit per DateOrder valid for every text so far
  std::array<std::uint32_t, DateOrderCount> increasing{};  // date changes going forward
  std::array<std::uint32_t, DateOrderCount> nextDay{};     // of those, to the day after
};

struct DateEntry {
  DateText text;
  std::uint32_t shape;  // index into TraceColumns::Shapes()
};

// The distinct date texts of a log, each once, and their shapes.
struct LogDates {
  std::vector<DateEntry> entries;
  std::vector<DateShape> shapes;
};

// The log, second by second, kept compactly: the latencies packed in chunks of rows (about a
// byte a value, no reallocation of the bulk as it grows), the rows with drops apart (they are
// rare), times as blocks of consecutive seconds, and the few distinct dates. Filled by
// ColumnBuilder as LogReader reads, read by the analysis.
class TraceColumns {
 public:
  static constexpr RowIndex ChunkRows = LatencyStore::DefaultChunkRows;

  // `latencyChunkRows`: see LatencyStore.
  explicit TraceColumns(RowIndex latencyChunkRows = ChunkRows) : latencies_(latencyChunkRows) {}

  RowIndex RowCount() const { return latencies_.Rows(); }
  // The logged latency of series k (0..6) in a row: the last one measured, 0 before any. For
  // a row here and there; a stretch of rows is read at once with ReadLatencies.
  std::uint16_t Latency(int k, RowIndex row) const { return latencies_.At(k, row); }
  // Writes the latencies of series k from `row` on, at most `max` of them, to `out`; returns
  // how many (fewer at the last row).
  RowIndex ReadLatencies(int k, RowIndex row, RowIndex max, std::uint16_t* out) const {
    const RowIndex n = row < RowCount() ? std::min(max, RowCount() - row) : 0;
    latencies_.Read(k, row, n, out);
    return n;
  }
  RowIndex LatencyChunkRows() const { return latencies_.ChunkRows(); }

  const std::vector<Block>& Blocks() const { return blocks_; }
  const std::vector<Run>& Runs() const { return runs_; }
  const std::vector<DropSecond>& DropSeconds() const { return drops_; }
  // The first drop second at or after `row`: where a walk over the rows from `row` on meets
  // its first drop (DropSeconds().end() when none is left).
  std::vector<DropSecond>::const_iterator DropsFrom(RowIndex row) const;
  const std::vector<SeriesLabels>& Labels() const { return labels_; }
  const std::vector<DateEntry>& Dates() const { return dates_.entries; }
  const std::vector<DateShape>& Shapes() const { return dates_.shapes; }

  std::uint64_t SkippedLines() const { return skippedLines_; }
  std::optional<std::uint64_t> FirstSkippedLine() const { return firstSkippedLine_; }

  // The reader's own preference where day and month stay ambiguous.
  std::optional<DateOrder> PreferredOrder() const { return preferredOrder_; }
  // When the file was last written, on the local clock: its last row was written up to then.
  std::optional<LocalSeconds> FileModified() const { return fileModified_; }

  std::size_t MemoryBytes() const;
  // See LatencyStore::ForgetBefore: the rest of the columns stay whole.
  void ForgetLatenciesBefore(RowIndex row) { latencies_.ForgetBefore(row); }
  void PackLatencies() { latencies_.PackFilling(); }

 private:
  // Everything but the builder only reads them.
  friend class ColumnBuilder;

  LatencyStore latencies_;
  std::vector<Block> blocks_;
  std::vector<Run> runs_;
  std::vector<DropSecond> drops_;
  std::vector<SeriesLabels> labels_;
  LogDates dates_;
  std::uint64_t skippedLines_ = 0;
  std::optional<std::uint64_t> firstSkippedLine_;
  std::optional<DateOrder> preferredOrder_;
  std::optional<LocalSeconds> fileModified_;
};

}  // namespace vq::trace
