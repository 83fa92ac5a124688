#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <type_traits>

#include "measure/LatencyHistogram.h"
#include "measure/RecentTicks.h"

namespace vq {

// The number of a location, 1..LocationCount. Per-location arrays are indexed by it directly.
using LocationIndex = int;
inline constexpr LocationIndex LocationCount = 7;
inline constexpr LocationIndex MaxLocationIndex = 20;

// Element 0 is unused so that a LocationIndex addresses its own element.
template <typename T>
using LocationArray = std::array<T, MaxLocationIndex + 1>;

// A whole number of milliseconds.
using Milliseconds = std::int32_t;
// A count of probes; only ever grows by one.
using Counter = std::uint64_t;

static_assert(std::atomic<bool>::is_always_lock_free);
static_assert(std::atomic<Milliseconds>::is_always_lock_free);
static_assert(std::atomic<Counter>::is_always_lock_free);
static_assert(std::is_same_v<decltype(RowTotals::probes), Counter>);
static_assert(std::is_same_v<decltype(RowTotals::lastLatencyMs), Milliseconds>);

// The counters that the probe workers fill and the one-second tick reads, shared with no lock.
// Who writes what:
// - worker k writes only row k: sets DropFlag[k] and stores AvgLatency[k], LastLatency[k],
//   DropCount[k], PacketCount[k], RoundTripStepSumMs[k] and RoundTripSteps[k] (each counter has
//   this one writer, so its "+1" is a plain load and store, not a read-modify-write), and
//   Latency[k], the histogram of its successes;
// - the tick (main thread) reads every row, clears the drop flags and is the only reader and
//   writer of SimultaneousDrops and of Recent, plain values that no worker touches;
// - LocationLabel and ServerHost are written by the start-up sequence before any worker runs
//   and are then only read, by the main thread.
// Every shared value is one lock-free atomic, so no reader ever sees it half-written; no order
// between the values of one row is promised.
struct MeasurementBoard {
  LocationArray<std::string> LocationLabel;
  LocationArray<std::string> ServerHost;

  LocationArray<std::atomic<bool>> DropFlag{};
  LocationArray<std::atomic<Milliseconds>> AvgLatency{};
  LocationArray<std::atomic<Milliseconds>> LastLatency{};
  LocationArray<std::atomic<Counter>> DropCount{};
  LocationArray<std::atomic<Counter>> PacketCount{};
  LocationArray<LatencyHistogram> Latency{};
  // The steps between consecutive answered round trips: their sizes summed, and their number.
  LocationArray<std::atomic<Counter>> RoundTripStepSumMs{};
  LocationArray<std::atomic<Counter>> RoundTripSteps{};

  std::int32_t SimultaneousDrops = 0;
  // Every row as the last RecentTickCount ticks found it.
  LocationArray<RecentTicks> Recent{};
};

// Start-up: counters and latency histograms of locations 1..LocationCount to zero, and their
// recent ticks told so; labels, hosts and flags untouched.
void ClearCounters(MeasurementBoard& board);

// The tick's note of every row in Recent. The counts are read before the last latency, and a
// worker stores the latency before it counts the probe, so a probe counted as answered has its
// latency read with it.
void RecordRecentTick(MeasurementBoard& board);

// Adds one to a counter that has a single writer.
inline void Increment(std::atomic<Counter>& counter) {
  counter.store(counter.load() + 1);
}

}  // namespace vq
