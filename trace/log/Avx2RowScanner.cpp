#include "trace/log/Avx2RowScanner.h"

#if defined(VQ_AVX2_ROW_SCANNER)

#include <immintrin.h>

#include <bit>
#include <cstring>

#include "trace/log/Digits.h"
#include "trace/log/PlainRow.h"
#include "trace/log/ScalarRowScanner.h"

// Every function here that runs AVX2 code says so itself: the file is compiled for the
// baseline, so that nothing it shares with other files (inline functions, templates) is made
// for a processor the program may not run on. `flatten` pulls what they call into them,
// compiled for AVX2 too.
#define VQ_AVX2 __attribute__((target("avx2,bmi,popcnt")))
#define VQ_AVX2_FLAT __attribute__((target("avx2,bmi,popcnt"), flatten))

namespace vq::trace {
namespace {

constexpr std::ptrdiff_t ClassifiedBytes = 64;
// Readable past the classified bytes, so that a field's eight bytes and a row's counts can be
// loaded whole.
constexpr std::ptrdiff_t ReadableBytes = ClassifiedBytes + Avx2RowScanner::CountsTextBytes;

VQ_AVX2 inline std::uint64_t Bits64(__m256i low, __m256i high) {
  return static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(low))) |
         static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(high))) << 32;
}

VQ_AVX2 inline __m256i Load32(const char* p) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

// Per byte of the 64 at `p`, a bit: where the field separator stands, where CR or LF, and
// where anything but a digit.
struct ByteClasses {
  std::uint64_t separators;
  std::uint64_t lineEnds;
  std::uint64_t nonDigits;
};

VQ_AVX2 inline ByteClasses Classify(const char* p) {
  const __m256i separator = _mm256_set1_epi8(FieldSeparator);
  const __m256i cr = _mm256_set1_epi8('\r');
  const __m256i lf = _mm256_set1_epi8('\n');
  const __m256i zero = _mm256_set1_epi8('0');
  const __m256i nine = _mm256_set1_epi8(9);
  const __m256i low = Load32(p);
  const __m256i high = Load32(p + 32);
  const auto isLineEnd = [&](__m256i bytes) VQ_AVX2 {
    return _mm256_or_si256(_mm256_cmpeq_epi8(bytes, cr), _mm256_cmpeq_epi8(bytes, lf));
  };
  const auto isDigit = [&](__m256i bytes) VQ_AVX2 {
    const __m256i digit = _mm256_sub_epi8(bytes, zero);
    return _mm256_cmpeq_epi8(_mm256_min_epu8(digit, nine), digit);
  };
  return ByteClasses{
      .separators = Bits64(_mm256_cmpeq_epi8(low, separator), _mm256_cmpeq_epi8(high, separator)),
      .lineEnds = Bits64(isLineEnd(low), isLineEnd(high)),
      .nonDigits = ~Bits64(isDigit(low), isDigit(high)),
  };
}

// The first `n` (at most 64) bytes at `a` and `b` are the same; 64 are readable at each.
VQ_AVX2 inline bool SameBytes64(const char* a, const char* b, std::size_t n) {
  const std::uint64_t same = Bits64(_mm256_cmpeq_epi8(Load32(a), Load32(b)),
                                    _mm256_cmpeq_epi8(Load32(a + 32), Load32(b + 32)));
  const std::uint64_t wanted = n >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << n) - 1;
  return (same & wanted) == wanted;
}

// The values of a plain row at `p`, and the start of the next line; nullptr where the
// number-at-a-time reading has to decide. Reads ReadableBytes from `p`. The same reading as
// Sse2RowScanner's, step for step.
template <typename CountsText>
VQ_AVX2 inline const char* ReadValues(const char* p, RowValues& values, CountsText& countsText) {
  const ByteClasses classes = Classify(p);
  if (classes.lineEnds == 0) return nullptr;
  const int lineEnd = std::countr_zero(classes.lineEnds);
  const std::uint64_t row = (std::uint64_t{1} << lineEnd) - 1;
  std::uint64_t separators = classes.separators & row;
  if ((classes.nonDigits & row) != separators) return nullptr;
  // Fourteen fields are thirteen separators: fewer or more is the number-at-a-time reading's
  // to refuse, and with exactly these each field's end below is within the row.
  if (std::popcount(separators) != static_cast<int>(ValueFields) - 1) return nullptr;
  int start = 0;
  for (int field = 0; field < SeriesCount; ++field) {
    const int end = std::countr_zero(separators);
    separators &= separators - 1;
    const auto digits = static_cast<unsigned>(end - start);
    if (digits - 1 < 4u) {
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
  const auto countsBytes = static_cast<std::size_t>(lineEnd - start);
  if (countsBytes == countsText.size &&
      SameBytes64(p + start, countsText.bytes.data(), countsBytes)) {
    values.counts = countsText.counts;
  } else {
    const int countsStart = start;
    for (int field = 0; field < SeriesCount; ++field) {
      int end = lineEnd;
      if (field + 1 < SeriesCount) {
        end = std::countr_zero(separators);
        separators &= separators - 1;
      }
      const auto digits = static_cast<unsigned>(end - start);
      if (digits - 1 >= 8u) return nullptr;
      values.counts[field] = DigitsValue(LoadText<std::uint64_t>(p + start), digits);
      start = end + 1;
    }
    std::memcpy(countsText.bytes.data(), p + countsStart, countsText.bytes.size());
    countsText.size = countsBytes;
    countsText.counts = values.counts;
  }
  if (p[lineEnd] == '\n') return p + lineEnd + 1;
  if (p[lineEnd] == '\r' && p[lineEnd + 1] == '\n') return p + lineEnd + 2;
  return nullptr;
}

}  // namespace

bool Avx2RowScanner::Supported() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") &&
         __builtin_cpu_supports("popcnt");
}

VQ_AVX2_FLAT const char* Avx2RowScanner::Scan(const char* p, const char* end,
                                              const LastDateText& last, RowText& row) {
  return ReadPlainRow(p, end, last, row,
                      [this](const char* values, const char* valuesEnd, RowValues& out) VQ_AVX2 {
                        const char* next = nullptr;
                        if (valuesEnd - values >= ReadableBytes) {
                          next = ReadValues(values, out, countsText_);
                        }
                        return next != nullptr ? next : ReadValuesByNumber(values, valuesEnd, out);
                      });
}

}  // namespace vq::trace

#endif
