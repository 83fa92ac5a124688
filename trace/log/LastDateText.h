#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "trace/log/Digits.h"
#include "trace/log/LogLine.h"

namespace vq::trace {

// The date text of the last row taken. Nearly every row repeats it, so the plain-row scanners
// look for it first, before any search for the date's end.
class LastDateText {
 public:
  void Assign(std::string_view text) {
    text_.assign(text);
    head_.fill(0);
    std::memcpy(head_.data(), text.data(), std::min(text.size(), head_.size()));
    known_ = true;
  }
  bool Known() const { return known_; }
  std::string_view Text() const { return text_; }

  // The line at `p` starts with this date and the field separator after it.
  bool StartsLine(const char* p, const char* end) const {
    const std::size_t n = text_.size();
    if (!known_ || static_cast<std::size_t>(end - p) <= n || p[n] != FieldSeparator) return false;
    if (n > head_.size() || end - p < static_cast<std::ptrdiff_t>(head_.size())) {
      return std::memcmp(p, text_.data(), n) == 0;
    }
    // A date is a few bytes: two words compared under a mask of its length.
    const auto mask = [](std::size_t bytes) {
      return bytes >= 8 ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * bytes)) - 1;
    };
    const std::uint64_t low = LoadText<std::uint64_t>(p) ^ LoadText<std::uint64_t>(head_.data());
    const std::uint64_t high =
        LoadText<std::uint64_t>(p + 8) ^ LoadText<std::uint64_t>(head_.data() + 8);
    return ((low & mask(n)) | (high & mask(n > 8 ? n - 8 : 0))) == 0;
  }

 private:
  std::string text_;
  std::array<char, 16> head_{};  // its first bytes, zeros after, for the word compare
  bool known_ = false;
};

}  // namespace vq::trace
