// The path log's traces as the reader and the history hold them: packed, and given back as
// the very records that went in.

#include "trace/paths/PackedTraces.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "tests/trace/PathTestSupport.h"
#include "trace/paths/PathHistory.h"
#include "trace/paths/PathLog.h"

namespace vq::test {
namespace {

using trace::PackedTraces;
using trace::PathTrace;

TEST(PackedTraces, EveryTraceComesBackAsItWentIn) {
  PathTrace odd =
      MakeTrace(false, {"192.168.1.1 0.5 * 0.6", "- * * *", "198.51.100.1 9 | 198.51.100.2 10 *"},
                "Location SEM-10", 1'800'000'000);
  odd.line = 12'345'678'901;
  odd.utcOffsetMinutes = -570;
  odd.icmp = true;
  odd.trigger = trace::PathTrigger::LocalOutage;
  odd.unmatched = 1'000'000;
  odd.hops[0].answer = trace::HopAnswer::AdminProhibited;
  // Round trips the prober never writes, which a hand-made line may hold: kept to the bit.
  odd.hops[2].rttMs = {1e-7, -0.0, 0.0005, 0.1 + 0.2, 60000.0, 59999.9999, 1.0 / 3};
  PathTrace answered = MakeTrace(true, CleanRoute(), "Location Nordic-1", -5);
  answered.answer = trace::ServerAnswer::PortUnreachable;
  answered.hops.back().answer = trace::HopAnswer::PortUnreachable;
  PathTrace datagram = answered;
  datagram.answer = trace::ServerAnswer::Datagram;
  PathTrace empty = MakeTrace(false, {});
  empty.location = "Zürich – 東京";
  const std::vector<PathTrace> traces = {odd, answered, datagram, empty, odd};

  PackedTraces packed;
  for (const PathTrace& trace : traces) packed.push_back(trace);
  ASSERT_EQ(packed.size(), traces.size());
  for (std::size_t i = 0; i < traces.size(); ++i) {
    SCOPED_TRACE(i);
    const PathTrace back = packed[i];
    EXPECT_EQ(back, traces[i]);
    for (std::size_t h = 0; h < back.hops.size(); ++h) {
      for (std::size_t r = 0; r < back.hops[h].rttMs.size(); ++r) {
        const auto& was = traces[i].hops[h].rttMs[r];
        if (was) {
          EXPECT_EQ(std::signbit(*was), std::signbit(*back.hops[h].rttMs[r]));
        }
      }
    }
    EXPECT_EQ(packed.Time(i), traces[i].time);
    EXPECT_EQ(packed.Line(i), traces[i].line);
    EXPECT_EQ(packed.Reached(i), traces[i].reached);
    EXPECT_EQ(packed.Answer(i), traces[i].answer);
    EXPECT_EQ(packed.Location(i), traces[i].location);
  }
  EXPECT_EQ(packed.LocationId(0), packed.LocationId(4));
  EXPECT_NE(packed.LocationId(0), packed.LocationId(1));

  // A copy holds the same, and grows on its own.
  PackedTraces copy = packed;
  copy.push_back(answered);
  EXPECT_EQ(copy[4], odd);
  EXPECT_EQ(copy[5], answered);
  EXPECT_EQ(packed.size(), traces.size());

  packed.SetNotReached(1);
  EXPECT_FALSE(packed.Reached(1));
  EXPECT_FALSE(packed.Answer(1));
  PathTrace doubted = answered;
  doubted.reached = false;
  doubted.answer.reset();
  EXPECT_EQ(packed[1], doubted);
  EXPECT_EQ(packed[2], datagram);
}

TEST(PackedTraces, SortedByTimeKeepsTheFileOrderAmongEqualTimes) {
  PackedTraces packed;
  const trace::LocalSeconds times[] = {30, 10, 20, 10, 30};
  for (std::uint64_t line = 1; line <= 5; ++line) {
    PathTrace trace = MakeTrace(true, CleanRoute(), "Location CEU-5", times[line - 1]);
    trace.line = line;
    packed.push_back(trace);
  }
  EXPECT_FALSE(packed.IsSortedByTime());
  const PackedTraces sorted = packed.SortedByTime();
  ASSERT_TRUE(sorted.IsSortedByTime());
  std::vector<std::uint64_t> lines;
  for (const PathTrace& trace : sorted) lines.push_back(trace.line);
  EXPECT_EQ(lines, (std::vector<std::uint64_t>{2, 4, 3, 1, 5}));
}

// What a year of rounds must fit in: a trace of nine hops of one probe each is about a hundred
// bytes held, not the kilobyte and more it took as strings and vectors per hop. The bench
// tells the time; this tells that the form stays packed.
TEST(PackedTraces, ARoundOfNineHopsTakesAFractionOfItsLine) {
  trace::PathLogReader reader;
  std::string file;
  const int rounds = 7 * 200;
  for (int i = 0; i < rounds; ++i) {
    std::vector<std::string> hops;
    for (int ttl = 1; ttl <= 8; ++ttl) {
      hops.push_back("198.51.100." + std::to_string(ttl * 10 + i % 3) + " " +
                     std::to_string(1 + ttl * 2.5 + i % 7 * 0.125));
    }
    hops.push_back(std::string(ServerAddress) + " 23.5");
    file += PathLine(MakeTrace(true, hops, "Location " + std::to_string(i % 7 + 1), i * 4),
                     "2026-12-16T14:00:05+01:00") +
            "\n";
  }
  ASSERT_EQ(reader.ReadLines(file), file.size());
  ASSERT_EQ(reader.Traces().size(), static_cast<std::size_t>(rounds));
  const double perTrace = static_cast<double>(reader.Traces().BytesHeld()) / rounds;
  const double perLine = static_cast<double>(file.size()) / rounds;
  EXPECT_LT(perTrace, 160) << perLine << " bytes a line";
  EXPECT_LT(perTrace, perLine / 4);
  // And so does the history made of them.
  const trace::PathHistory history(reader.TakeTraces());
  EXPECT_LT(static_cast<double>(history.Traces().BytesHeld()) / rounds, 160);
}

}  // namespace
}  // namespace vq::test
