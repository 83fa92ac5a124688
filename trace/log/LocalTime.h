#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace vq::trace {

// Local wall-clock time as whole seconds since 1970-01-01 00:00:00 on the same wall clock.
// No time zone is involved: the log holds local readings and the answers are given in them.
using LocalSeconds = std::int64_t;

inline constexpr LocalSeconds SecondsPerDay = 86400;

// Days since 1970-01-01 of a proleptic Gregorian date; the date must be valid.
std::int64_t DaysFromCivil(int year, int month, int day);
bool IsValidDate(int year, int month, int day);

struct CivilTime {
  int year;
  int month;
  int day;
  int hour;
  int minute;
  int second;
};
CivilTime CivilFromLocalSeconds(LocalSeconds when);
// The fields must make a valid date and time of day.
LocalSeconds LocalSecondsFromCivil(const CivilTime& time);

// "2026-12-16T14:07:09".
std::string FormatIso(LocalSeconds when);
// FormatIso's text appended to `out`, the date's part kept from one call to the next: a list
// of millions of incidents formats each day's date once, and the times without printf.
class IsoTimeWriter {
 public:
  void Append(std::string& out, LocalSeconds when);

 private:
  std::int64_t day_ = 0;
  bool known_ = false;
  std::string date_;  // "2026-12-16T"
};

// "2026-12-16T14:07:09", with "T" or a blank between date and time; the seconds, or the
// whole time, may be left out (they count as zero).
std::optional<LocalSeconds> ParseIso(std::string_view text);

// The offset from UTC, in minutes, of the local reading `local` taken with the Unix time
// `unixNs` (read right after it, from the same system clock).
int UtcOffsetMinutes(LocalSeconds local, std::int64_t unixNs);
// "2026-12-16T14:07:09+01:00".
std::string FormatZonedIso(LocalSeconds when, int utcOffsetMinutes);
// "2026-12-16T14:07:09+01:00" (fractions of a second and "Z" accepted, the colon optional):
// the local time and its offset from UTC in minutes.
std::optional<std::pair<LocalSeconds, int>> ParseZonedIso(std::string_view text);

}  // namespace vq::trace
