#include "trace/hops/HopHistory.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "trace/hops/HopLine.h"

namespace vq::trace {
namespace {

const LocalSeconds Noon = LocalSecondsFromCivil({2026, 12, 18, 12, 0, 0});

HopRound Round(LocalSeconds time, int location, HopReach reach,
               std::vector<std::optional<double>> rtts, std::uint32_t firstAddress = 0xc0a80701) {
  HopRound round{time, 60, location, reach, {}};
  for (std::size_t i = 0; i < rtts.size(); ++i) {
    HopProbe probe{static_cast<int>(i) + 1, std::nullopt, rtts[i]};
    if (rtts[i]) probe.from = firstAddress + static_cast<std::uint32_t>(i);
    round.probes.push_back(probe);
  }
  return round;
}

TEST(HopLineTest, AMinuteOfRoundsAsOneLine) {
  HopMinuteBuilder builder;
  builder.Add(Round(Noon + 12, 1, HopReach::Datagram, {0.43, 12.4, std::nullopt, 30.2}));
  builder.Add(Round(Noon + 32, 1, HopReach::Datagram, {0.52, 11.6, std::nullopt, 29.5}));
  // The route got longer: the server did not answer at hop 4, another router did.
  builder.Add(
      Round(Noon + 52, 1, HopReach::None, {0.91, 13.0, 22.0, 31.0, std::nullopt}, 0xc0a80801));
  // Another minute's round is not this one's.
  builder.Add(Round(Noon + 61, 1, HopReach::Datagram, {1.0}));
  const HopMinute minute = builder.Take();
  EXPECT_TRUE(builder.Empty());
  const std::string line = WriteHopLine(minute);
  EXPECT_EQ(line,
            "2026-12-18 12:00;+60;1;12r4 32r4 52-5;3,0.4,0.5,0.9,c0a80701|c0a80801;"
            "3,12,12,13,c0a80702|c0a80802;1,22,22,22,c0a80803;3,30,30,31,c0a80704|c0a80804;0");
  EXPECT_EQ(minute.Sent(4), 3);
  EXPECT_EQ(minute.Sent(5), 1);
  const auto back = ParseHopLine(line);
  ASSERT_TRUE(back);
  EXPECT_EQ(WriteHopLine(*back), line);
  EXPECT_EQ(back->rounds[2], (HopMinuteRound{52, HopReach::None, 5}));
  // The median of two is the lower one.
  HopMinuteBuilder two;
  two.Add(Round(Noon, 2, HopReach::HostOnly, {20.0}));
  two.Add(Round(Noon + 20, 2, HopReach::HostOnly, {40.0}));
  EXPECT_EQ(WriteHopLine(two.Take()), "2026-12-18 12:00;+60;2;00p1 20p1;2,20,20,40,c0a80701");
}

TEST(HopHistoryTest, HostileLinesAreSkippedAndCounted) {
  const std::string good =
      "2026-12-18 12:00;+60;1;12r2 32r2;2,0.4,0.4,0.5,c0a80701;2,12,12,13,c0a80702";
  // Each of these, on a line of its own, is skipped.
  const std::vector<std::string> hostile = {
      good.substr(0, 40),  // torn
      "garbage",           // not a line at all
      "2026-12-18 12:00;+60;1;12r2 32r2;2,0.4,0.5,0.5,c0a80701;2,12,12,13,c0a80702;0",  // too many
                                                                                        // hops
      "2026-12-18 12:00;+60;1;12r2 32r2;2,0.4,0.5,0.5,c0a80701",                        // too few
      "2026-12-18 12:00;+60;1;12r2;2,0.4,0.5,0.5,c0a80701;0",       // more answers than probes
      "2026-12-18 12:00;+60;1;12r2 32r2;2,0.6,0.5,0.7,c0a80701;0",  // best past the median
      "2026-12-18 12:00;+60;1;32r2 12r2;2,0.4,0.5,0.5,c0a80701;0",  // seconds out of order
      "2026-12-18 12:00;+60;8;12r2 32r2;2,0.4,0.5,0.5,c0a80701;0",  // no location 8
      "2026-12-18 12:00;+60;1;12x2 32r2;2,0.4,0.5,0.5,c0a80701;0",  // no such reach
      "2026-12-18 12:00;+60;1;12r31;0",                             // past the highest TTL
      "2026-12-18 12:00;+60;1;12r2 32r2;2,0.4,0.5,0.5,C0A80701;0",  // not as written
      "2026-12-18 12:00;+60;1;12r2 32r2;2,0.4,0.5,0.5,c0a8070;0",   // short address
      "2026-12-18 12:00;+60;1;12r2 32r2;2,0.4,0.5,0.5,c0a80701|c0a80701;0",  // twice
      "2026-12-18 12:00;+60;1;12r2 32r2;1,0.4,0.4,0.4,c0a80701|c0a80702;0",  // more than answered
      "2026-12-18 12:00;+60;1;12r2 32r2;2,0.4,0.5,05,c0a80701;0",            // a leading zero
      "2026-12-18 12:00;+60;1;12r2 32r2;2,0.4,0.5,10001,c0a80701;0",  // past the longest wait
      "2026-12-18 12:00;+60;1;12r2 32r2;2,-1,0.5,0.5,c0a80701;0",     // negative
      "2026-02-30 12:00;+60;1;12r2 32r2;2,0.4,0.5,0.5,c0a80701;0",    // no such day
      "2026-12-18 12:00;+2000;1;12r2 32r2;2,0.4,0.5,0.5,c0a80701;0",  // no such offset
      "2026-12-18 12:00;-0;1;12r2 32r2;2,0.4,0.5,0.5,c0a80701;0",
      "2026-12-18 12:00;+60;1;12r2 32r2;0,0.4;0",                       // figures without answers
      "2026-12-18 12:00;+60;1;;",                                       // no rounds
      "2026-12-18 12:00;+60;1;12r2 32r2;2,0.4,0.5,0.5,c0a80701;0\xff",  // a stray byte
      "2026-12-18 12:00;+60;1;00-1 01-1 02-1 03-1 04-1 05-1 06-1 07-1 08-1;0",  // nine rounds
      std::string(HopHistory::MaxLineBytes + 1, '0'),                           // overlong
  };
  std::string file = good + "\n";
  for (const std::string& line : hostile) file += line + "\n" + good + "\r\n";
  file += "\n  \n" + good.substr(0, 30);  // blank lines count, the unfinished one waits
  HopHistory history;
  const std::size_t used = history.ReadLines(file);
  EXPECT_EQ(used, file.size() - 30);
  EXPECT_EQ(history.SkippedLines(), hostile.size());
  EXPECT_EQ(history.FirstSkippedLine(), 2u);
  EXPECT_EQ(history.LinesRead(), 2 * hostile.size() + 3);
  EXPECT_EQ(history.MinuteCount(1), hostile.size() + 1);
  for (const std::string& line : hostile) EXPECT_FALSE(ParseHopLine(line)) << line;
}

TEST(HopHistoryTest, AnOverlongLineReadInPiecesIsSkippedOnce) {
  HopHistory history;
  const std::string longLine(3 * HopHistory::MaxLineBytes, '1');
  std::size_t at = 0;
  std::string held;
  const std::string file = longLine + "\n2026-12-18 12:00;+0;3;00-1;0\n";
  while (at < file.size()) {
    held += file.substr(at, 1000);
    at += 1000;
    held.erase(0, history.ReadLines(held));
  }
  EXPECT_EQ(history.SkippedLines(), 1u);
  EXPECT_EQ(history.MinuteCount(3), 1u);
}

// A day of minutes of every location: routes of 4 and 15 hops, some loss, a route change.
std::string ADay() {
  std::string file;
  for (int m = 0; m < 24 * 60; ++m) {
    for (int location = 1; location <= 7; ++location) {
      const int hops = location <= 3 ? 4 : 15;
      HopMinuteBuilder builder;
      for (int r = 0; r < 3; ++r) {
        std::vector<std::optional<double>> rtts;
        for (int ttl = 1; ttl <= hops; ++ttl) {
          const bool lost = (m * 7 + ttl * 3 + r) % 10 == 0;
          rtts.push_back(lost ? std::nullopt : std::optional(0.3 + ttl * 2.1 + (m % 7) * 0.7 + r));
        }
        builder.Add(Round(Noon + m * 60 + location * 3 + r * 20, location, HopReach::Datagram, rtts,
                          m < 600 ? 0xc6336400u : 0xc6336480u));
      }
      file += WriteHopLine(builder.Take()) + "\n";
    }
  }
  return file;
}

TEST(HopHistoryTest, ADayReadsBackCompactAndAnswersItsQueries) {
  const std::string file = ADay();
  HopHistory history;
  ASSERT_EQ(history.ReadLines(file), file.size());
  history.Shrink();
  EXPECT_EQ(history.SkippedLines(), 0u);
  EXPECT_EQ(history.MinuteCount(5), 1440u);
  // A year is 365 of these: the history holds at most a quarter of what the file does.
  EXPECT_LE(history.MemoryBytes() * 4, file.size());
  // Every minute reads back as written, the round trips to within the store's step.
  std::size_t start = 0;
  for (int location = 1; location <= 7; ++location) {
    const std::vector<HopMinute> minutes = history.MinutesIn(location, Noon, Noon + 86400);
    ASSERT_EQ(minutes.size(), 1440u);
  }
  for (int line = 0; line < 300; ++line) {
    const std::size_t end = file.find('\n', start);
    const HopMinute written = *ParseHopLine(std::string_view(file).substr(start, end - start));
    start = end + 1;
    const std::vector<HopMinute> held =
        history.MinutesIn(written.location, written.minute, written.minute + 60);
    ASSERT_EQ(held.size(), 1u);
    EXPECT_EQ(held[0].rounds, written.rounds);
    ASSERT_EQ(held[0].hops.size(), written.hops.size());
    for (std::size_t h = 0; h < written.hops.size(); ++h) {
      EXPECT_EQ(held[0].hops[h].answered, written.hops[h].answered);
      EXPECT_EQ(held[0].hops[h].addresses, written.hops[h].addresses);
      for (auto field : {&HopMinuteHop::bestMs, &HopMinuteHop::medianMs, &HopMinuteHop::worstMs}) {
        const double a = written.hops[h].*field, b = held[0].hops[h].*field;
        EXPECT_LE(std::max(a, b), std::min(a, b) * std::sqrt(HopHistory::RttStepRatio) + 1e-9);
      }
    }
  }
  // One hop over an hour, and the rounds that place the route change.
  const std::vector<HopPoint> hop3 = history.HopSeries(4, 3, Noon + 3600, Noon + 7200);
  ASSERT_EQ(hop3.size(), 60u);
  EXPECT_EQ(hop3.front().minute, Noon + 3600);
  EXPECT_EQ(hop3.front().sent, 3);
  EXPECT_TRUE(history.HopSeries(1, 5, Noon, Noon + 86400).empty());
  const std::vector<HopRoundState> rounds = history.Rounds(2, Noon + 599 * 60, Noon + 601 * 60);
  ASSERT_EQ(rounds.size(), 6u);
  EXPECT_EQ(rounds[3].time, Noon + 600 * 60 + 6);
  EXPECT_EQ(history.MinutesIn(2, Noon + 600 * 60, Noon + 601 * 60)[0].hops[0].addresses,
            std::vector<std::uint32_t>{0xc6336480u});
  // Read on in pieces after a Shrink, the routes are still kept once each.
  HopHistory pieces;
  const std::size_t half = file.find('\n', file.size() / 2) + 1;
  pieces.ReadLines(std::string_view(file).substr(0, half));
  pieces.Shrink();
  pieces.ReadLines(std::string_view(file).substr(half));
  pieces.Shrink();
  EXPECT_EQ(pieces.MemoryBytes(), history.MemoryBytes());
}

TEST(HopHistoryTest, AClockSetBackKeepsTheFileOrderAndTheRangesHold) {
  const std::string file =
      "2026-12-18 12:05;+60;1;00r1;1,1.0,1.0,1.0,0a000001\n"
      "2026-12-18 11:00;+0;1;00r1;1,2.0,2.0,2.0,0a000001\n"
      "2026-12-18 12:06;+0;1;00r1;1,3.0,3.0,3.0,0a000001\n";
  HopHistory history;
  history.ReadLines(file);
  const std::vector<HopMinute> all = history.MinutesIn(1, 0, Noon + 86400);
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[1].minute, Noon - 3600);
  EXPECT_EQ(all[1].utcOffsetMinutes, 0);
  EXPECT_EQ(all[0].utcOffsetMinutes, 60);
  const std::vector<HopMinute> late = history.MinutesIn(1, Noon, Noon + 3600);
  ASSERT_EQ(late.size(), 2u);
  EXPECT_EQ(late[1].minute, Noon + 360);
  EXPECT_TRUE(history.MinutesIn(9, 0, Noon + 86400).empty());
}

}  // namespace
}  // namespace vq::trace
