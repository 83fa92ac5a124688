#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "trace/log/TraceColumns.h"

namespace vq::trace {

// Which date a row's date text is. Each distinct text is recognised once and kept in
// LogDates with its shape (one date format writes one shape); per shape, what the texts so
// far tell of the order of day and month: which orders read every one as a date, and which
// have the file going forward from one date to the next. This keeps only the look-ups.
class DateSniffer {
 public:
  // The index into `dates.entries` of `text`, added there when new; nothing when the text
  // is no date, or none in any order the texts of its shape so far allow.
  std::optional<std::uint32_t> Find(std::string_view text, LogDates& dates);

  // The file went from one date to another: which readings of day and month have it going
  // forward.
  static void CountStep(LogDates& dates, std::uint32_t from, std::uint32_t to);

  // Takes what `later` found, in `laterDates`, into this one's `dates`, as if found here in
  // the order it was there; returns, per date index there, the index here. Nothing, and no
  // change, when a shape's texts allow no order both here and there.
  std::optional<std::vector<std::uint32_t>> Join(DateSniffer&& later, LogDates& dates,
                                                 LogDates&& laterDates);

 private:
  std::unordered_map<std::string, std::uint32_t> dateIndex_;   // into LogDates::entries
  std::unordered_map<std::string, std::uint32_t> shapeIndex_;  // into LogDates::shapes
};

}  // namespace vq::trace
