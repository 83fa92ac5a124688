/*
 * Turns a board counter into decimal text without the locale; the 24-char buffer holds any int64
 * with its sign.
 */
#include "live/CounterText.h"

#include <array>
#include <charconv>

namespace vq {

std::string CounterText(std::int64_t value) {
  std::array<char, 24> digits{};
  const auto result = std::to_chars(digits.data(), digits.data() + digits.size(), value);
  return std::string(digits.data(), result.ptr);
}

}  // namespace vq
