/*
 * Reads one whole line without relying on the date format. Lines with fewer than sixteen fields
 * are rejected at once. A line starting with two empty fields is read as a header, which needs
 * exactly HeaderFields fields, with labels in fields 2 to 8 repeated in order in fields 9 to 15.
 * Any other line is read as a row: its fourteen values are taken from the right-hand end, so
 * separators inside the date cannot shift them. The time is then found at the end of what is left.
 */
#include "trace/log/LineScanner.h"

#include <array>
#include <optional>
#include <string>

#include "trace/log/DateText.h"
#include "trace/log/Digits.h"

namespace vq::trace {
namespace {

ScannedLine ScanHeader(std::string_view line) {
  SeriesLabels labels;
  std::size_t field = 0;
  std::size_t start = 0;
  // The loop runs to i == size so that the last field is closed too. A NUL byte in any field
  // rejects the line.
  for (std::size_t i = 0; i <= line.size(); ++i) {
    if (i < line.size() && line[i] != FieldSeparator) continue;
    const std::string_view text = line.substr(start, i - start);
    if (field >= HeaderFields || text.find('\0') != std::string_view::npos) return NotALogLine{};
    if (field >= 2 && field < 2 + SeriesCount) labels[field - 2] = std::string(text);
    if (field >= 2 + SeriesCount && labels[field - 2 - SeriesCount] != text) return NotALogLine{};
    ++field;
    start = i + 1;
  }
  if (field != HeaderFields) return NotALogLine{};
  return labels;
}

ScannedLine ScanRow(std::string_view line, std::size_t separators) {
  // The last fourteen fields are the values; what is before them is the date and the time,
  // even when the date format itself holds separators.
  std::array<std::string_view, ValueFields> values;
  std::size_t end = line.size();
  // ScanLine passes only lines with at least fifteen separators, so each of the fourteen backward
  // searches finds one and at least one remains in the stamp.
  for (std::size_t v = ValueFields; v-- > 0;) {
    const std::size_t sep = line.rfind(FieldSeparator, end - 1);
    values[v] = line.substr(sep + 1, end - sep - 1);
    end = sep;
  }
  const std::string_view stamp = line.substr(0, end);

  // The time is the last field of the stamp, or its last three where the time separator is
  // the field separator.
  RowText row;
  const std::size_t lastSep = stamp.rfind(FieldSeparator);
  if (lastSep == std::string_view::npos) return NotALogLine{};
  row.date = stamp.substr(0, lastSep);
  std::optional<int> second = ParseTimeOfDay(stamp.substr(lastSep + 1));
  // With a date, a time split as HH;MM;SS and fourteen values, a row has seventeen separators.
  // When the last field alone is no time of day and there are that many, the last three fields are
  // read as the time.
  if (!second && separators >= HeaderFields + 1) {
    std::size_t timeStart = lastSep;
    // The loop steps back over two more separators, stopping at the start of the stamp.
    for (int i = 0; i < 2 && timeStart != std::string_view::npos && timeStart > 0; ++i) {
      timeStart = stamp.rfind(FieldSeparator, timeStart - 1);
    }
    if (timeStart == std::string_view::npos) return NotALogLine{};
    row.date = stamp.substr(0, timeStart);
    second = ParseTimeOfDay(stamp.substr(timeStart + 1));
  }
  if (!second) return NotALogLine{};
  row.secondOfDay = *second;

  for (int k = 0; k < SeriesCount; ++k) {
    const std::optional<std::uint64_t> latency = ParseDecimal(values[k], MaxLatencyDigits);
    const std::optional<std::uint64_t> count =
        ParseDecimal(values[SeriesCount + k], MaxCountDigits);
    // Five digits can reach 99999, so the range check keeps each latency within 16 bits for
    // LatencyStore.
    if (!latency || *latency > 0xFFFF || !count) return NotALogLine{};
    row.values.latency[k] = static_cast<std::uint16_t>(*latency);
    row.values.counts[k] = *count;
  }
  return row;
}

}  // namespace

ScannedLine ScanLine(std::string_view line) {
  std::size_t separators = 0;
  for (const char c : line) separators += c == FieldSeparator ? 1 : 0;
  // Fewer than fifteen separators means fewer than sixteen fields, too few for either a header or
  // a row.
  if (separators + 1 < HeaderFields) return NotALogLine{};
  if (line.size() >= 2 && line[0] == FieldSeparator && line[1] == FieldSeparator) {
    return ScanHeader(line);
  }
  return ScanRow(line, separators);
}

}  // namespace vq::trace
