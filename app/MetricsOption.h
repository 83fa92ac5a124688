#pragma once

#include <string>

#include "app/CommandLine.h"

namespace vq {

inline constexpr const char* MetricsDirVariable = "VQ_METRICS_DIR";

// The folder the program exports its metrics into: --metrics-dir from the command line, else
// the environment's value `fromEnvironment` (null when unset); empty when neither gives one,
// which means no export. A desktop entry starts the program without options, so deployments
// name the folder in the environment.
std::string MetricsFolder(const ProgramOptions& options, const char* fromEnvironment);

// The same with the running process's environment.
std::string MetricsFolderOfProcess(const ProgramOptions& options);

}  // namespace vq
