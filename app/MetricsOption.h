#pragma once

#include <string>
#include <vector>

namespace vq {

inline constexpr const char* MetricsDirOption = "--metrics-dir";
inline constexpr const char* MetricsDirVariable = "VQ_METRICS_DIR";

// The folder the program exports its metrics into: the value of "--metrics-dir DIR" or
// "--metrics-dir=DIR" among `arguments` (without the program name; the last one wins), else
// the environment's value `fromEnvironment` (null when unset); empty when neither gives one,
// which means no export. Throws std::invalid_argument when the option has no folder.
std::string MetricsFolderFrom(const std::vector<std::string>& arguments,
                              const char* fromEnvironment);

// The same for the running process: its command line and its environment.
std::string MetricsFolderOfProcess(int argc, char** argv);

}  // namespace vq
