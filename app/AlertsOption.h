#pragma once

#include "app/CommandLine.h"

namespace vq {

inline constexpr const char* AlertsVariable = "VQ_ALERTS";

// Whether the desktop is told of outages, heavy loss and route changes: yes unless --no-alerts
// is given or the environment's value `fromEnvironment` (null when unset) turns it off as
// SwitchedOff reads it. The event log is written either way.
bool AlertsOn(const ProgramOptions& options, const char* fromEnvironment);

// The same with the running process's environment.
bool AlertsOnInProcess(const ProgramOptions& options);

}  // namespace vq
