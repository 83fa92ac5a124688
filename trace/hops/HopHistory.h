#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "trace/hops/HopLine.h"

namespace vq::trace {

// One hop of one location over one minute, as a timeline draws it.
struct HopPoint {
  LocalSeconds minute = 0;
  int sent = 0;
  int answered = 0;
  double bestMs = 0;
  double medianMs = 0;
  double worstMs = 0;
};

// One round of the hop watch: when, how far it got and how deep it probed; a route change is
// placed at the first round on the new route.
struct HopRoundState {
  LocalSeconds time = 0;
  int utcOffsetMinutes = 0;
  HopReach reach = HopReach::None;
  int lastTtl = 0;
};

// The hop history file read back, kept compact so that a year of it fits in memory: every
// minute packed into a few bytes per hop, the round trips on a logarithmic scale to within
// RttStepRatio of their value, the addresses once per distinct route. Read a piece at a time,
// like the path log: torn lines, garbage and overlong lines are skipped and counted.
class HopHistory {
 public:
  static constexpr std::size_t MaxLineBytes = 8 * 1024;
  // How far a round trip read back may lie from the one written, as a ratio.
  static const double RttStepRatio;

  // Reads every whole line (LF-ended) at the front of `bytes`, which continue the file where
  // the last call stopped; returns how many bytes that took. An unfinished last line is left
  // for a later call.
  std::size_t ReadLines(std::string_view bytes);

  std::uint64_t Offset() const { return offset_; }
  std::uint64_t LinesRead() const { return lineNumber_; }
  std::uint64_t SkippedLines() const { return skippedLines_; }
  std::optional<std::uint64_t> FirstSkippedLine() const { return firstSkippedLine_; }

  // The minutes held for `location` (1..HopLocationCount).
  std::size_t MinuteCount(int location) const;
  // The minutes of `location` that start in [from, to), in the file's order, with the round
  // trips as kept.
  std::vector<HopMinute> MinutesIn(int location, LocalSeconds from, LocalSeconds to) const;
  // Hop `ttl` (1-based) of `location` per minute in [from, to); minutes that did not probe it
  // are left out.
  std::vector<HopPoint> HopSeries(int location, int ttl, LocalSeconds from, LocalSeconds to) const;
  // Every round of `location` in minutes that start in [from, to).
  std::vector<HopRoundState> Rounds(int location, LocalSeconds from, LocalSeconds to) const;

  // Gives back what the reading held in reserve; call once the file is read.
  void Shrink();
  // The bytes the history holds, all told.
  std::size_t MemoryBytes() const;

 private:
  // A run of minutes decoded from its start: where it starts in the bytes, its first minute's
  // time and offset, and the range of times within it.
  struct Checkpoint {
    std::uint32_t offset = 0;
    LocalSeconds first = 0;
    LocalSeconds earliest = 0;
    LocalSeconds latest = 0;
    std::int32_t utcOffsetMinutes = 0;
  };
  // One location's minutes: the packed bytes, the runs, the distinct routes (per hop the
  // number of addresses, then the addresses) and where each route starts.
  struct Column {
    std::vector<std::uint8_t> bytes;
    std::vector<Checkpoint> runs;
    std::vector<std::uint32_t> routeWords;
    std::vector<std::uint32_t> routeStarts;
    std::unordered_map<std::string, std::uint32_t> routeIds;  // while reading only
    std::size_t minutes = 0;
    LocalSeconds last = 0;
    std::int32_t lastOffset = 0;
  };

  void ReadLine(std::string_view line);
  void Skip();
  void Store(const HopMinute& minute);
  std::uint32_t RouteId(Column& column, const HopMinute& minute);
  template <typename Visit>
  void Decode(int location, LocalSeconds from, LocalSeconds to, Visit visit) const;

  Column columns_[HopLocationCount];
  std::uint64_t offset_ = 0;
  std::uint64_t lineNumber_ = 0;
  bool discarding_ = false;
  std::uint64_t skippedLines_ = 0;
  std::optional<std::uint64_t> firstSkippedLine_;
};

// Opens the file, reads it on from where the history stopped to its present end and closes it;
// returns the bytes read. Throws LogReplacedError when the file is now shorter than what was
// read, LogReadError when it cannot be read.
std::uint64_t ReadHopLogFile(const std::string& path, HopHistory& history);

// The hop history that belongs to an analytics log: the one beside it.
std::string HopLogBeside(const std::string& analyticsLogPath);

}  // namespace vq::trace
