/*
 * Combines the --no-path-watch flag with the environment's off switch; either one alone turns the
 * watch off.
 */
#include "app/PathWatchOption.h"

#include <cstdlib>

#include "app/OffSwitch.h"

namespace vq {

bool PathWatchOn(const ProgramOptions& options, const char* fromEnvironment) {
  return !options.noPathWatch && !SwitchedOff(fromEnvironment);
}

bool PathWatchOnInProcess(const ProgramOptions& options) {
  return PathWatchOn(options, std::getenv(PathWatchVariable));
}

}  // namespace vq
