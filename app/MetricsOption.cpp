/*
 * Resolves the metrics folder with the command line winning over the environment; only the second
 * function reads the real environment.
 */
#include "app/MetricsOption.h"

#include <cstdlib>

namespace vq {

std::string MetricsFolder(const ProgramOptions& options, const char* fromEnvironment) {
  if (!options.metricsFolder.empty()) return options.metricsFolder;
  return fromEnvironment ? fromEnvironment : "";
}

std::string MetricsFolderOfProcess(const ProgramOptions& options) {
  return MetricsFolder(options, std::getenv(MetricsDirVariable));
}

}  // namespace vq
