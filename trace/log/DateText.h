#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vq::trace {

// Where day, month and year stand in a short date, in writing order.
enum class DateOrder : std::uint8_t { DMY, MDY, YMD, YDM, DYM, MYD };
inline constexpr int DateOrderCount = 6;
// Marks an order under which a date text is no valid date.
inline constexpr std::int64_t NoDay = INT64_MIN;

// A date as a short date format writes it: three numbers joined by one separator (one or a
// few non-digit characters, the same both times), perhaps followed by a non-digit suffix.
// Which number is the day and which the month is not known from the text alone.
struct DateText {
  // Days since 1970-01-01 under each order, NoDay where the text is no date in that order.
  std::array<std::int64_t, DateOrderCount> days;
  // The separator and the place of a four-digit year: texts of one shape come from one format.
  std::string shape;
};

std::optional<DateText> RecognizeDate(std::string_view text);

// "14:07:09", "14.07.09" (any one separator, the same twice) or "140709": the seconds since
// midnight of a 24-hour time.
std::optional<int> ParseTimeOfDay(std::string_view text);

// The order of day, month and year in a short date pattern such as "dd.MM.yyyy" or "M/d/yy";
// nothing when the pattern lacks one of them.
std::optional<DateOrder> DateOrderFromPattern(std::string_view pattern);

}  // namespace vq::trace
