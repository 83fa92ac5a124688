#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "trace/log/LogNames.h"
#include "trace/paths/PackedTraces.h"
#include "trace/paths/PathRecord.h"

namespace vq::trace {

// Turns the lines of a path log into traces, a piece at a time, so that a file that is still
// being written can be read on from where the last read stopped.
class PathLogReader {
 public:
  // A trace of 30 hops takes a few kilobytes; a longer line is skipped unread.
  static constexpr std::size_t MaxLineBytes = 64 * 1024;

  // Reads every whole line (LF-ended) at the front of `bytes`, which continue the file where
  // the last call stopped; returns how many bytes that took. An unfinished last line is left
  // for a later call: the measuring program may be writing it.
  std::size_t ReadLines(std::string_view bytes);

  std::uint64_t Offset() const { return offset_; }
  std::uint64_t LinesRead() const { return lineNumber_; }
  const PackedTraces& Traces() const { return traces_; }
  // Hands the traces read so far over; the reader goes on collecting from there, so a
  // follower of a growing file holds each trace once.
  PackedTraces TakeTraces() { return std::exchange(traces_, {}); }
  std::uint64_t SkippedLines() const { return skippedLines_; }
  std::optional<std::uint64_t> FirstSkippedLine() const { return firstSkippedLine_; }

 private:
  void ReadLine(std::string_view line);
  void Skip();

  PackedTraces traces_;
  std::uint64_t offset_ = 0;
  std::uint64_t lineNumber_ = 0;
  bool discarding_ = false;  // within an overlong line, up to its end
  std::uint64_t skippedLines_ = 0;
  std::optional<std::uint64_t> firstSkippedLine_;
};

// Opens the file, reads it on from where the reader stopped to its present end in blocks and
// closes it; returns the bytes read. Throws LogReplacedError when the file is now shorter
// than what was read (it was created anew), LogReadError when it cannot be read.
std::uint64_t ReadPathLogFile(const std::string& path, PathLogReader& reader);

// The path log that belongs to an analytics log: the one beside it.
std::string PathLogBeside(const std::string& analyticsLogPath);

}  // namespace vq::trace
