#include "app/MetricsOption.h"

#include <cstdlib>
#include <stdexcept>

namespace vq {

std::string MetricsFolderFrom(const std::vector<std::string>& arguments,
                              const char* fromEnvironment) {
  const std::string option = MetricsDirOption;
  const std::string withValue = option + "=";
  std::string folder = fromEnvironment ? fromEnvironment : "";
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    std::string value;
    if (argument == option) {
      if (i + 1 == arguments.size()) {
        throw std::invalid_argument(option + " needs a folder");
      }
      value = arguments[++i];
    } else if (argument.starts_with(withValue)) {
      value = argument.substr(withValue.size());
    } else {
      continue;
    }
    if (value.empty()) throw std::invalid_argument(option + " needs a folder");
    folder = value;
  }
  return folder;
}

std::string MetricsFolderOfProcess(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  return MetricsFolderFrom(arguments, std::getenv(MetricsDirVariable));
}

}  // namespace vq
