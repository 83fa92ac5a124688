#include "trace/log/Sse2RowScanner.h"

#if defined(__SSE2__)

#include <emmintrin.h>

#include <bit>
#include <cstring>

#include "trace/log/Digits.h"
#include "trace/log/PlainRow.h"
#include "trace/log/ScalarRowScanner.h"

namespace vq::trace {
namespace {

constexpr std::ptrdiff_t ClassifiedBytes = 64;
// Readable past the classified bytes, so that a field's eight bytes and a row's counts can be
// loaded whole.
constexpr std::ptrdiff_t ReadableBytes = ClassifiedBytes + Sse2RowScanner::CountsTextBytes;

// Per byte of the 64 at `p`, a bit: where the field separator stands, where CR or LF, and
// where anything but a digit.
struct ByteClasses {
  std::uint64_t separators = 0;
  std::uint64_t lineEnds = 0;
  std::uint64_t nonDigits = 0;
  explicit ByteClasses(const char* p) {
    const __m128i separator = _mm_set1_epi8(FieldSeparator);
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i zero = _mm_set1_epi8('0');
    const __m128i nine = _mm_set1_epi8(9);
    const auto bits = [](__m128i hit, int i) {
      return static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm_movemask_epi8(hit)))
             << (16 * i);
    };
    for (int i = 0; i < 4; ++i) {
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
      const __m128i digit = _mm_sub_epi8(bytes, zero);
      separators |= bits(_mm_cmpeq_epi8(bytes, separator), i);
      lineEnds |= bits(_mm_or_si128(_mm_cmpeq_epi8(bytes, cr), _mm_cmpeq_epi8(bytes, lf)), i);
      nonDigits |= bits(_mm_cmpeq_epi8(_mm_min_epu8(digit, nine), digit), i);
    }
    nonDigits = ~nonDigits;
  }
};

// The first `n` (at most 64) bytes at `a` and `b` are the same; 64 are readable at each.
bool SameBytes64(const char* a, const char* b, std::size_t n) {
  std::uint64_t same = 0;
  for (int i = 0; i < 4; ++i) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + 16 * i));
    const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + 16 * i));
    same |= static_cast<std::uint64_t>(
                static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, y))))
            << (16 * i);
  }
  const std::uint64_t wanted = n >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << n) - 1;
  return (same & wanted) == wanted;
}

}  // namespace

const char* Sse2RowScanner::Scan(const char* p, const char* end, const LastDateText& last,
                                 RowText& row) {
  return ReadPlainRow(p, end, last, row,
                      [this](const char* values, const char* valuesEnd, RowValues& out) {
                        const char* next = nullptr;
                        if (valuesEnd - values >= ReadableBytes) next = ReadValues(values, out);
                        return next != nullptr ? next : ReadValuesByNumber(values, valuesEnd, out);
                      });
}

// The values of a plain row at `p`, and the start of the next line; nullptr where the
// number-at-a-time reading has to decide. Reads ReadableBytes from `p`.
const char* Sse2RowScanner::ReadValues(const char* p, RowValues& values) {
  const ByteClasses classes(p);
  if (classes.lineEnds == 0) return nullptr;
  const int lineEnd = std::countr_zero(classes.lineEnds);
  const std::uint64_t row = (std::uint64_t{1} << lineEnd) - 1;
  // Digits and separators only, and a separator between every two of the fourteen fields: a
  // row torn short (or one field too many) is the number-at-a-time reading's to refuse. Where
  // separators run out, the next field's end reads as 64, past the line end.
  std::uint64_t separators = classes.separators & row;
  if ((classes.nonDigits & row) != separators) return nullptr;
  // Each field's end is known before any is read, so the numbers are read side by side.
  int start = 0;
  for (int field = 0; field < SeriesCount; ++field) {
    const int end = std::countr_zero(separators);
    separators &= separators - 1;
    const auto digits = static_cast<unsigned>(end - start);
    if (digits - 1 < 4u) {
      // As most latencies are written: four bytes are enough.
      values.latency[field] =
          static_cast<std::uint16_t>(DigitsValue(LoadText<std::uint32_t>(p + start), digits));
    } else {
      if (digits != static_cast<unsigned>(MaxLatencyDigits)) return nullptr;
      const std::uint64_t latency = DigitsValue(LoadText<std::uint64_t>(p + start), digits);
      if (latency > 0xFFFF) return nullptr;
      values.latency[field] = static_cast<std::uint16_t>(latency);
    }
    start = end + 1;
  }
  if (start > lineEnd) return nullptr;
  // The counts rarely change from one row to the next: the same text, which was read whole
  // before, six separators and all, the same numbers.
  const auto countsBytes = static_cast<std::size_t>(lineEnd - start);
  if (countsBytes != 0 && countsBytes == countsText_.size &&
      SameBytes64(p + start, countsText_.bytes.data(), countsBytes)) {
    values.counts = countsText_.counts;
  } else {
    const int countsStart = start;
    for (int field = 0; field < SeriesCount; ++field) {
      int end = lineEnd;
      if (field + 1 < SeriesCount) {
        end = std::countr_zero(separators);
        separators &= separators - 1;
      }
      const auto digits = static_cast<unsigned>(end - start);
      if (digits - 1 >= 8u || end > lineEnd) return nullptr;
      values.counts[field] = DigitsValue(LoadText<std::uint64_t>(p + start), digits);
      start = end + 1;
    }
    if (separators != 0) return nullptr;  // a field too many
    if (countsBytes <= countsText_.bytes.size()) {
      std::memcpy(countsText_.bytes.data(), p + countsStart, countsText_.bytes.size());
      countsText_.size = countsBytes;
      countsText_.counts = values.counts;
    }
  }
  if (p[lineEnd] == '\n') return p + lineEnd + 1;
  if (p[lineEnd] == '\r' && p[lineEnd + 1] == '\n') return p + lineEnd + 2;
  return nullptr;
}

}  // namespace vq::trace

#endif
