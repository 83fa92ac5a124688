/*
 * Drives OutageTracker tick by tick and checks the events and per-tick state it reports. Each tick
 * passes a time, every location's running drop count and whether the quorum was seen. The tracker
 * compares the counts with the tick before and opens a location's loss on a rise, closing it 30 s
 * after the last rise. A quorum opens a local outage, which closes 3 s after the last quorum.
 * Within a tick, location events come in location order and before local-outage events.
 */
#include "measure/OutageTracker.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <utility>
#include <vector>

namespace vq {
namespace {

constexpr std::int64_t NsPerMs = 1'000'000;

using enum OutageChange;

// One tick of a case: when, the drop counts that changed since the tick before, the quorum.
struct TickIn {
  std::int64_t atMs;
  // Only the locations whose count changed; EventsOver keeps the others at their value from
  // earlier ticks.
  std::vector<std::pair<LocationIndex, Counter>> counts;
  bool quorum = false;
};

struct Seen {
  std::int64_t atMs;
  OutageChange change;
  LocationIndex location;

  // Defaulted equality lets EXPECT_EQ compare whole event lists.
  bool operator==(const Seen&) const = default;
};

// gtest calls this to print a Seen on failure. Names is indexed by the enum's value, so it must
// stay in the order of OutageChange.
void PrintTo(const Seen& seen, std::ostream* out) {
  static const char* const Names[] = {"loss started", "loss ended", "local outage started",
                                      "local outage ended"};
  *out << seen.atMs << " ms: " << Names[static_cast<int>(seen.change)];
  // Location 0 marks a local outage, which belongs to no location.
  if (seen.location != 0) *out << " at " << seen.location;
}

std::vector<Seen> EventsOver(const std::vector<TickIn>& ticks) {
  OutageTracker tracker;
  // Counts carry over from tick to tick, starting at zero for every location.
  LocationArray<Counter> counts{};
  std::vector<Seen> seen;
  for (const TickIn& tick : ticks) {
    for (const auto& [k, count] : tick.counts) counts[k] = count;
    // Each event of a tick is stamped with that tick's time, in the order the tracker returned
    // them.
    for (const OutageEvent& event : tracker.Tick(tick.atMs * NsPerMs, counts, tick.quorum).events)
      seen.push_back({tick.atMs, event.change, event.location});
  }
  return seen;
}

TEST(OutageTracker, StartsAndEndsAsTheCountsAndTheQuorumSay) {
  const struct {
    const char* name;
    std::vector<TickIn> ticks;
    std::vector<Seen> expected;
  } cases[] = {
      {"the first tick only learns the counts",
       {{1000, {{3, 40}}}, {2000, {}}, {3000, {{3, 41}}}},
       {{3000, LocationLossStarted, 3}}},
      {"a count that went down started again from zero: no rise",
       {{1000, {{6, 10}}}, {2000, {{6, 0}}}, {3000, {{6, 1}}}},
       {{3000, LocationLossStarted, 6}}},
      {"a loss ends 30 s after its last rise, not before",
       {{1000, {}}, {2000, {{5, 1}}}, {10000, {{5, 2}}}, {39999, {}}, {40000, {}}, {41000, {}}},
       {{2000, LocationLossStarted, 5}, {40000, LocationLossEnded, 5}}},
      {"a rise just under 30 s after the last is the same loss",
       {{1000, {}}, {2000, {{4, 1}}}, {31999, {{4, 2}}}, {61998, {}}, {61999, {}}},
       {{2000, LocationLossStarted, 4}, {61999, LocationLossEnded, 4}}},
      {"a rise 30 s after the last ends the loss and starts the next",
       {{1000, {}}, {2000, {{4, 1}}}, {32000, {{4, 2}}}},
       {{2000, LocationLossStarted, 4},
        {32000, LocationLossEnded, 4},
        {32000, LocationLossStarted, 4}}},
      {"a rise of several drops at once is one start",
       {{1000, {}}, {2000, {{7, 5}}}, {3000, {{7, 9}}}},
       {{2000, LocationLossStarted, 7}}},
      {"each location by itself, in location order, then the local outage",
       {{1000, {}}, {2000, {{2, 1}}}, {32000, {{1, 1}}, true}},
       {{2000, LocationLossStarted, 2},
        {32000, LocationLossStarted, 1},
        {32000, LocationLossEnded, 2},
        {32000, LocalOutageStarted, 0}}},
      {"the quorum starts a local outage even on the first tick",
       {{1000, {}, true}, {2000, {}}},
       {{1000, LocalOutageStarted, 0}}},
      {"a local outage lasts through ticks that miss the quorum, until 3 s pass without",
       {{1000, {}},
        {5000, {}, true},
        {6000, {}},
        {7000, {}, true},
        {8000, {}},
        {9999, {}},
        {10000, {}},
        {11000, {}}},
       {{5000, LocalOutageStarted, 0}, {10000, LocalOutageEnded, 0}}},
      {"a quorum 3 s after the last, with no tick between, ends one and starts the next",
       {{1000, {}, true}, {4000, {}, true}},
       {{1000, LocalOutageStarted, 0}, {4000, LocalOutageEnded, 0}, {4000, LocalOutageStarted, 0}}},
      {"drops without the quorum are no local outage, the quorum without drops is one",
       {{1000, {}},
        {2000, {{1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 1}, {7, 1}}},
        {3000, {}, true}},
       {{2000, LocationLossStarted, 1},
        {2000, LocationLossStarted, 2},
        {2000, LocationLossStarted, 3},
        {2000, LocationLossStarted, 4},
        {2000, LocationLossStarted, 5},
        {2000, LocationLossStarted, 6},
        {2000, LocationLossStarted, 7},
        {3000, LocalOutageStarted, 0}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Both the events and their order must match, since the vectors are compared element by
    // element.
    EXPECT_EQ(EventsOver(c.ticks), c.expected);
  }
}

// Besides events, each tick says which locations' counts rose since the tick before and whether a
// local outage is on.
TEST(OutageTracker, EachTickSaysWhoDroppedAndWhetherALocalOutageIsOn) {
  OutageTracker tracker;
  LocationArray<Counter> counts{};
  counts[1] = 5;
  OutageTick tick = tracker.Tick(1000 * NsPerMs, counts, true);
  EXPECT_FALSE(tick.dropped[1]) << "the first tick only learns the counts";
  EXPECT_TRUE(tick.localOutage);

  // A rise of one since the first tick counts as a drop for location 1 only.
  counts[1] = 6;
  tick = tracker.Tick(2000 * NsPerMs, counts, false);
  EXPECT_TRUE(tick.dropped[1]);
  EXPECT_FALSE(tick.dropped[2]);
  EXPECT_TRUE(tick.localOutage);

  // At 3999 ms the quorum seen at 1000 ms is 2999 ms old, so the outage is still on and nothing
  // changes.
  tick = tracker.Tick(3999 * NsPerMs, counts, false);
  EXPECT_FALSE(tick.dropped[1]);
  EXPECT_TRUE(tick.localOutage);
  EXPECT_TRUE(tick.events.empty());

  // Exactly 3 s after that quorum the outage ends; location 1's loss lasts 30 s, so this is the
  // tick's only event.
  tick = tracker.Tick(4000 * NsPerMs, counts, false);
  EXPECT_FALSE(tick.localOutage);
  EXPECT_EQ(tick.events, (std::vector<OutageEvent>{{LocalOutageEnded, 0}}));
}

}  // namespace
}  // namespace vq
