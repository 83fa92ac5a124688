/*
 * Converts between wall-clock seconds and calendar fields with plain integer arithmetic on
 * 400-year eras, and reads and writes the ISO-style texts, both without and with a UTC offset. The
 * parsing helpers advance a shared position and return nullopt on any mismatch. Each parser is
 * therefore a chain of checks that ends by requiring the whole text to have been used.
 * IsoTimeWriter formats a day's date text only once and reuses it for every time on that day.
 */
#include "trace/log/LocalTime.h"

#include <charconv>
#include <cstdio>
#include <system_error>

namespace vq::trace {
namespace {

// Gregorian rule: 2000 is a leap year, 1900 is not.
bool IsLeapYear(int year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DaysInMonth(int year, int month) {
  static constexpr int Days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // month must be 1 to 12; IsValidDate checks it before this indexes the table.
  return month == 2 && IsLeapYear(year) ? 29 : Days[month - 1];
}

// Reads exactly `count` digits at `pos`, advancing it.
std::optional<int> Digits(std::string_view text, std::size_t& pos, int count) {
  // Fails when fewer than `count` characters remain. On a non-digit, pos has already moved, but
  // every caller then gives up.
  if (pos + static_cast<std::size_t>(count) > text.size()) return std::nullopt;
  int value = 0;
  for (int i = 0; i < count; ++i) {
    const char c = text[pos++];
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

bool Expect(std::string_view text, std::size_t& pos, char c) {
  if (pos >= text.size() || text[pos] != c) return false;
  ++pos;
  return true;
}

// Two characters at `pos` read as a number, moving on past them.
std::optional<int> TwoDigits(std::string_view text, std::size_t& pos) {
  if (pos + 2 > text.size()) return std::nullopt;
  int value = 0;
  const auto [end, error] = std::from_chars(text.data() + pos, text.data() + pos + 2, value);
  // The number must take up both characters exactly.
  if (error != std::errc() || end != text.data() + pos + 2) return std::nullopt;
  pos += 2;
  return value;
}

}  // namespace

bool IsValidDate(int year, int month, int day) {
  // Years 1 to 9999 match the four digits ParseIso reads and FormatIso writes.
  return year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 &&
         day <= DaysInMonth(year, month);
}

// The days-from-civil algorithm on eras of 400 years.
std::int64_t DaysFromCivil(int year, int month, int day) {
  // Years are counted from March, so a leap day falls last. January 2000 counts in year 1999.
  const std::int64_t y = year - (month <= 2 ? 1 : 0);
  // Floor division, so negative years fall into the era before.
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const std::int64_t yoe = y - era * 400;
  // Day of the year counted from March 1 (March is 0).
  const std::int64_t doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // Example, 1970-01-01: y=1969, era=4, yoe=369, doy=306, doe=134685+92-3+306=135080. Then
  // 4*146097+135080=719468, and subtracting 719468 gives 0.
  return era * 146097 + doe - 719468;
}

CivilTime CivilFromLocalSeconds(LocalSeconds when) {
  // The division truncates toward zero, so a negative remainder is corrected to a floor split.
  // when=-1 gives days -1 and rest 86399, which is 1969-12-31 23:59:59.
  std::int64_t days = when / SecondsPerDay;
  std::int64_t rest = when % SecondsPerDay;
  if (rest < 0) {
    rest += SecondsPerDay;
    --days;
  }
  const std::int64_t z = days + 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const std::int64_t doe = z - era * 146097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  const int day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  // mp 0 to 9 are March to December; 10 and 11 are January and February, which belong to the next
  // year.
  const int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  const int year = static_cast<int>(yoe + era * 400 + (month <= 2 ? 1 : 0));
  return {year,
          month,
          day,
          static_cast<int>(rest / 3600),
          static_cast<int>(rest / 60 % 60),
          static_cast<int>(rest % 60)};
}

// Nothing is checked here; the fields must already be valid.
LocalSeconds LocalSecondsFromCivil(const CivilTime& time) {
  return DaysFromCivil(time.year, time.month, time.day) * SecondsPerDay + time.hour * 3600 +
         time.minute * 60 + time.second;
}

std::string FormatIso(LocalSeconds when) {
  const CivilTime t = CivilFromLocalSeconds(when);
  // 19 characters and the NUL fit easily for four-digit years.
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", t.year, t.month, t.day, t.hour,
                t.minute, t.second);
  return text;
}

void IsoTimeWriter::Append(std::string& out, LocalSeconds when) {
  // The same floor split as CivilFromLocalSeconds, so times before 1970 take the right day.
  std::int64_t day = when / SecondsPerDay;
  std::int64_t rest = when % SecondsPerDay;
  if (rest < 0) {
    rest += SecondsPerDay;
    --day;
  }
  // The date text is rebuilt only when the day changes; day_ means nothing until known_ is set.
  if (!known_ || day != day_) {
    date_ = FormatIso(day * SecondsPerDay);
    // This leaves "YYYY-MM-DDT".
    date_.resize(date_.size() - 8);  // the "00:00:00" of midnight
    day_ = day;
    known_ = true;
  }
  const auto second = static_cast<unsigned>(rest);
  const auto pair = [](unsigned n, char* at) {
    at[0] = static_cast<char>('0' + n / 10);
    at[1] = static_cast<char>('0' + n % 10);
  };
  // Eight characters with no terminator, appended with an explicit length.
  char time[8] = {0, 0, ':', 0, 0, ':', 0, 0};
  pair(second / 3600, time);
  pair(second / 60 % 60, time + 3);
  pair(second % 60, time + 6);
  out += date_;
  out.append(time, sizeof time);
}

std::optional<LocalSeconds> ParseIso(std::string_view text) {
  std::size_t pos = 0;
  const auto year = Digits(text, pos, 4);
  if (!year || !Expect(text, pos, '-')) return std::nullopt;
  const auto month = Digits(text, pos, 2);
  if (!month || !Expect(text, pos, '-')) return std::nullopt;
  const auto day = Digits(text, pos, 2);
  if (!day || !IsValidDate(*year, *month, *day)) return std::nullopt;
  int hour = 0;
  int minute = 0;
  int second = 0;
  // The time is optional, and so are the seconds. "2026-12-16 14:07" reads as 14:07:00.
  if (pos < text.size()) {
    if (text[pos] != 'T' && text[pos] != ' ') return std::nullopt;
    ++pos;
    const auto h = Digits(text, pos, 2);
    if (!h || !Expect(text, pos, ':')) return std::nullopt;
    const auto m = Digits(text, pos, 2);
    if (!m) return std::nullopt;
    hour = *h;
    minute = *m;
    if (pos < text.size()) {
      // After the minutes, the only allowed continuation is ":SS".
      const auto s = Expect(text, pos, ':') ? Digits(text, pos, 2) : std::nullopt;
      if (!s) return std::nullopt;
      second = *s;
    }
    if (pos != text.size() || hour > 23 || minute > 59 || second > 59) return std::nullopt;
  }
  return LocalSecondsFromCivil({*year, *month, *day, hour, minute, second});
}

int UtcOffsetMinutes(LocalSeconds local, std::int64_t unixNs) {
  const std::int64_t utcSeconds =
      unixNs >= 0 ? unixNs / 1'000'000'000 : -((-unixNs + 999'999'999) / 1'000'000'000);
  // Zones are whole minutes apart from UTC; the two readings may straddle a second.
  const std::int64_t offsetSeconds = local - utcSeconds;
  // Rounds to the nearest minute, halves away from zero. A local reading taken just before a
  // second turns and a Unix reading just after give 3599 s, which rounds to 60 minutes.
  return static_cast<int>((offsetSeconds >= 0 ? offsetSeconds + 30 : offsetSeconds - 30) / 60);
}

std::string FormatZonedIso(LocalSeconds when, int utcOffsetMinutes) {
  // Sign and magnitude are separated so that / and % give positive parts: -90 becomes "-01:30".
  const std::int64_t magnitude =
      utcOffsetMinutes < 0 ? -std::int64_t{utcOffsetMinutes} : std::int64_t{utcOffsetMinutes};
  char zone[32];
  std::snprintf(zone, sizeof zone, "%c%02d:%02d", utcOffsetMinutes < 0 ? '-' : '+',
                static_cast<int>(magnitude / 60), static_cast<int>(magnitude % 60));
  return FormatIso(when) + zone;
}

std::optional<std::pair<LocalSeconds, int>> ParseZonedIso(std::string_view text) {
  // The date and time are the first 19 characters; what follows is a fraction and the zone.
  constexpr std::size_t LocalPart = 19;
  // Only "T" is accepted between date and time here, and at least one character must follow the
  // seconds.
  if (text.size() < LocalPart + 1 || text[10] != 'T') return std::nullopt;
  // Exactly 19 characters, so ParseIso requires the seconds here.
  const std::optional<LocalSeconds> local = ParseIso(text.substr(0, LocalPart));
  if (!local) return std::nullopt;
  std::size_t pos = LocalPart;
  // A fraction of one to nine digits is checked, then dropped.
  if (text[pos] == '.' || text[pos] == ',') {
    ++pos;
    const std::size_t digits = pos;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') ++pos;
    if (pos == digits || pos - digits > 9) return std::nullopt;
  }
  // A zone is required.
  if (pos == text.size()) return std::nullopt;
  if (text[pos] == 'Z')
    return pos + 1 == text.size() ? std::optional(std::pair(*local, 0)) : std::nullopt;
  if (text[pos] != '+' && text[pos] != '-') return std::nullopt;
  const int sign = text[pos] == '-' ? -1 : 1;
  ++pos;
  const auto hours = TwoDigits(text, pos);
  if (!hours) return std::nullopt;
  // "+0100" and "+01:00" are both read.
  if (pos < text.size() && text[pos] == ':') ++pos;
  const auto minutes = TwoDigits(text, pos);
  // Hours above 14 are rejected.
  if (!minutes || pos != text.size() || *hours > 14 || *minutes > 59) return std::nullopt;
  return std::pair(*local, sign * (*hours * 60 + *minutes));
}

}  // namespace vq::trace
