#pragma once

#include "app/CommandLine.h"

namespace vq {

inline constexpr const char* PathWatchVariable = "VQ_PATH_WATCH";

// Whether the program traces the paths to the servers: yes unless --no-path-watch is given or
// the environment's value `fromEnvironment` (null when unset) is 0, no, off or false in any
// letter case. A desktop entry starts the program without options, so a deployment can turn it
// off in the environment.
bool PathWatchOn(const ProgramOptions& options, const char* fromEnvironment);

// The same with the running process's environment.
bool PathWatchOnInProcess(const ProgramOptions& options);

}  // namespace vq
