#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "trace/log/LatencyStore.h"

namespace vq::trace {

// The measuring program writes one line a second: date and time, the seven latencies, then
// the seven drop counts; a header line (two empty fields first) names the series twice.
inline constexpr char FieldSeparator = ';';
inline constexpr std::size_t HeaderFields = 16;
inline constexpr std::size_t ValueFields = 2 * SeriesCount;
// A latency is at most 65535 ms; counters are whole numbers far below 18 digits.
inline constexpr int MaxLatencyDigits = 5;
inline constexpr int MaxCountDigits = 18;
// No row comes near this length; a longer line is skipped unread.
inline constexpr std::size_t MaxLineBytes = 64 * 1024;

struct RowValues {
  std::array<std::uint16_t, SeriesCount> latency;
  std::array<std::uint64_t, SeriesCount> counts;
};

// A row as the text says it, before its date is known to be one of the file's.
struct RowText {
  std::string_view date;  // into the bytes scanned
  int secondOfDay = 0;
  RowValues values{};
  // The scanner recognised the date as the last row's, so it needs no looking up.
  bool lastRowsDate = false;
};

}  // namespace vq::trace
