/*
 * Turns hop-watch rounds into minute lines and back. HopMinuteBuilder collects one location's
 * rounds within a minute, and Take folds them into per-TTL answer counts, the best, median and
 * worst round trips, and the addresses seen. WriteHopLine prints that as one semicolon-separated
 * line. ParseHopLine reads a line back through small strict field parsers, each of which returns
 * nothing on any form WriteHopLine would not write, so a torn or damaged line is refused whole.
 */
#include "trace/hops/HopLine.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace vq::trace {
namespace {

constexpr LocalSeconds SecondsPerMinute = 60;
// The widest offset from UTC any zone has, with room.
constexpr int MaxUtcOffsetMinutes = 18 * 60;

// Round trips are held to [0, MaxHopRttMs] both when a minute is built and when it is written.
double Clamped(double ms) {
  return std::clamp(ms, 0.0, MaxHopRttMs);
}

void AppendRtt(std::string& out, double ms) {
  char text[24];
  ms = Clamped(ms);
  // The cut is at 9.95 rather than 10 so that a value rounding to 10.0 is written as "10": 9.94
  // gives "9.9" and 9.95 gives "10", the only two forms Rtt accepts.
  if (ms < 9.95) {
    std::snprintf(text, sizeof text, "%.1f", ms);
  } else {
    std::snprintf(text, sizeof text, "%lld", static_cast<long long>(std::llround(ms)));
  }
  out += text;
}

// Splits `text` at `separator`; the pieces view `text`.
std::vector<std::string_view> Split(std::string_view text, char separator) {
  // There is always at least one piece: an empty text or one without the separator gives itself,
  // and "a;;b" gives "a", "" and "b".
  std::vector<std::string_view> pieces;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = text.find(separator, start);
    // For the last piece `end` is npos, so substr takes the rest of the text.
    pieces.push_back(text.substr(start, end - start));
    if (end == std::string_view::npos) return pieces;
    start = end + 1;
  }
}

// Plain decimal digits, no sign, at most `maxDigits` of them.
std::optional<int> Whole(std::string_view text, std::size_t maxDigits = 9) {
  // maxDigits defaults to 9 so the value stays within int; leading zeros pass here, and callers
  // that need a single spelling check for them.
  if (text.empty() || text.size() > maxDigits) return std::nullopt;
  int value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

// A round trip as AppendRtt writes it: whole milliseconds, or below 10 with one decimal.
std::optional<double> Rtt(std::string_view text) {
  const std::size_t point = text.find('.');
  if (point == std::string_view::npos) {
    // The whole form is 10..MaxHopRttMs in at most five digits with no leading zero; "07" and "9"
    // are refused, since AppendRtt writes those with a decimal.
    const auto whole = Whole(text, 5);
    if (!whole || *whole < 10 || *whole > MaxHopRttMs || (text.size() > 1 && text[0] == '0'))
      return std::nullopt;
    return *whole;
  }
  const auto units = Whole(text.substr(0, point), 2);
  const auto tenth = Whole(text.substr(point + 1), 1);
  // The decimal form is one digit, a point and one digit, as in "0.4" or "9.9"; "10.5" fails
  // because its point is not at index 1.
  if (!units || !tenth || point != 1) return std::nullopt;
  return *units + *tenth / 10.0;
}

std::optional<std::uint32_t> Address(std::string_view text) {
  // Exactly eight lowercase hex digits, as %08x prints them; uppercase is refused.
  if (text.size() != 8) return std::nullopt;
  std::uint32_t value = 0;
  for (const char c : text) {
    value <<= 4;
    if (c >= '0' && c <= '9') {
      value |= static_cast<std::uint32_t>(c - '0');
    } else if (c >= 'a' && c <= 'f') {
      value |= static_cast<std::uint32_t>(c - 'a' + 10);
    } else {
      return std::nullopt;
    }
  }
  return value;
}

std::optional<LocalSeconds> MinuteText(std::string_view text) {
  // "2026-12-18 02:49"
  if (text.size() != 16 || text[4] != '-' || text[7] != '-' || text[10] != ' ' || text[13] != ':')
    return std::nullopt;
  // Each part must be plain digits; the year must be 1970 or later, the time of day valid and the
  // date valid by IsValidDate, and the seconds are taken as 0.
  const auto year = Whole(text.substr(0, 4));
  const auto month = Whole(text.substr(5, 2));
  const auto day = Whole(text.substr(8, 2));
  const auto hour = Whole(text.substr(11, 2));
  const auto minute = Whole(text.substr(14, 2));
  if (!year || !month || !day || !hour || !minute || *year < 1970 || *hour > 23 || *minute > 59 ||
      !IsValidDate(*year, *month, *day))
    return std::nullopt;
  return LocalSecondsFromCivil({*year, *month, *day, *hour, *minute, 0});
}

std::optional<int> Offset(std::string_view text) {
  // The sign is required, and the value must be at most MaxUtcOffsetMinutes with no leading zero,
  // so "+060" fails; zero passes only as "+0", as WriteHopLine writes it, keeping one spelling per
  // offset.
  if (text.size() < 2 || (text[0] != '+' && text[0] != '-')) return std::nullopt;
  const auto value = Whole(text.substr(1), 4);
  if (!value || *value > MaxUtcOffsetMinutes || (text.size() > 2 && text[1] == '0'))
    return std::nullopt;
  if (text[0] == '-' && *value == 0) return std::nullopt;
  return text[0] == '-' ? -*value : *value;
}

std::optional<HopMinuteRound> RoundText(std::string_view text) {
  // A round is two digits of second, one reach character and a TTL of one or two digits with no
  // leading zero: "12r4" is second 12, reach 'r', TTL 4, while "12r04" fails.
  if (text.size() < 4) return std::nullopt;
  const auto second = Whole(text.substr(0, 2));
  const char reach = text[2];
  const auto last = Whole(text.substr(3), 2);
  if (!second || *second > 59 || !last || *last < 1 || *last > MaxHopTtl ||
      (text.size() > 4 && text[3] == '0'))
    return std::nullopt;
  if (reach != 'r' && reach != 'p' && reach != '-') return std::nullopt;
  // The cast gives a valid enumerator because reach was just checked against the three characters.
  return HopMinuteRound{*second, static_cast<HopReach>(reach), *last};
}

std::optional<HopMinuteHop> HopText(std::string_view text, int sent) {
  // The fields are the answer count and, only if it is above 0, best, median, worst and an address
  // list; the answers may not exceed `sent`.
  const std::vector<std::string_view> fields = Split(text, ',');
  const auto answered = Whole(fields[0], 1);
  if (!answered || *answered > sent) return std::nullopt;
  HopMinuteHop hop;
  hop.answered = *answered;
  if (*answered == 0) {
    if (fields.size() != 1) return std::nullopt;
    return hop;
  }
  if (fields.size() != 5) return std::nullopt;
  const auto best = Rtt(fields[1]);
  const auto median = Rtt(fields[2]);
  const auto worst = Rtt(fields[3]);
  // best ≤ median ≤ worst, as Take produces them from sorted times.
  if (!best || !median || !worst || *best > *median || *median > *worst) return std::nullopt;
  hop.bestMs = *best;
  hop.medianMs = *median;
  hop.worstMs = *worst;
  // At least one address is needed, since an empty list splits into one empty piece that Address
  // refuses; duplicate addresses are refused too.
  for (const std::string_view piece : Split(fields[4], '|')) {
    const auto address = Address(piece);
    if (!address ||
        std::find(hop.addresses.begin(), hop.addresses.end(), *address) != hop.addresses.end())
      return std::nullopt;
    hop.addresses.push_back(*address);
  }
  // More addresses than answers cannot come from Take, which adds an address only along with an
  // answer.
  if (static_cast<int>(hop.addresses.size()) > *answered) return std::nullopt;
  return hop;
}

}  // namespace

LocalSeconds MinuteOf(LocalSeconds time) {
  // Floors to the minute for negative times too: 125 gives 120 and −30 gives −60, where
  // subtracting the plain remainder would give 0.
  return time - ((time % SecondsPerMinute) + SecondsPerMinute) % SecondsPerMinute;
}

int HopMinute::Sent(int ttl) const {
  // Counts the rounds whose lastTtl reaches `ttl`: with rounds of TTL 4, 4 and 5, Sent(4) is 3 and
  // Sent(5) is 1.
  return static_cast<int>(std::count_if(rounds.begin(), rounds.end(),
                                        [&](const HopMinuteRound& r) { return r.lastTtl >= ttl; }));
}

void HopMinuteBuilder::Add(const HopRound& round) {
  // Rounds with no probes, or with more than MaxHopTtl, are dropped, since lastTtl must lie in
  // 1..MaxHopTtl.
  if (round.probes.empty() || static_cast<int>(round.probes.size()) > MaxHopTtl) return;
  // The first round fixes the minute, so the checks below then pass for it.
  if (rounds_.empty()) minute_ = MinuteOf(round.time);
  // A clock set back within the minute: the line keeps its rounds in the order of their seconds.
  if (MinuteOf(round.time) != minute_ || static_cast<int>(rounds_.size()) >= MaxRoundsPerMinute ||
      (!rounds_.empty() && round.time < rounds_.back().time))
    return;
  rounds_.push_back(round);
}

HopMinute HopMinuteBuilder::Take() {
  HopMinute minute;
  minute.minute = minute_;
  // An empty builder gives only the minute's start, with no rounds or hops.
  if (rounds_.empty()) return minute;
  // The offset and location come from the first round alone.
  minute.utcOffsetMinutes = rounds_.front().utcOffsetMinutes;
  minute.location = rounds_.front().location;
  std::size_t deepest = 0;
  for (const HopRound& round : rounds_) {
    // A round's second is its offset into the minute, 0..59 because Add admits only one minute;
    // its lastTtl is its probe count, since probes run by TTL from 1.
    minute.rounds.push_back({static_cast<int>(round.time - minute_), round.reach,
                             static_cast<int>(round.probes.size())});
    deepest = std::max(deepest, round.probes.size());
  }
  // One hop per TTL up to the deepest round; shallower rounds add nothing at deeper TTLs.
  for (std::size_t i = 0; i < deepest; ++i) {
    HopMinuteHop hop;
    std::vector<double> rtts;
    for (const HopRound& round : rounds_) {
      if (i >= round.probes.size()) continue;
      const HopProbe& probe = round.probes[i];
      // A probe counts as answered only with both a time and a sender, so every answer brings an
      // address and addresses never outnumber answers.
      if (!probe.rttMs || !probe.from) continue;
      rtts.push_back(Clamped(*probe.rttMs));
      if (std::find(hop.addresses.begin(), hop.addresses.end(), *probe.from) == hop.addresses.end())
        hop.addresses.push_back(*probe.from);
    }
    std::sort(rtts.begin(), rtts.end());
    hop.answered = static_cast<int>(rtts.size());
    if (!rtts.empty()) {
      hop.bestMs = rtts.front();
      // The lower middle of an even count: 4 times give index 1, the second smallest, and 3 times
      // give index 1, the middle one.
      hop.medianMs = rtts[(rtts.size() - 1) / 2];
      hop.worstMs = rtts.back();
    }
    minute.hops.push_back(std::move(hop));
  }
  // minute_ stays as it was; the next Add to the now empty builder resets it.
  rounds_.clear();
  return minute;
}

std::string WriteHopLine(const HopMinute& minute) {
  const CivilTime civil = CivilFromLocalSeconds(minute.minute);
  char head[64];
  // A zero offset prints as "+0", the only zero form Offset accepts.
  std::snprintf(head, sizeof head, "%04d-%02d-%02d %02d:%02d;%c%d;%d;", civil.year, civil.month,
                civil.day, civil.hour, civil.minute, minute.utcOffsetMinutes < 0 ? '-' : '+',
                std::abs(minute.utcOffsetMinutes), minute.location);
  std::string line = head;
  for (std::size_t i = 0; i < minute.rounds.size(); ++i) {
    const HopMinuteRound& round = minute.rounds[i];
    char text[16];
    // The second is printed as two digits so that RoundText can read it at a fixed width.
    std::snprintf(text, sizeof text, "%s%02d%c%d", i == 0 ? "" : " ", round.second,
                  static_cast<char>(round.reach), round.lastTtl);
    line += text;
  }
  for (const HopMinuteHop& hop : minute.hops) {
    line += ';';
    line += std::to_string(hop.answered);
    // A hop with no answers is just "0"; HopText refuses anything after it.
    if (hop.answered == 0) continue;
    for (const double ms : {hop.bestMs, hop.medianMs, hop.worstMs}) {
      line += ',';
      AppendRtt(line, ms);
    }
    for (std::size_t i = 0; i < hop.addresses.size(); ++i) {
      char text[16];
      // The first address follows the worst time after a ',', and the rest are joined by '|'.
      std::snprintf(text, sizeof text, "%c%08x", i == 0 ? ',' : '|',
                    static_cast<unsigned>(hop.addresses[i]));
      line += text;
    }
  }
  return line;
}

std::optional<HopMinute> ParseHopLine(std::string_view line) {
  const std::vector<std::string_view> fields = Split(line, ';');
  // Needs the date, the offset, the location, the rounds and at least one hop field.
  if (fields.size() < 5) return std::nullopt;
  HopMinute minute;
  const auto start = MinuteText(fields[0]);
  const auto offset = Offset(fields[1]);
  // The location is a single digit in 1..HopLocationCount.
  const auto location = Whole(fields[2], 1);
  if (!start || !offset || !location || *location < 1 || *location > HopLocationCount)
    return std::nullopt;
  minute.minute = *start;
  minute.utcOffsetMinutes = *offset;
  minute.location = *location;
  int deepest = 0;
  int lastSecond = -1;
  for (const std::string_view text : Split(fields[3], ' ')) {
    const auto round = RoundText(text);
    // Rounds must be in order of their seconds and number at most MaxRoundsPerMinute; an empty
    // rounds field fails, since its one empty piece is no round.
    if (!round || round->second < lastSecond ||
        static_cast<int>(minute.rounds.size()) >= MaxRoundsPerMinute)
      return std::nullopt;
    lastSecond = round->second;
    deepest = std::max(deepest, round->lastTtl);
    minute.rounds.push_back(*round);
  }
  // There must be exactly one hop field per TTL up to the deepest round: "12r4 32r4 52-5" needs 5
  // of them, making 9 fields in all.
  if (static_cast<int>(fields.size()) - 4 != deepest) return std::nullopt;
  for (int ttl = 1; ttl <= deepest; ++ttl) {
    // The number of rounds that reached this TTL bounds its answers.
    auto hop = HopText(fields[static_cast<std::size_t>(ttl + 3)], minute.Sent(ttl));
    if (!hop) return std::nullopt;
    minute.hops.push_back(std::move(*hop));
  }
  return minute;
}

}  // namespace vq::trace
