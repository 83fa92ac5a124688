#include "app/CommandLine.h"

#include <array>

namespace vq {

std::span<const ValueOption> CommandLineOptions() {
  static constexpr std::array<ValueOption, 0> options{};
  return options;
}

std::string_view ProgramVersion() {
  return VQ_PROGRAM_VERSION;
}

std::string VersionText() {
  return std::string(kProgramName) + " " + std::string(ProgramVersion()) + "\n";
}

}  // namespace vq
