#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "trace/TraceColumns.h"

namespace vq::trace {

// Turns the lines of a log into TraceColumns, a piece at a time: what the measuring program
// has written so far can be read, and what it writes later read on from where this stopped.
class LogReader {
 public:
  // No row comes near this length; a longer line is skipped unread.
  static constexpr std::size_t MaxLineBytes = 64 * 1024;

  // `preferred`: the reader's own short date order, for day and month that nothing else tells.
  // `latencyChunkRows`: see LatencyStore.
  explicit LogReader(std::optional<DateOrder> preferred = std::nullopt,
                     RowIndex latencyChunkRows = TraceColumns::ChunkRows);

  // Reads every whole line (ended by LF, CR LF accepted) at the front of `bytes`, which
  // continue the file where the last call stopped; returns how many bytes that took. An
  // unfinished last line is left for a later call, never read half.
  std::size_t ReadLines(std::string_view bytes);

  // Takes over what `next` read, from its start, of the bytes that follow the last line this
  // reader read, as if this reader had read them itself: how a big file is read in two parts
  // at once. False when they cannot be joined so (a date format whose day and month the two
  // parts read differently); nothing changes then, and those bytes are to be read on here.
  bool Join(LogReader&& next);

  // The offset in the file of the first byte not yet read: where to read on from.
  std::uint64_t Offset() const { return offset_; }
  // When the file read was last written (local time), as it was when last read.
  void SetFileModified(std::optional<LocalSeconds> when) { columns_.fileModified_ = when; }
  std::uint64_t LinesRead() const { return lineNumber_; }
  const TraceColumns& Columns() const { return columns_; }

 private:
  struct RowValues {
    std::array<std::uint16_t, SeriesCount> latency;
    std::array<std::uint64_t, SeriesCount> counts;
  };

  // A row whose clock reads this many seconds before the last one's is a clock step back; a
  // smaller step is a reading taken around a tick's own jitter.
  static constexpr int ClockStepSeconds = 5;

  void ReadLine(std::string_view line);
  // The end of the row at `p` when it is a plain one, read and taken; nullptr otherwise.
  const char* ReadPlainRow(const char* p, const char* end);
  // The bytes at `p` start with the last row's date text.
  bool SameDate(const char* p, const char* end) const;
  // The values of a plain row at `p`, and the start of the next line; nullptr where the
  // byte-wise reading has to decide. Reads up to 96 bytes from `p`.
  const char* ReadValuesWide(const char* p, RowValues& values);
  // The file went from one date to another: which readings of day and month have it going
  // forward.
  void CountDateStep(std::uint32_t from, std::uint32_t to);
  void AcceptRow(std::string_view dateText, std::uint32_t date, int second,
                 const RowValues& values);
  bool ReadHeader(std::string_view line);
  bool ReadRow(std::string_view line, std::size_t separators);
  std::optional<std::uint32_t> DateIndex(std::string_view text);
  void Skip();
  void StartRun(bool hasHeader, std::uint32_t labels);

  TraceColumns columns_;
  std::uint64_t offset_ = 0;
  std::uint64_t lineNumber_ = 0;
  bool discarding_ = false;  // within an overlong line, up to its end

  // The last accepted row, what the next one is measured against.
  std::string lastDateText_;
  std::array<char, 16> lastDateBytes_{};  // its first bytes, for a quick comparison
  std::uint32_t lastDate_ = 0;
  int lastSecondOfDay_ = 0;
  bool haveLastRow_ = false;
  bool runOpen_ = false;
  bool baselineKnown_ = false;
  std::array<std::uint64_t, SeriesCount> lastCounts_{};
  std::unordered_map<std::string, std::uint32_t> dateIndex_;
  std::unordered_map<std::string, std::uint32_t> shapeIndex_;  // into TraceColumns::Shapes()
  // The first row's drop counts: a reader that starts within a file cannot know what they
  // rose from, until it is joined to the reader of the part before.
  std::array<std::uint64_t, SeriesCount> firstCounts_{};
  // The text of the last counts read field by field, and what it read as (size 0: none).
  struct CountsText {
    std::size_t size = 0;
    std::array<char, 32> bytes{};
    std::array<std::uint64_t, SeriesCount> counts{};
  };
  CountsText countsText_;
};

}  // namespace vq::trace
