/*
 * Reads a row's date and time texts, and the order of day, month and year in a date pattern.
 * RecognizeDate splits a text into three digit fields joined by one repeated short separator. It
 * then tries all six orders, storing days since the epoch where the fields make a valid date and
 * NoDay elsewhere, along with a shape string of the separator and the four-digit fields.
 * ParseTimeOfDay takes either six digits or three pairs joined by one repeated separator;
 * DateOrderFromPattern keeps the first d, M and y found outside quotes.
 */
#include "trace/log/DateText.h"

#include "trace/log/LocalTime.h"

namespace vq::trace {
namespace {

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

struct Field {
  int value = 0;
  int width = 0;
};

// Positions of year, month and day among the three fields for each order.
struct Positions {
  int year;
  int month;
  int day;
};
constexpr std::array<Positions, DateOrderCount> OrderPositions = {{
    {2, 1, 0},  // DMY
    {2, 0, 1},  // MDY
    {0, 1, 2},  // YMD
    {0, 2, 1},  // YDM
    {1, 2, 0},  // DYM
    {1, 0, 2},  // MYD
}};

// A separator or suffix longer than this is no short date format's.
constexpr std::size_t MaxSeparatorBytes = 4;

std::size_t ReadField(std::string_view text, std::size_t pos, Field& field) {
  // Stops after five digits, which is enough for width > 4 to reject a long number without
  // overflowing value.
  while (pos < text.size() && IsDigit(text[pos]) && field.width < 5) {
    field.value = field.value * 10 + (text[pos] - '0');
    ++field.width;
    ++pos;
  }
  return pos;
}

std::size_t SkipNonDigits(std::string_view text, std::size_t pos) {
  while (pos < text.size() && !IsDigit(text[pos])) ++pos;
  return pos;
}

bool TwoDigits(std::string_view text, std::size_t pos, int& value) {
  if (pos + 2 > text.size() || !IsDigit(text[pos]) || !IsDigit(text[pos + 1])) return false;
  value = (text[pos] - '0') * 10 + (text[pos + 1] - '0');
  return true;
}

}  // namespace

std::optional<DateText> RecognizeDate(std::string_view text) {
  std::array<Field, 3> fields{};
  std::string_view separator;
  std::size_t pos = 0;
  for (int i = 0; i < 3; ++i) {
    const std::size_t start = pos;
    pos = ReadField(text, pos, fields[i]);
    const int width = fields[i].width;
    // Only fields of one, two or four digits pass; pos == start means there was no digit at all.
    if (pos == start || width == 3 || width > 4) return std::nullopt;
    if (i == 2) break;
    const std::size_t sepEnd = SkipNonDigits(text, pos);
    const std::string_view sep = text.substr(pos, sepEnd - pos);
    if (sep.empty() || sep.size() > MaxSeparatorBytes) return std::nullopt;
    // The second separator must repeat the first, so 1.2-3 is no date.
    if (i == 1 && sep != separator) return std::nullopt;
    separator = sep;
    pos = sepEnd;
  }
  // After the third field, only a short non-digit suffix may follow.
  if (SkipNonDigits(text, pos) != text.size() || text.size() - pos > MaxSeparatorBytes) {
    return std::nullopt;
  }
  for (char c : text) {
    if (c == '\0') return std::nullopt;
  }

  DateText date;
  date.shape = std::string(separator);
  date.shape += '|';
  bool anyValid = false;
  // E.g. 31.12.2021 gets the shape .|nnY.
  for (int i = 0; i < 3; ++i) date.shape += fields[i].width == 4 ? 'Y' : 'n';
  // E.g. 13/04/21 is a date only as DMY (13 April 2021) and YMD (21 April 2013); the other four
  // orders put 13 or 21 in the month.
  for (int order = 0; order < DateOrderCount; ++order) {
    const Positions& p = OrderPositions[order];
    const Field year = fields[p.year];
    const Field month = fields[p.month];
    const Field day = fields[p.day];
    date.days[order] = NoDay;
    // Day and month have one or two digits, the year two (20yy) or four.
    if (month.width > 2 || day.width > 2 || year.width == 1) continue;
    const int fullYear = year.width == 2 ? 2000 + year.value : year.value;
    if (!IsValidDate(fullYear, month.value, day.value)) continue;
    date.days[order] = DaysFromCivil(fullYear, month.value, day.value);
    anyValid = true;
  }
  if (!anyValid) return std::nullopt;
  return date;
}

std::optional<int> ParseTimeOfDay(std::string_view text) {
  int hour = 0;
  int minute = 0;
  int second = 0;
  if (!TwoDigits(text, 0, hour)) return std::nullopt;
  if (text.size() == 6) {
    if (!TwoDigits(text, 2, minute) || !TwoDigits(text, 4, second)) return std::nullopt;
  } else {
    // One character between the fields, which in UTF-8 may take several bytes.
    const std::size_t sepEnd = SkipNonDigits(text, 2);
    const std::size_t sepBytes = sepEnd - 2;
    // E.g. 14:07:09 has one separator byte, and its length is 8 = 6 + 2.
    if (sepBytes == 0 || sepBytes > 4 || text.size() != 6 + 2 * sepBytes) return std::nullopt;
    if (text.substr(2, sepBytes) != text.substr(4 + sepBytes, sepBytes)) return std::nullopt;
    if (text.substr(2, sepBytes).find('\0') != std::string_view::npos) return std::nullopt;
    if (!TwoDigits(text, 2 + sepBytes, minute) || !TwoDigits(text, 4 + 2 * sepBytes, second)) {
      return std::nullopt;
    }
  }
  if (hour > 23 || minute > 59 || second > 59) return std::nullopt;
  // E.g. 14:07:09 gives 50400 + 420 + 9 = 50829.
  return hour * 3600 + minute * 60 + second;
}

std::optional<DateOrder> DateOrderFromPattern(std::string_view pattern) {
  std::string letters;
  bool quoted = false;
  for (char c : pattern) {
    // Quote marks toggle literal text, and letters inside it are ignored.
    if (c == '\'') quoted = !quoted;
    if (quoted || (c != 'd' && c != 'M' && c != 'y')) continue;
    // Only each letter's first appearance counts: dd.MM.yyyy reduces to dMy.
    if (letters.find(c) == std::string::npos) letters += c;
  }
  static constexpr std::array<const char*, DateOrderCount> Spelled = {"dMy", "Mdy", "yMd",
                                                                      "ydM", "dyM", "Myd"};
  for (int order = 0; order < DateOrderCount; ++order) {
    // Spelled lists the orders in DateOrder's sequence, so the index is the order.
    if (letters == Spelled[order]) return static_cast<DateOrder>(order);
  }
  return std::nullopt;
}

}  // namespace vq::trace
