#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "trace/log/LocalTime.h"
#include "trace/log/TraceColumns.h"

namespace vq::loggen {

// Something planted in a generated log, from `at` seconds after its start for `seconds`.
enum class PlantKind {
  LocalOutage,     // six of the seven locations drop every second
  LocationOutage,  // one location drops every second
  LatencySpike,    // one location answers in peakMs
  Gap,             // no rows: the measuring was stopped
  Restart,         // the program starts again: a header, counts from 0 (seconds unused)
  SharedLoss,      // every location loses lossPct of its probes: a router all routes share
};

struct Plant {
  PlantKind kind;
  std::int64_t at;
  std::int64_t seconds = 1;
  int location = 0;  // series 0..6, for the kinds of one location
  int peakMs = 0;
  double lossPct = 0;  // SharedLoss: the share of probes lost, as the summary counts them
};

// What to generate: rows as the measuring program writes them under the given short date
// pattern and time separator, one a second, with steady latencies around a base per location
// and only the planted trouble.
struct LogRecipe {
  trace::LocalSeconds start = 0;
  std::int64_t seconds = 3600;
  // When not 0, rows go on past `seconds` until the log holds at least this many bytes.
  std::uint64_t minBytes = 0;
  std::string datePattern = "dd.MM.yyyy";
  std::string timeSeparator = ":";
  trace::SeriesLabels labels = trace::BuiltInSeriesLabels();
  std::vector<Plant> plants;
  std::uint32_t seed = 1;
  // Single lost probes at random, as a real network has them: per location and hour.
  double randomDropsPerHour = 0;
  bool header = true;
  // The row at 00:00:00 carries the old day's date, as two clock readings across midnight do.
  bool oldDateAtMidnight = false;
  // When not 0, every location answers in PeriodicSpikeMs once in that many seconds, each at
  // its own second: as many separate spikes as a log can hold.
  std::int64_t spikeEverySeconds = 0;
};

inline constexpr int PeriodicSpikeMs = 500;

// The base latency of each location, in ms; generated samples stay within 2 ms of it.
inline constexpr int BaseLatencyMs[trace::SeriesCount] = {18, 24, 31, 38, 45, 52, 71};
// How many of the locations a planted local outage takes down (the first ones).
inline constexpr int LocalOutageLocations = 6;

// Writes the log; returns the bytes written.
std::uint64_t WriteLog(const LogRecipe& recipe, std::ostream& out);
std::string LogText(const LogRecipe& recipe);

// About `perDay` plants a day over `seconds`, of every kind but Restart, apart from each other.
std::vector<Plant> ScatterPlants(std::int64_t seconds, double perDay, std::uint32_t seed);

}  // namespace vq::loggen
