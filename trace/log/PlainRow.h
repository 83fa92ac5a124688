#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "trace/log/DateText.h"
#include "trace/log/Digits.h"
#include "trace/log/LastDateText.h"
#include "trace/log/LogLine.h"

// What the plain-row scanners share: the row's date and time. A plain row is the common one,
// read in one pass straight from the buffer: a date and a time without field separators of
// their own, fourteen plain numbers, the line end. Anything else (and a line not yet whole) is
// the general scanner's.

namespace vq::trace {

// "hh?mm?ss;" at `t`, one separator byte twice: the time as nearly every log writes it, read
// without a search for its end. Nothing for any other form, which ParseTimeOfDay then reads.
inline std::optional<int> ReadPlainTime(const char* t, const char* end) {
  if (end - t < 9 || t[8] != FieldSeparator) return std::nullopt;
  const char sep = t[2];
  if (sep != t[5] || sep == '\0' || sep == FieldSeparator || sep == '\n') return std::nullopt;
  const auto text = LoadText<std::uint64_t>(t);
  // The six digits tested at once; the separators' bytes, tested on their own, left out.
  constexpr std::uint64_t SeparatorBytes = 0x0000FF0000FF0000ull;
  if ((NonDigitBytes(text) & ~SeparatorBytes) != 0 || (NonDigitBytes(text) & SeparatorBytes) == 0) {
    return std::nullopt;
  }
  const auto digit = [text](int i) { return static_cast<unsigned>(text >> (8 * i)) & 0x0Fu; };
  const unsigned hour = digit(0) * 10 + digit(1);
  const unsigned minute = digit(3) * 10 + digit(4);
  const unsigned second = digit(6) * 10 + digit(7);
  if (hour > 23 || minute > 59 || second > 59) return std::nullopt;
  return static_cast<int>(hour * 3600 + minute * 60 + second);
}

// The plain row at `p`, read into `row`, and the start of the next line; nullptr where it is
// no plain row or not yet whole. `readValues(p, end, values)` reads the fourteen numbers at
// `p` up to the line end likewise.
template <typename ValuesReader>
inline const char* ReadPlainRow(const char* p, const char* end, const LastDateText& last,
                                RowText& row, ValuesReader&& readValues) {
  const char* const line = p;
  const char* dateEnd = p;
  row.lastRowsDate = last.StartsLine(p, end);
  if (row.lastRowsDate) {
    dateEnd = p + last.Text().size();
  } else {
    while (dateEnd < end && *dateEnd != FieldSeparator && *dateEnd != '\n') ++dateEnd;
    if (dateEnd == end || dateEnd == p || *dateEnd != FieldSeparator) return nullptr;
  }
  std::optional<int> second = ReadPlainTime(dateEnd + 1, end);
  const char* timeEnd = dateEnd + 9;
  if (!second) {
    timeEnd = dateEnd + 1;
    while (timeEnd < end && *timeEnd != FieldSeparator && *timeEnd != '\n') ++timeEnd;
    if (timeEnd == end || *timeEnd != FieldSeparator) return nullptr;
  }
  const char* const next = readValues(timeEnd + 1, end, row.values);
  if (next == nullptr) return nullptr;
  if (!second) {
    second = ParseTimeOfDay(
        std::string_view(dateEnd + 1, static_cast<std::size_t>(timeEnd - dateEnd - 1)));
    if (!second) return nullptr;
  }
  row.date = std::string_view(line, static_cast<std::size_t>(dateEnd - line));
  row.secondOfDay = *second;
  return next;
}

}  // namespace vq::trace
