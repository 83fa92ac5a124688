// Call quality, own loss, stray drops, the ranking and the hour table on logs whose every
// latency and drop is known, so the figures can be worked out by hand.

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <functional>
#include <string>

#include "output/SummaryText.h"
#include "tests/trace/TraceTestSupport.h"

namespace vq::test {
namespace {

using trace::SeriesCount;

struct Second {
  std::array<int, SeriesCount> latency{};
  std::array<int, SeriesCount> rise{};
};

// `seconds` rows from 16.12.2026 00:00:00 on, each as `at(t)` says.
std::string HandLog(int seconds, const std::function<Second(int)>& at) {
  std::string text = Header;
  std::array<int, SeriesCount> counts{};
  for (int t = 0; t < seconds; ++t) {
    const Second second = at(t);
    char row[64];
    std::snprintf(row, sizeof row, "%02d.12.2026;%02d:%02d:%02d", 16 + t / 86400, t / 3600 % 24,
                  t / 60 % 60, t % 60);
    text += row;
    for (int k = 0; k < SeriesCount; ++k) text += ";" + std::to_string(second.latency[k]);
    for (int k = 0; k < SeriesCount; ++k) {
      counts[k] += second.rise[k];
      text += ";" + std::to_string(counts[k]);
    }
    text += "\r\n";
  }
  return text;
}

enum Series { A, B, C, D, E, F, G };

// A: 30 ms, nine drops of its own: six stray (two joined, a double, two apart) and one outage
//    of three drops 2 s apart.
// B: 20 ms steady. C: 60 ms, a 30 s outage. D: 14 and 16 ms in turn (jitter 2 ms).
// E: never answers. F: 100 ms. G: 400 ms, past the delay knee.
// From 500 to 519 A to E drop at once: the user's own line, charged to none of them.
Second PlantedSecond(int t) {
  Second s;
  s.latency = {30, 20, 60, t % 2 == 0 ? 14 : 16, 0, 100, 400};
  s.rise[E] = 1;
  if (t >= 500 && t < 520) {
    for (const int k : {A, B, C, D}) s.rise[k] = 1;
  }
  for (const int stray : {100, 102, 200, 202, 204, 400, 404}) {
    if (t == stray) s.rise[A] = 1;
  }
  if (t == 300) s.rise[A] = 2;
  if (t >= 700 && t < 730) s.rise[C] = 1;
  return s;
}

class CallQualitySummaryTest : public ::testing::Test {
 protected:
  ReadLog Read(const std::string& text) {
    const auto path = folder.Path() / "hand.csv";
    WriteFile(path, text);
    return ReadLog(path);
  }
  TempDir folder;
};

TEST_F(CallQualitySummaryTest, OwnLossMosAndRankingFromKnownLatencyJitterAndDrops) {
  const ReadLog log = Read(HandLog(1000, PlantedSecond));
  const trace::TraceSummary& s = log.summary;
  EXPECT_EQ(s.localOutageS, 20u);
  EXPECT_EQ(s.localOutages, 1u);
  EXPECT_EQ(s.longestLocalOutageS, 20u);

  struct Expected {
    int series;
    double probes;  // 980 seconds outside the local outage
    double lossPct;
    double r;
    double mos;
    std::uint64_t stray;
  };
  const Expected expected[] = {
      // 972 answered seconds of 10 probes, 9 drops in 8 loss seconds.
      {A, 9729.0, 0.0925, 92.0112, 4.3851, 6},
      {B, 10888.89, 0, 92.48, 4.3949, 0},
      // 950 answered seconds of 1000/130 probes and 30 drops.
      {C, 7337.69, 0.4088, 90.4774, 4.3505, 0},
      {D, 11531.01, 0, 92.456, 4.3944, 0},
      {F, 5764.71, 0, 91.52, 4.3744, 0},
      {G, 2085.11, 0, 83.223, 4.1398, 0},
  };
  for (const Expected& e : expected) {
    SCOPED_TRACE(e.series);
    const trace::LocationSummary& l = s.locations[e.series];
    EXPECT_NEAR(l.probesEst, e.probes, 0.01);
    EXPECT_NEAR(l.lossPct, e.lossPct, 0.0001);
    EXPECT_NEAR(l.rFactor, e.r, 0.0001);
    EXPECT_NEAR(l.mos, e.mos, 0.0001);
    EXPECT_EQ(l.strayDrops, e.stray);
  }
  // The local outage's drops still count among a location's drops, only not as its own loss.
  EXPECT_EQ(s.locations[A].drops, 29u);
  EXPECT_EQ(s.locations[D].medianMs, 14);
  EXPECT_EQ(s.locations[D].p95Ms, 16);
  EXPECT_DOUBLE_EQ(s.locations[D].jitterMs, 2.0);
  EXPECT_FALSE(s.locations[E].Answered());
  EXPECT_NEAR(s.locations[E].lossPct, 100.0, 1e-9);

  // B rates 0.024 above D, within the tolerance, and D's p95 is lower: D goes first. E never
  // answered and comes last.
  const std::array<int, SeriesCount> ranking = {D, B, A, F, C, G, E};
  EXPECT_EQ(s.byRank, ranking);
  // Their calls sound alike: a tie, with its fastest named.
  EXPECT_EQ(output::BestLocationInWords(s),
            "L4, L2, L1, L6 and L3 give the same call quality (MOS 4.35\xE2\x80\x93"
            "4.39); L4 has the lowest latency (14 ms)");
  EXPECT_EQ(output::OwnLineInWords(s), "1 local outage, 20 s in all, the longest 20 s");
}

TEST_F(CallQualitySummaryTest, AnOutageNeedsThreeDropsWhereverTheyFall) {
  const ReadLog log = Read(HandLog(1000, PlantedSecond));
  std::vector<std::pair<trace::LocalSeconds, trace::LocalSeconds>> outagesOfA;
  for (const trace::Incident& incident : log.incidents) {
    if (incident.kind == trace::IncidentKind::LocationOutage && incident.locations.Contains(A)) {
      outagesOfA.push_back(
          {incident.start - log.summary.first.value(), incident.end - log.summary.first.value()});
    }
  }
  // 100+102 (two drops, joined) and 300 (a double) and 400, 404 (3 s apart: not joined) are
  // stray; 200+202+204 is three drops joined.
  const std::vector<std::pair<trace::LocalSeconds, trace::LocalSeconds>> expected = {{200, 205}};
  EXPECT_EQ(outagesOfA, expected);

  // A range counts the stray drops in it, judged over the whole file: the outage's drops stay
  // no stray drops when the range cuts it.
  const trace::LocalSeconds start = *log.summary.first;
  const auto strayIn = [&](trace::LocalSeconds from, trace::LocalSeconds to) {
    return trace::Summarize(log.reader.Columns(), log.timeline, log.incidents,
                            {start + from, start + to})
        .locations[A]
        .strayDrops;
  };
  EXPECT_EQ(strayIn(101, 203), 1u);  // 102; not 200 and 202
  EXPECT_EQ(strayIn(203, 301), 2u);  // the double at 300; not 204
}

TEST_F(CallQualitySummaryTest, TheHourTableFoldsDaysAndFindsTheBadHour) {
  // Two days; B loses a probe every other second from 14:00 to 14:09 on both days, and at
  // 03:00:00 on the second day five locations drop at once.
  const ReadLog log = Read(HandLog(2 * 86400, [](int t) {
    Second s;
    s.latency = {30, 20, 60, 14, 25, 100, 400};
    const int inDay = t % 86400;
    if (inDay >= 14 * 3600 && inDay < 14 * 3600 + 600 && t % 2 == 0) s.rise[B] = 1;
    if (t == 86400 + 3 * 3600) {
      for (const int k : {A, B, C, D, E}) s.rise[k] = 1;
    }
    return s;
  }));
  const std::vector<trace::HourSummary> hours =
      trace::SummarizeByHour(log.reader.Columns(), log.timeline);
  ASSERT_EQ(hours.size(), 24u);
  for (const trace::HourSummary& hour : hours) {
    SCOPED_TRACE(hour.hour);
    EXPECT_EQ(hour.seconds, 7200u);
    EXPECT_EQ(hour.localOutageS, hour.hour == 3 ? 1u : 0u);
    const trace::LocationSummary& b = hour.locations[B];
    EXPECT_EQ(b.label, "L2");
    if (hour.hour == 14) {
      // 600 drops; 6600 answered seconds of 1000/90 probes.
      EXPECT_NEAR(b.lossPct, 100.0 * 600 / (600 + 6600 * 1000.0 / 90), 1e-9);
      // 0.8115 % lost: 2.975 off the rating.
      EXPECT_NEAR(b.mos, 4.3267, 0.0001);
    } else {
      EXPECT_EQ(b.lossPct, 0.0);
      EXPECT_NEAR(b.mos, 4.3949, 0.0001);
    }
    EXPECT_EQ(b.p95Ms, 20);
  }
}

// The hour table made in the summary's own pass is the one made on its own, and the summary
// the same as without it: stretches cut at every hour, zeros, losses on either side of an
// hour's edge, a range that starts and ends inside hours.
TEST_F(CallQualitySummaryTest, TheHourTableFromTheSummarysPassIsTheSame) {
  const ReadLog log = Read(HandLog(2 * 86400, [](int t) {
    Second s;
    s.latency = {30, 20 + t % 7, 60, 14, 25, 100, 400};
    if (t % 3600 == 0 || t % 3600 == 3599) s.rise[B] = 1;
    if (t % 5000 == 17) s.latency[C] = 0;
    if (t == 86400 + 3 * 3600) {
      for (const int k : {A, B, C, D, E}) s.rise[k] = 1;
    }
    return s;
  }));
  const trace::LocalSeconds start = log.timeline.front().start;
  for (const trace::TimeRange range :
       {trace::TimeRange{}, trace::TimeRange{start + 1800, start + 86400 + 5400}}) {
    std::vector<trace::HourSummary> hours;
    const trace::TraceSummary with =
        trace::Summarize(log.reader.Columns(), log.timeline, {}, range, &hours);
    const trace::TraceSummary without =
        trace::Summarize(log.reader.Columns(), log.timeline, {}, range);
    const std::vector<trace::HourSummary> alone =
        trace::SummarizeByHour(log.reader.Columns(), log.timeline, range);
    const auto same = [](const trace::LocationSummary& a, const trace::LocationSummary& b) {
      return a.label == b.label && a.seconds == b.seconds && a.samples == b.samples &&
             a.medianMs == b.medianMs && a.p95Ms == b.p95Ms && a.maxMs == b.maxMs &&
             a.jitterMs == b.jitterMs && a.drops == b.drops && a.lossSeconds == b.lossSeconds &&
             a.longestOutageS == b.longestOutageS && a.probesEst == b.probesEst &&
             a.lossPct == b.lossPct && a.mos == b.mos;
    };
    for (int k = 0; k < trace::SeriesCount; ++k) {
      EXPECT_TRUE(same(with.locations[k], without.locations[k])) << k;
    }
    ASSERT_EQ(hours.size(), alone.size());
    for (std::size_t h = 0; h < hours.size(); ++h) {
      EXPECT_EQ(hours[h].hour, alone[h].hour);
      EXPECT_EQ(hours[h].seconds, alone[h].seconds);
      EXPECT_EQ(hours[h].localOutageS, alone[h].localOutageS);
      for (int k = 0; k < trace::SeriesCount; ++k) {
        EXPECT_TRUE(same(hours[h].locations[k], alone[h].locations[k])) << h << " " << k;
      }
    }
  }
}

// Locations whose calls no user could tell apart are worded as a tie, with the MOS the ranking
// used; the fastest of them is named. No shown MOS ranks above a higher one.
TEST(SameCallQualityTest, ATieIsWordedAsATieWithTheRankedMos) {
  struct Case {
    const char* what;
    std::array<double, SeriesCount> mos;  // 0: never answered
    std::array<std::uint16_t, SeriesCount> median;
    const char* words;
  };
  const Case cases[] = {
      {"all seven within 0.05",
       {4.389, 4.386, 4.391, 4.384, 4.39, 4.381, 4.3849},
       {24, 31, 18, 38, 45, 52, 71},
       "All seven give the same call quality (MOS 4.38\xE2\x80\x93"
       "4.39); L3 has the lowest latency (18 ms)"},
      {"0.05 apart is heard; the one that never answered is not counted",
       {4.39, 4.34, 4.35, 4.20, 4.39, 4.30, 0},
       {30, 10, 12, 40, 20, 50, 0},
       "L1, L5 and L3 give the same call quality (MOS 4.35\xE2\x80\x93"
       "4.39); L3 has the lowest latency (12 ms)"},
      {"the same shown MOS throughout",
       {4.391, 4.392, 0, 0, 0, 0, 0},
       {20, 18, 0, 0, 0, 0, 0},
       "Both give the same call quality (MOS 4.39); L2 has the lowest latency (18 ms)"},
      {"one alone names its figures without R",
       {4.39, 4.30, 4.10, 4.00, 3.90, 3.80, 3.70},
       {20, 30, 40, 50, 60, 70, 80},
       "L1: estimated call quality 4.39, median 20 ms, own loss 0.00 %"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    trace::TraceSummary s;
    s.first = 0;
    for (int k = 0; k < SeriesCount; ++k) {
      trace::LocationSummary& l = s.locations[k];
      l.label = "L" + std::to_string(k + 1);
      l.samples = c.mos[k] > 0 ? 100 : 0;
      l.mos = c.mos[k] > 0 ? c.mos[k] : 1;
      // The rating falls with the MOS; p95 against it, so that only the last pass orders them.
      l.rFactor = 80 + 10 * l.mos;
      l.p95Ms = static_cast<std::uint16_t>(100 - c.median[k]);
      l.medianMs = c.median[k];
    }
    s.byRank = trace::RankLocations(s.locations);
    for (int r = 1; r < SeriesCount; ++r) {
      EXPECT_GE(trace::ShownMosHundredths(s.locations[s.byRank[r - 1]]),
                trace::ShownMosHundredths(s.locations[s.byRank[r]]));
    }
    EXPECT_EQ(output::BestLocationInWords(s), c.words);
  }
}

}  // namespace
}  // namespace vq::test
