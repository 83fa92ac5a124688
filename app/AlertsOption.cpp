/*
 * Decides whether desktop notifications are on, from the command line and the alerts environment
 * variable.
 */
#include "app/AlertsOption.h"

#include <cstdlib>

#include "app/OffSwitch.h"

namespace vq {

bool AlertsOn(const ProgramOptions& options, const char* fromEnvironment) {
  return !options.noAlerts && !SwitchedOff(fromEnvironment);
}

bool AlertsOnInProcess(const ProgramOptions& options) {
  return AlertsOn(options, std::getenv(AlertsVariable));
}

}  // namespace vq
