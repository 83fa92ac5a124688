#pragma once

#if defined(__SSE2__)

#include <array>
#include <cstddef>
#include <cstdint>

#include "trace/log/LastDateText.h"
#include "trace/log/LogLine.h"

namespace vq::trace {

// Plain rows sixty-four bytes at a time: every field's end found at once with SSE2, then the
// numbers read side by side. A row it cannot take so (a count of more than eight digits, too
// few bytes left to load whole) it reads as ScalarRowScanner does.
class Sse2RowScanner {
 public:
  // The longest counts text kept to be recognised again.
  static constexpr std::size_t CountsTextBytes = 64;

  // See RowScanner.
  const char* Scan(const char* p, const char* end, const LastDateText& last, RowText& row);

 private:
  const char* ReadValues(const char* p, RowValues& values);

  // The text of the last counts read, and what it read as (size 0: none). The counts rarely
  // change from one row to the next: the same text, the same numbers.
  struct CountsText {
    std::size_t size = 0;
    std::array<char, CountsTextBytes> bytes{};
    std::array<std::uint64_t, SeriesCount> counts{};
  };
  CountsText countsText_;
};

}  // namespace vq::trace

#endif
