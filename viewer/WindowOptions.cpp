/*
 * Decides whether velquor-trace opens its window or stays on the command line, and holds the usage
 * text for the window mode.
 */
#include "viewer/WindowOptions.h"

namespace vq::viewer {

const char* const WindowUsage =
    "Without --summary, --by-hour or --format, velquor-trace opens the trace window on the log:\n"
    "  velquor-trace [FILE] [--from TIME] [--to TIME]\n"
    "or draws its chart into a PNG without a display:\n"
    "  velquor-trace [FILE] --png OUT.png [--from TIME] [--to TIME] [--width W] [--height H]\n";

bool WantsWindow(const std::vector<std::string>& args) {
  for (const std::string& arg : args) {
    // Arguments after "--" are not scanned.
    if (arg == "--") break;
    // "--format=csv" compares as "--format", and an argument without '=' is compared whole.
    const std::string name = arg.substr(0, arg.find('='));
    if (name == "--summary" || name == "--format" || name == "--by-hour" || name == "--incidents" ||
        name == "--help" || name == "--version") {
      return false;
    }
  }
  return true;
}

}  // namespace vq::viewer
