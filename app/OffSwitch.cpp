/*
 * Matches a lowercased environment value against four fixed off words.
 */
#include "app/OffSwitch.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>
#include <string_view>

namespace vq {

bool SwitchedOff(const char* fromEnvironment) {
  if (fromEnvironment == nullptr) return false;
  std::string value(fromEnvironment);
  // Passing unsigned char keeps std::tolower defined for bytes above 127; "False" becomes "false"
  // and matches, while " off" with a space does not.
  std::transform(value.begin(), value.end(), value.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  constexpr std::array<std::string_view, 4> off{"0", "no", "off", "false"};
  return std::find(off.begin(), off.end(), value) != off.end();
}

}  // namespace vq
