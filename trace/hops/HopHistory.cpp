/*
 * Reads the hop log piece by piece and packs each parsed minute into a byte column per location,
 * then decodes those bytes back for queries. ReadLines cuts whole lines and counts the skipped
 * ones, ReadLine parses each with ParseHopLine, and Store appends the minute once RouteId has
 * found or added its route. Minutes are grouped in runs of RunLength, each with a Checkpoint
 * holding where it starts, its first time and offset and its range of times. Decode walks whole
 * runs from their start and hands each minute in range to the callback that MinutesIn, HopSeries
 * and Rounds give it. Shrink drops the route lookup map once reading is done, and a later Store
 * rebuilds it.
 */
#include "trace/hops/HopHistory.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>

#include "trace/log/LogNames.h"
#include "trace/log/SharedLogFile.h"

namespace vq::trace {
namespace {

// Minutes packed one after the other from a checkpoint; a query decodes a run at a time.
constexpr std::size_t RunLength = 16;
// Round trips below SmallestRttMs get code 0 and read back as 0; codes 1..RttCodes cover
// SmallestRttMs to MaxHopRttMs on a geometric scale, so each code fits in one byte.
constexpr double SmallestRttMs = 0.1;
constexpr int RttCodes = 255;
// A flag bit in a minute's first byte, above the round count in the low four bits (at most
// MaxRoundsPerMinute, 8), saying that a zigzag varint offset follows.
constexpr std::uint8_t OffsetChanged = 0x10;
constexpr LocalSeconds SecondsPerMinute = 60;

// The ratio between neighbouring codes is (MaxHopRttMs / SmallestRttMs) to the power 1/254, about
// 1.046, so code 1 is exactly SmallestRttMs and code 255 exactly MaxHopRttMs.
double RttStep() {
  return std::pow(MaxHopRttMs / SmallestRttMs, 1.0 / (RttCodes - 1));
}

// Rounds the step count to the nearest whole, so a value read back lies within half a step on the
// log scale; 0.1 ms gives 0 steps and code 1, 10000 ms gives 254 steps and code 255, and the clamp
// keeps anything above at 255.
std::uint8_t RttCode(double ms) {
  if (ms < SmallestRttMs) return 0;
  const double steps = std::log(ms / SmallestRttMs) / std::log(RttStep());
  return static_cast<std::uint8_t>(std::clamp<long>(1 + std::lround(steps), 1, RttCodes));
}

// The inverse of RttCode: code 0 reads back as 0 ms, and code c as SmallestRttMs times RttStep to
// the power c−1.
double RttOfCode(std::uint8_t code) {
  return code == 0 ? 0.0 : SmallestRttMs * std::pow(RttStep(), code - 1);
}

// Little-endian base 128: seven bits per byte, low group first, with the high bit set on every
// byte but the last; 300 becomes 0xAC 0x02.
void PutVarint(std::vector<std::uint8_t>& out, std::uint64_t value) {
  while (value >= 0x80) {
    out.push_back(static_cast<std::uint8_t>(value | 0x80));
    value >>= 7;
  }
  out.push_back(static_cast<std::uint8_t>(value));
}

// Moves `at` past the varint it reads, so that calls chain through a minute's bytes.
std::uint64_t TakeVarint(const std::uint8_t*& at) {
  std::uint64_t value = 0;
  for (int shift = 0;; shift += 7) {
    const std::uint8_t byte = *at++;
    value |= static_cast<std::uint64_t>(byte & 0x7f) << shift;
    if ((byte & 0x80) == 0) return value;
  }
}

// Maps signed values to unsigned ones so that small magnitudes stay short varints: 0→0, −1→1, 1→2,
// −2→3; minute deltas go negative when the file's times step back.
std::uint64_t Zigzag(std::int64_t value) {
  return (static_cast<std::uint64_t>(value) << 1) ^ static_cast<std::uint64_t>(value >> 63);
}
std::int64_t Unzigzag(std::uint64_t value) {
  return static_cast<std::int64_t>(value >> 1) ^ -static_cast<std::int64_t>(value & 1);
}

// Reach as two bits: None 0, Datagram 1, HostOnly 2; Store shifts it above the five bits of
// lastTtl, which holds up to MaxHopTtl (30).
std::uint8_t ReachCode(HopReach reach) {
  switch (reach) {
    case HopReach::Datagram:
      return 1;
    case HopReach::HostOnly:
      return 2;
    case HopReach::None:
      break;
  }
  return 0;
}
HopReach ReachOfCode(int code) {
  return code == 1 ? HopReach::Datagram : code == 2 ? HopReach::HostOnly : HopReach::None;
}

// Counts capacity rather than size, since the reserve left by growth is held until Shrink.
template <typename T>
std::size_t Held(const std::vector<T>& v) {
  return v.capacity() * sizeof(T);
}

}  // namespace

// Exposes the scale's step so that callers can bound how far a decoded round trip lies from the
// written one.
const double HopHistory::RttStepRatio = RttStep();

std::size_t HopHistory::ReadLines(std::string_view bytes) {
  std::size_t used = 0;
  while (used < bytes.size()) {
    const char* start = bytes.data() + used;
    const void* newline = std::memchr(start, '\n', bytes.size() - used);
    // No line end in the rest: a short tail is left for the next call, which starts with these
    // same bytes.
    if (newline == nullptr) {
      // A line too long to be a minute is dropped as it comes, never held whole.
      if (bytes.size() - used > MaxLineBytes) {
        // An overlong line is counted once, when discarding starts, since it may span several
        // calls.
        if (!discarding_) Skip();
        discarding_ = true;
        used = bytes.size();
      }
      break;
    }
    const auto length = static_cast<std::size_t>(static_cast<const char*>(newline) - start);
    // This newline ends a line that was being discarded, so its remaining part is dropped without
    // being counted again.
    if (discarding_) {
      discarding_ = false;
    } else if (length > MaxLineBytes) {
      Skip();
    } else {
      ReadLine(std::string_view(start, length));
    }
    // The +1 takes the newline itself, so `used` stops just after a line end or at the end of
    // bytes being discarded.
    used += length + 1;
  }
  // offset_ is then the file position where the next call's bytes must begin; ReadHopLogFile
  // compares it with the file's size.
  offset_ += used;
  return used;
}

void HopHistory::ReadLine(std::string_view line) {
  // CRLF line ends are accepted: the CR is dropped before parsing.
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  // Blank or whitespace-only lines advance the line number but are not counted as skipped.
  if (line.find_first_not_of(" \t") == std::string_view::npos) {
    ++lineNumber_;
    return;
  }
  const std::optional<HopMinute> minute = ParseHopLine(line);
  if (!minute) {
    Skip();
    return;
  }
  ++lineNumber_;
  Store(*minute);
}

// lineNumber_ is 1-based after the increment, so firstSkippedLine_ holds the number of the first
// bad line and keeps it once set.
void HopHistory::Skip() {
  ++lineNumber_;
  ++skippedLines_;
  if (!firstSkippedLine_) firstSkippedLine_ = lineNumber_;
}

// A route is keyed by its words as raw bytes (per hop the address count, then the addresses); a
// new route is appended to routeWords with its start in routeStarts, and its id is its index
// there.
std::uint32_t HopHistory::RouteId(Column& column, const HopMinute& minute) {
  if (column.routeIds.empty()) {
    // Rebuilt after a Shrink, so that a file read on keeps one entry per route.
    for (std::uint32_t id = 0; id < column.routeStarts.size(); ++id) {
      const std::uint32_t begin = column.routeStarts[id];
      const std::uint32_t end = id + 1 < column.routeStarts.size()
                                    ? column.routeStarts[id + 1]
                                    : static_cast<std::uint32_t>(column.routeWords.size());
      std::string key(reinterpret_cast<const char*>(column.routeWords.data() + begin),
                      (end - begin) * sizeof(std::uint32_t));
      column.routeIds.emplace(std::move(key), id);
    }
  }
  std::vector<std::uint32_t> words;
  for (const HopMinuteHop& hop : minute.hops) {
    words.push_back(static_cast<std::uint32_t>(hop.addresses.size()));
    words.insert(words.end(), hop.addresses.begin(), hop.addresses.end());
  }
  std::string key(reinterpret_cast<const char*>(words.data()),
                  words.size() * sizeof(std::uint32_t));
  // emplace leaves an existing entry alone, so a repeated route gets back the id it was first
  // given and nothing is appended.
  const auto [it, added] = column.routeIds.emplace(
      std::move(key), static_cast<std::uint32_t>(column.routeStarts.size()));
  if (added) {
    column.routeStarts.push_back(static_cast<std::uint32_t>(column.routeWords.size()));
    column.routeWords.insert(column.routeWords.end(), words.begin(), words.end());
  }
  return it->second;
}

void HopHistory::Store(const HopMinute& minute) {
  Column& column = columns_[minute.location - 1];
  const std::uint32_t route = RouteId(column, minute);
  std::vector<std::uint8_t>& out = column.bytes;
  // Every RunLength-th minute of a column opens a run; its time and offset go into the Checkpoint
  // rather than the bytes, so Decode can start there without earlier state.
  const bool runStart = column.minutes % RunLength == 0;
  if (runStart) {
    column.runs.push_back({static_cast<std::uint32_t>(out.size()), minute.minute, minute.minute,
                           minute.minute, minute.utcOffsetMinutes});
  } else {
    Checkpoint& run = column.runs.back();
    run.earliest = std::min(run.earliest, minute.minute);
    // These track the earliest and latest times rather than the first and last, since times within
    // a run need not rise; Decode skips a run by this range alone.
    run.latest = std::max(run.latest, minute.minute);
    // The delta is in whole minutes from the column's previous minute and zigzagged because it may
    // be negative: 14:05 after 14:02 stores 3, written as 6.
    PutVarint(out, Zigzag((minute.minute - column.last) / SecondsPerMinute));
  }
  // The offset is written only where it differs from the previous minute's and no run starts here,
  // since the Checkpoint already holds a run's first offset.
  const bool offsetChanged = !runStart && minute.utcOffsetMinutes != column.lastOffset;
  out.push_back(
      static_cast<std::uint8_t>(minute.rounds.size() | (offsetChanged ? OffsetChanged : 0)));
  if (offsetChanged) PutVarint(out, Zigzag(minute.utcOffsetMinutes));
  PutVarint(out, route);
  // Two bytes per round: its second, then the reach code in bits 5–6 and lastTtl in bits 0–4.
  for (const HopMinuteRound& round : minute.rounds) {
    out.push_back(static_cast<std::uint8_t>(round.second));
    out.push_back(static_cast<std::uint8_t>(ReachCode(round.reach) << 5 | round.lastTtl));
  }
  // One byte of answers per hop, then three RTT codes only where something answered; Decode takes
  // the hop count from the rounds' deepest lastTtl.
  for (const HopMinuteHop& hop : minute.hops) {
    out.push_back(static_cast<std::uint8_t>(hop.answered));
    if (hop.answered == 0) continue;
    out.push_back(RttCode(hop.bestMs));
    out.push_back(RttCode(hop.medianMs));
    out.push_back(RttCode(hop.worstMs));
  }
  // Kept for the next minute's delta and for its offset comparison.
  column.last = minute.minute;
  column.lastOffset = minute.utcOffsetMinutes;
  ++column.minutes;
}

template <typename Visit>
void HopHistory::Decode(int location, LocalSeconds from, LocalSeconds to, Visit visit) const {
  if (location < 1 || location > HopLocationCount) return;
  const Column& column = columns_[location - 1];
  for (std::size_t r = 0; r < column.runs.size(); ++r) {
    const Checkpoint& run = column.runs[r];
    if (run.latest < from || run.earliest >= to) continue;
    // The last run may hold fewer than RunLength minutes: 35 minutes make runs of 16, 16 and 3.
    const std::size_t count = std::min(RunLength, column.minutes - r * RunLength);
    const std::uint8_t* at = column.bytes.data() + run.offset;
    LocalSeconds when = run.first;
    std::int32_t offset = run.utcOffsetMinutes;
    for (std::size_t i = 0; i < count; ++i) {
      HopMinute minute;
      if (i > 0) when += Unzigzag(TakeVarint(at)) * SecondsPerMinute;
      const std::uint8_t flags = *at++;
      if (flags & OffsetChanged) offset = static_cast<std::int32_t>(Unzigzag(TakeVarint(at)));
      const auto route = static_cast<std::uint32_t>(TakeVarint(at));
      minute.minute = when;
      minute.utcOffsetMinutes = offset;
      minute.location = location;
      int deepest = 0;
      // The round count comes from the low four bits, clear of the OffsetChanged bit.
      for (int k = 0; k < (flags & 0x0f); ++k) {
        const int second = *at++;
        const int packed = *at++;
        minute.rounds.push_back({second, ReachOfCode(packed >> 5), packed & 0x1f});
        deepest = std::max(deepest, packed & 0x1f);
      }
      // The route's words are read alongside the hops, per TTL one count and then that many
      // addresses, as RouteId laid them out.
      const std::uint32_t* words = column.routeWords.data() + column.routeStarts[route];
      for (int ttl = 1; ttl <= deepest; ++ttl) {
        HopMinuteHop hop;
        hop.answered = *at++;
        if (hop.answered > 0) {
          hop.bestMs = RttOfCode(*at++);
          hop.medianMs = RttOfCode(*at++);
          hop.worstMs = RttOfCode(*at++);
        }
        const std::uint32_t addresses = *words++;
        hop.addresses.assign(words, words + addresses);
        words += addresses;
        minute.hops.push_back(std::move(hop));
      }
      if (when >= from && when < to) visit(minute);
    }
  }
}

std::size_t HopHistory::MinuteCount(int location) const {
  // A location outside 1..HopLocationCount gives 0 instead of indexing columns_.
  return location < 1 || location > HopLocationCount ? 0 : columns_[location - 1].minutes;
}

std::vector<HopMinute> HopHistory::MinutesIn(int location, LocalSeconds from,
                                             LocalSeconds to) const {
  std::vector<HopMinute> minutes;
  // Each decoded minute is moved out, since Decode builds a fresh one for every minute.
  Decode(location, from, to, [&](HopMinute& minute) { minutes.push_back(std::move(minute)); });
  return minutes;
}

std::vector<HopPoint> HopHistory::HopSeries(int location, int ttl, LocalSeconds from,
                                            LocalSeconds to) const {
  std::vector<HopPoint> points;
  Decode(location, from, to, [&](const HopMinute& minute) {
    // A minute whose rounds all stopped below `ttl` has fewer hops and adds no point.
    if (ttl < 1 || ttl > static_cast<int>(minute.hops.size())) return;
    const HopMinuteHop& hop = minute.hops[static_cast<std::size_t>(ttl - 1)];
    points.push_back(
        {minute.minute, minute.Sent(ttl), hop.answered, hop.bestMs, hop.medianMs, hop.worstMs});
  });
  return points;
}

std::vector<HopRoundState> HopHistory::Rounds(int location, LocalSeconds from,
                                              LocalSeconds to) const {
  std::vector<HopRoundState> rounds;
  Decode(location, from, to, [&](const HopMinute& minute) {
    // Each round's time is the minute's start plus its second.
    for (const HopMinuteRound& round : minute.rounds)
      rounds.push_back(
          {minute.minute + round.second, minute.utcOffsetMinutes, round.reach, round.lastTtl});
  });
  return rounds;
}

void HopHistory::Shrink() {
  for (Column& column : columns_) {
    column.bytes.shrink_to_fit();
    column.runs.shrink_to_fit();
    column.routeWords.shrink_to_fit();
    column.routeStarts.shrink_to_fit();
    // Frees the route map; RouteId rebuilds it from routeStarts and routeWords if reading goes on.
    column.routeIds = {};
  }
}

std::size_t HopHistory::MemoryBytes() const {
  std::size_t bytes = sizeof *this;
  for (const Column& column : columns_) {
    bytes +=
        Held(column.bytes) + Held(column.runs) + Held(column.routeWords) + Held(column.routeStarts);
    // Each map entry is reckoned as its key's capacity plus a flat 64 bytes.
    for (const auto& [key, id] : column.routeIds) bytes += key.capacity() + 64;
  }
  return bytes;
}

std::uint64_t ReadHopLogFile(const std::string& path, HopHistory& history) {
  SharedLogFile file = SharedLogFile::OpenPlain(path);
  const std::uint64_t start = history.Offset();
  // A file shorter than the part already read cannot be the file read so far.
  if (file.Size() < start) throw LogReplacedError();
  ReadBlocks(file, history, start);
  // The bytes taken in this call, measured as the change in the history's offset.
  return history.Offset() - start;
}

std::string HopLogBeside(const std::string& analyticsLogPath) {
  // The same folder as the given path, with HopLogFileName as the name.
  const std::filesystem::path folder = std::filesystem::path(analyticsLogPath).parent_path();
  return (folder / HopLogFileName).string();
}

}  // namespace vq::trace
