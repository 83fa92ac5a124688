/*
 * Writes a duration as a whole count of the largest unit it reaches, followed by the next unit
 * down. Anything under a minute, zero included, shows only seconds.
 */
#include "text/Durations.h"

namespace vq::text {

std::string DurationText(std::int64_t seconds, DurationStyle style) {
  struct Unit {
    std::int64_t seconds;
    const char* name;
  };
  constexpr Unit Units[] = {{86400, "d"}, {3600, "h"}, {60, "min"}, {1, "s"}};
  std::size_t u = 0;
  while (u + 1 < std::size(Units) && seconds < Units[u].seconds) ++u;
  std::string text = std::to_string(seconds / Units[u].seconds) + " " + Units[u].name;
  if (u + 1 < std::size(Units)) {
    // For 86460 s: 1 d, and 86460 % 86400 / 3600 = 0 h, a zero part that only BothParts keeps.
    const std::int64_t rest = seconds % Units[u].seconds / Units[u + 1].seconds;
    if (rest != 0 || style == DurationStyle::BothParts) {
      text += " " + std::to_string(rest) + " " + Units[u + 1].name;
    }
  }
  return text;
}

}  // namespace vq::text
