#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "trace/log/LocalTime.h"

namespace vq::trace {

// How far one round of the hop watch got: the server's datagram ('r'), only its host's
// port-unreachable ('p'), or not to the server ('-').
enum class HopReach : char { Datagram = 'r', HostOnly = 'p', None = '-' };

// The start of the minute `time` falls in.
LocalSeconds MinuteOf(LocalSeconds time);

// One probe of a round: its TTL, who answered and how long it took; nothing where none did.
struct HopProbe {
  int ttl = 0;
  std::optional<std::uint32_t> from;  // first octet in the high byte
  std::optional<double> rttMs;
};

// One round of the hop watch over one location: one probe for every TTL from 1 to lastTtl.
struct HopRound {
  LocalSeconds time = 0;  // when the round started, on the local wall clock
  int utcOffsetMinutes = 0;
  int location = 0;  // 1..HopLocationCount, the analytics log's column order
  HopReach reach = HopReach::None;
  std::vector<HopProbe> probes;  // by TTL, from 1; the last one is the round's highest TTL
};

// One round as a minute's line holds it.
struct HopMinuteRound {
  int second = 0;  // of the minute
  HopReach reach = HopReach::None;
  int lastTtl = 0;  // probed TTLs 1..lastTtl

  bool operator==(const HopMinuteRound&) const = default;
};

// One TTL over a minute's rounds: how many answered, the round trips' best, median (the lower
// middle one of an even count) and worst, and every address that answered, first seen first.
struct HopMinuteHop {
  int answered = 0;
  double bestMs = 0;
  double medianMs = 0;
  double worstMs = 0;
  std::vector<std::uint32_t> addresses;

  bool operator==(const HopMinuteHop&) const = default;
};

// One location's rounds over one minute: one line of vq_hops.csv.
struct HopMinute {
  LocalSeconds minute = 0;  // the minute's start
  int utcOffsetMinutes = 0;
  int location = 0;
  std::vector<HopMinuteRound> rounds;  // in the order taken
  std::vector<HopMinuteHop> hops;      // TTL 1 first, up to the highest TTL any round probed

  // The probes sent at `ttl` (1-based): one in every round that went that far.
  int Sent(int ttl) const;
  bool operator==(const HopMinute&) const = default;
};

// The locations a line may name, as the analytics log's columns count them.
inline constexpr int HopLocationCount = 7;
// The largest number of rounds a minute's line holds: a location's rounds come every
// HopWatchEveryS; more in one minute than this are not written.
inline constexpr int MaxRoundsPerMinute = 8;
// The highest TTL a round probes.
inline constexpr int MaxHopTtl = 30;
// A round trip is written in whole milliseconds, below 10 ms to a tenth; at most this.
inline constexpr double MaxHopRttMs = 10000;

// Gathers one location's rounds into minutes.
class HopMinuteBuilder {
 public:
  // The minute the round falls in must be this builder's minute, or the builder be empty; a
  // round past MaxRoundsPerMinute is left out.
  void Add(const HopRound& round);
  bool Empty() const { return rounds_.empty(); }
  LocalSeconds Minute() const { return minute_; }
  // The minute so far; the builder is empty after it.
  HopMinute Take();

 private:
  LocalSeconds minute_ = 0;
  std::vector<HopRound> rounds_;
};

// The minute as one line, without the line end:
//   2026-12-18 02:49;+60;1;12r4 32r4 52-5;3,0.4,0.5,0.9,c0a80701;...;0;...
// local minute; offset from UTC in minutes; location; each round as its second, reach and
// highest TTL; then per TTL the answers and, where there were some, best, median and worst ms
// and the addresses (hexadecimal, '|' between several).
std::string WriteHopLine(const HopMinute& minute);
// One line as a minute; nothing where it is not one as WriteHopLine writes them (torn,
// garbage, a figure out of range or out of order).
std::optional<HopMinute> ParseHopLine(std::string_view line);

}  // namespace vq::trace
