#pragma once

#include <cstdint>
#include <string>

#include "alerts/AlertDetector.h"
#include "measure/MeasurementBoard.h"

namespace vq {

// What the metrics show beside the board.
struct MetricsState {
  bool measuring = false;        // the workers are running and the tick is on
  std::int64_t startTimeMs = 0;  // when the program started, milliseconds since the Unix epoch
  std::string version;           // the program's version
  AlertStates alerts;            // what the events say is going on, and the route changes
};

// The board in the Prometheus text exposition format (version 0.0.4): HELP and TYPE for every
// family, one sample per location labelled with the location (its label without "Location ")
// and its host, latencies in seconds, the latency histogram with cumulative buckets, "\n" line
// ends. Numbers are written without the locale.
std::string BuildMetricsText(const MeasurementBoard& board, const MetricsState& state);

// Whole milliseconds as seconds in the exposition's shortest form: 47 -> "0.047", 1000 -> "1",
// 0 -> "0".
std::string MillisecondsAsSeconds(std::int64_t ms);

// A fraction with at most `decimals` digits after the point, rounded, trailing zeros dropped,
// without the locale: (0.0033333, 6) -> "0.003333", (4.5, 3) -> "4.5"; "NaN" when not finite.
std::string FixedDecimal(double value, int decimals);

// A label value with backslash, double quote and line feed escaped as the format asks.
std::string EscapeLabelValue(const std::string& value);

}  // namespace vq
