#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "trace/log/ColumnBuilder.h"
#include "trace/log/LogLine.h"
#include "trace/log/RowScanner.h"
#include "trace/log/TraceColumns.h"

namespace vq::trace {

// Turns the lines of a log into TraceColumns, a piece at a time: what the measuring program
// has written so far can be read, and what it writes later read on from where this stopped.
// It finds the lines; a row scanner reads each (see RowScanner.h), ColumnBuilder takes them.
class LogReader {
 public:
  static constexpr std::size_t MaxLineBytes = ::vq::trace::MaxLineBytes;

  // `preferred`: the reader's own short date order, for day and month that nothing else tells.
  // `latencyChunkRows`: see LatencyStore. `scanner`: any reads the same, the fastest soonest.
  explicit LogReader(std::optional<DateOrder> preferred = std::nullopt,
                     RowIndex latencyChunkRows = TraceColumns::ChunkRows,
                     RowScannerKind scanner = FastestRowScanner());

  // Reads every whole line (ended by LF, CR LF accepted) at the front of `bytes`, which
  // continue the file where the last call stopped; returns how many bytes that took. An
  // unfinished last line is left for a later call, never read half.
  std::size_t ReadLines(std::string_view bytes);

  // A reader as this one, for the part of a big file after this one's, to be joined on.
  LogReader ForLaterPart() const;
  // Takes over what `next` read, from its start, of the bytes that follow the last line this
  // reader read, as if this reader had read them itself: how a big file is read in two parts
  // at once. False when they cannot be joined so (a date format whose day and month the two
  // parts read differently); nothing changes then, and those bytes are to be read on here.
  bool Join(LogReader&& next);

  // The offset in the file of the first byte not yet read: where to read on from.
  std::uint64_t Offset() const { return offset_; }
  // When the file read was last written (local time), as it was when last read.
  void SetFileModified(std::optional<LocalSeconds> when) { builder_.SetFileModified(when); }
  std::uint64_t LinesRead() const { return lineNumber_; }
  const TraceColumns& Columns() const { return builder_.Columns(); }
  // See LatencyStore::ForgetBefore.
  void ForgetLatenciesBefore(RowIndex row) { builder_.ForgetLatenciesBefore(row); }
  // See LatencyStore::PackFilling.
  void PackLatencies() { builder_.PackLatencies(); }

 private:
  template <RowScanner Scanner>
  std::size_t ReadLinesWith(Scanner& scanner, std::string_view bytes);
  // A whole line, its line end taken off, that no plain-row scanner took.
  void ReadLine(std::string_view line);
  void Skip();

  ColumnBuilder builder_;
  RowScannerKind scannerKind_;
  AnyRowScanner scanner_;
  std::uint64_t offset_ = 0;
  std::uint64_t lineNumber_ = 0;
  bool discarding_ = false;  // within an overlong line, up to its end
};

}  // namespace vq::trace
