#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "trace/log/LastDateText.h"
#include "trace/log/LogLine.h"

// Built only where the compiler can target AVX2 for one function and ask the processor at run
// time whether it has it. 64-bit Windows is left out: its compilers keep the stack 16-byte
// aligned, and a 32-byte value spilled there faults.
#if (defined(__GNUC__) || defined(__clang__)) && (defined(__x86_64__) || defined(__i386__)) && \
    !defined(_WIN32)
#define VQ_AVX2_ROW_SCANNER 1
#endif

#if defined(VQ_AVX2_ROW_SCANNER)

namespace vq::trace {

// Plain rows as Sse2RowScanner reads them, the sixty-four bytes classified with two 32-byte
// loads, and the bit searches single instructions. Only for a processor that Supported() says
// has them.
class Avx2RowScanner {
 public:
  static constexpr std::size_t CountsTextBytes = 64;

  // Whether this processor runs it.
  static bool Supported();

  // See RowScanner.
  const char* Scan(const char* p, const char* end, const LastDateText& last, RowText& row);

 private:
  // Last counts read, as in Sse2RowScanner.
  struct CountsText {
    std::size_t size = 0;
    std::array<char, CountsTextBytes> bytes{};
    std::array<std::uint64_t, SeriesCount> counts{};
  };
  CountsText countsText_;
};

}  // namespace vq::trace

#endif
