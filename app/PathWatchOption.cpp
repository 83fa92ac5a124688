#include "app/PathWatchOption.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <string>
#include <string_view>

namespace vq {

bool PathWatchOn(const ProgramOptions& options, const char* fromEnvironment) {
  if (options.noPathWatch) return false;
  if (fromEnvironment == nullptr) return true;
  std::string value(fromEnvironment);
  std::transform(value.begin(), value.end(), value.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  constexpr std::array<std::string_view, 4> off{"0", "no", "off", "false"};
  return std::find(off.begin(), off.end(), value) == off.end();
}

bool PathWatchOnInProcess(const ProgramOptions& options) {
  return PathWatchOn(options, std::getenv(PathWatchVariable));
}

}  // namespace vq
