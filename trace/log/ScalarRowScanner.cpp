/*
 * Reads a plain row's fourteen numbers one at a time and, through ReadPlainRow, whole plain rows.
 */
#include "trace/log/ScalarRowScanner.h"

#include "trace/log/Digits.h"
#include "trace/log/PlainRow.h"

namespace vq::trace {

const char* ReadValuesByNumber(const char* p, const char* end, RowValues& values) {
  for (int field = 0; field < static_cast<int>(ValueFields); ++field) {
    std::uint64_t v = 0;
    const char* const start = p;
    p = ReadDigitsAt(p, end, v);
    const std::ptrdiff_t digits = p - start;
    // A field needs at least one digit, no more than MaxCountDigits, and a byte after it, so the
    // separator and line-end tests below never read at `end`.
    if (digits == 0 || digits > MaxCountDigits || p == end) return nullptr;
    if (field < SeriesCount) {
      // The first SeriesCount fields are latencies, which must also fit 16 bits; the rest are
      // counts.
      if (digits > MaxLatencyDigits || v > 0xFFFF) return nullptr;
      values.latency[field] = static_cast<std::uint16_t>(v);
    } else {
      values.counts[field - SeriesCount] = v;
    }
    if (field + 1 < static_cast<int>(ValueFields)) {
      if (*p != FieldSeparator) return nullptr;
      ++p;
    }
  }
  // LF, or CR LF.
  if (*p == '\n') return p + 1;
  if (*p == '\r' && end - p >= 2 && p[1] == '\n') return p + 2;
  return nullptr;
}

const char* ScalarRowScanner::Scan(const char* p, const char* end, const LastDateText& last,
                                   RowText& row) {
  return ReadPlainRow(p, end, last, row, ReadValuesByNumber);
}

}  // namespace vq::trace
