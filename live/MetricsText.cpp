/*
 * Builds the Prometheus text exposition of the board. Each family gets its HELP and TYPE lines
 * from Family, then its samples from Sample or PerLocation, which label each location with its
 * name and host. Counters and latencies are read from the board's atomics. Jitter and the
 * estimated score come from one SummariseRecentTicks pass per location, made before both families.
 * The histogram is cumulated from one read of each bucket, and the alert flags and program-wide
 * values come from MetricsState. Numbers go through MillisecondsAsSeconds and FixedDecimal, so no
 * locale affects them.
 */
#include "live/MetricsText.h"

#include <charconv>
#include <cmath>
#include <optional>
#include <string_view>

#include "live/RecentQuality.h"
#include "trace/log/LogNames.h"

namespace vq {
namespace {

// Microseconds for the jitter, a mean of whole milliseconds; thousandths for the score.
constexpr int JitterSecondDecimals = 6;
constexpr int ScoreDecimals = 3;

// Every family here is written as its two header lines directly followed by all its samples.
void Family(std::string& text, std::string_view name, std::string_view type,
            std::string_view help) {
  text.append("# HELP ").append(name).append(" ").append(help).append("\n");
  text.append("# TYPE ").append(name).append(" ").append(type).append("\n");
}

// An empty label string gives a bare sample such as velquor_measuring 1; otherwise the labels go
// in braces after the name.
void Sample(std::string& text, std::string_view name, const std::string& labels,
            const std::string& value) {
  text.append(name);
  if (!labels.empty()) text.append("{").append(labels).append("}");
  text.append(" ").append(value).append("\n");
}

// Both values pass through EscapeLabelValue because labels and host names are free text.
std::string LocationLabels(const MeasurementBoard& board, LocationIndex k) {
  const std::string_view location = trace::WithoutLocationPrefix(board.LocationLabel[k]);
  return "location=\"" + EscapeLabelValue(std::string(location)) + "\",host=\"" +
         EscapeLabelValue(board.ServerHost[k]) + "\"";
}

// One sample per location of a value read from its row.
template <typename Read>
void PerLocation(std::string& text, const MeasurementBoard& board, std::string_view name,
                 Read read) {
  for (LocationIndex k = 1; k <= LocationCount; ++k) {
    Sample(text, name, LocationLabels(board, k), read(k));
  }
}

void LatencyHistogramSamples(std::string& text, const MeasurementBoard& board, LocationIndex k) {
  const std::string labels = LocationLabels(board, k);
  const LatencyHistogram& histogram = board.Latency[k];
  // Each count is read once and cumulated here, so the buckets never decrease, whatever the
  // worker adds meanwhile; the sum may lag one sample behind them.
  std::uint64_t cumulative = 0;
  for (std::size_t bucket = 0; bucket < LatencyBucketCount; ++bucket) {
    cumulative += histogram.bucketCounts[bucket].load();
    // A bucket index past the last bound is written as le="+Inf".
    const std::string bound = bucket < LatencyBucketBoundsMs.size()
                                  ? MillisecondsAsSeconds(LatencyBucketBoundsMs[bucket])
                                  : "+Inf";
    Sample(text, "velquor_latency_seconds_bucket", labels + ",le=\"" + bound + "\"",
           std::to_string(cumulative));
  }
  Sample(text, "velquor_latency_seconds_sum", labels,
         MillisecondsAsSeconds(static_cast<std::int64_t>(histogram.sumMs.load())));
  // The count reuses the final cumulative total, so it equals the last bucket's value.
  Sample(text, "velquor_latency_seconds_count", labels, std::to_string(cumulative));
}

// "NaN" for a figure that cannot be known yet, as the exposition spells it.
std::string DecimalOrNaN(std::optional<double> value, int decimals) {
  return value ? FixedDecimal(*value, decimals) : "NaN";
}

}  // namespace

// Rounds through to_chars in fixed notation, then trims: (2.0, 3) gives "2.000", trimmed to "2".
std::string FixedDecimal(double value, int decimals) {
  // Infinities and NaN all become "NaN", a value the exposition format accepts.
  if (!std::isfinite(value)) return "NaN";
  char digits[64];
  const auto end =
      std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, decimals).ptr;
  std::string text(digits, end);
  // The check protects integers: with 0 decimals "100" has no point, and trimming zeros would
  // leave "1".
  if (text.find('.') != std::string::npos) {
    while (text.back() == '0') text.pop_back();
    if (text.back() == '.') text.pop_back();
  }
  // A small negative value that rounds to zero, such as (-0.0004, 3), gives "-0.000", trimmed to
  // "-0", and is written as "0".
  if (text == "-0") text = "0";
  return text;
}

// Uses integer arithmetic only, splitting whole milliseconds into seconds and a three-digit
// fraction: -1500 gives "-1.5".
std::string MillisecondsAsSeconds(std::int64_t ms) {
  const bool negative = ms < 0;
  // The magnitude is taken in unsigned arithmetic so the most negative int64, whose negation does
  // not fit in int64, still converts.
  const std::uint64_t magnitude =
      negative ? 0 - static_cast<std::uint64_t>(ms) : static_cast<std::uint64_t>(ms);
  std::string text = (negative ? "-" : "") + std::to_string(magnitude / 1000);
  if (const std::uint64_t fraction = magnitude % 1000; fraction != 0) {
    std::string digits = std::to_string(fraction);
    // The remainder is padded to three digits before trimming: 47 becomes "047", so "0.047"; 120
    // becomes "120", trimmed to "12", so "0.12".
    digits.insert(0, 3 - digits.size(), '0');
    while (digits.back() == '0') digits.pop_back();
    text += "." + digits;
  }
  return text;
}

// Each input character is mapped once, so the backslashes an escape adds are never escaped again:
// C:\x" becomes C:\\x\".
std::string EscapeLabelValue(const std::string& value) {
  std::string escaped;
  escaped.reserve(value.size());
  for (const char c : value) {
    if (c == '\\') {
      escaped += "\\\\";
    } else if (c == '"') {
      escaped += "\\\"";
    } else if (c == '\n') {
      escaped += "\\n";
    } else {
      escaped += c;
    }
  }
  return escaped;
}

std::string BuildMetricsText(const MeasurementBoard& board, const MetricsState& state) {
  std::string text;
  // Only an initial reserve; the string grows if the text needs more.
  text.reserve(8192);
  // Each atomic is loaded once per sample, so values of different rows may come from slightly
  // different moments while the workers run.
  const auto counter = [](const std::atomic<Counter>& value) {
    return std::to_string(value.load());
  };
  const auto latency = [](const std::atomic<Milliseconds>& value) {
    return MillisecondsAsSeconds(value.load());
  };

  Family(text, "velquor_probes_total", "counter",
         "Probes completed since the program started, answered or dropped.");
  PerLocation(text, board, "velquor_probes_total",
              [&](LocationIndex k) { return counter(board.PacketCount[k]); });
  Family(text, "velquor_drops_total", "counter",
         "Probes that got no answer within 1000 ms or failed, since the program started.");
  PerLocation(text, board, "velquor_drops_total",
              [&](LocationIndex k) { return counter(board.DropCount[k]); });
  Family(text, "velquor_last_latency_seconds", "gauge",
         "Round trip of the last answered probe (0 before the first).");
  PerLocation(text, board, "velquor_last_latency_seconds",
              [&](LocationIndex k) { return latency(board.LastLatency[k]); });
  Family(text, "velquor_average_latency_seconds", "gauge",
         "Running average round trip of the current worker's answered probes, rounded to the "
         "millisecond (0 before the first).");
  PerLocation(text, board, "velquor_average_latency_seconds",
              [&](LocationIndex k) { return latency(board.AvgLatency[k]); });
  // Each location's recent ticks summarised once, for both families.
  LocationArray<RecentQuality> recent;
  for (LocationIndex k = 1; k <= LocationCount; ++k) {
    recent[k] = SummariseRecentTicks(board.Recent[k]);
  }
  Family(text, "velquor_jitter_seconds", "gauge",
         "Mean absolute difference of consecutive answered round trips over the last 60 ticks "
         "(NaN without two answered in a row).");
  PerLocation(text, board, "velquor_jitter_seconds", [&](LocationIndex k) {
    const std::optional<double> jitterMs = recent[k].jitterMs;
    // Jitter is kept in milliseconds; dividing by 1000 gives seconds, so 3.3333 ms is written as
    // 0.003333.
    return DecimalOrNaN(jitterMs ? std::optional(*jitterMs / 1000) : std::nullopt,
                        JitterSecondDecimals);
  });
  Family(text, "velquor_estimated_mos", "gauge",
         "Estimated call quality over the last 60 ticks, E-model mean opinion score 1 to 4.5, "
         "from the median round trip, the jitter and the probes lost (1 when none was "
         "answered, NaN before a probe completed).");
  PerLocation(text, board, "velquor_estimated_mos",
              [&](LocationIndex k) { return DecimalOrNaN(recent[k].mos, ScoreDecimals); });
  Family(text, "velquor_latency_seconds", "histogram",
         "Round trips of the answered probes, in whole milliseconds.");
  for (LocationIndex k = 1; k <= LocationCount; ++k) LatencyHistogramSamples(text, board, k);
  // What the desktop is told of, for alert rules that want the same incidents.
  const auto flag = [](bool on) { return std::string(on ? "1" : "0"); };
  Family(text, "velquor_location_outage", "gauge",
         "1 while the location is out: three drops or more, each less than 4 s after the one "
         "before, outside a local outage.");
  PerLocation(text, board, "velquor_location_outage",
              [&](LocationIndex k) { return flag(state.alerts.locationOutage[k]); });
  Family(text, "velquor_heavy_loss", "gauge",
         "1 while more than 10 % of the location's probes have been lost over 10 s for 10 s "
         "or more, outside its outages.");
  PerLocation(text, board, "velquor_heavy_loss",
              [&](LocationIndex k) { return flag(state.alerts.heavyLoss[k]); });
  Family(text, "velquor_route_changes_total", "counter",
         "Traces that found the location's route over other routers than the trace before.");
  PerLocation(text, board, "velquor_route_changes_total",
              [&](LocationIndex k) { return std::to_string(state.alerts.routeChanges[k]); });
  Family(text, "velquor_local_outage", "gauge",
         "1 while five or more locations drop at once: the desktop's own line.");
  Sample(text, "velquor_local_outage", "", flag(state.alerts.localOutage));
  Family(text, "velquor_heavy_loss_all_locations", "gauge",
         "1 while five or more locations lose more than 10 % of their probes at once.");
  Sample(text, "velquor_heavy_loss_all_locations", "", flag(state.alerts.heavyLossAll));
  Family(text, "velquor_simultaneous_drops_total", "counter",
         "Ticks at which at least five locations had dropped since the tick before.");
  Sample(text, "velquor_simultaneous_drops_total", "", std::to_string(board.SimultaneousDrops));
  Family(text, "velquor_measuring", "gauge", "1 while the program measures, 0 when stopped.");
  Sample(text, "velquor_measuring", "", state.measuring ? "1" : "0");
  Family(text, "velquor_start_time_seconds", "gauge",
         "When the program started, in seconds since the Unix epoch.");
  // Reuses the millisecond formatter, which keeps millisecond precision without floating-point
  // rounding.
  Sample(text, "velquor_start_time_seconds", "", MillisecondsAsSeconds(state.startTimeMs));
  Family(text, "velquor_build_info", "gauge", "The program's version; always 1.");
  // The version is escaped like any other label value.
  Sample(text, "velquor_build_info", "version=\"" + EscapeLabelValue(state.version) + "\"", "1");
  return text;
}

}  // namespace vq
