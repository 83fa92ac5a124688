#include "viewer/WindowOptions.h"

#include <charconv>

namespace vq::viewer {

const char* const WindowUsage =
    "Without --summary or --format, velquor-trace opens the trace window on the log:\n"
    "  velquor-trace [FILE] [--from TIME] [--to TIME]\n"
    "or draws its chart into a PNG without a display:\n"
    "  velquor-trace [FILE] --png OUT.png [--from TIME] [--to TIME] [--width W] [--height H]\n";

namespace {

constexpr int MaxPixels = 16384;

ParsedWindowOptions Error(std::string message) {
  return {std::nullopt, std::move(message)};
}

std::string NameOf(const std::string& arg) {
  return arg.substr(0, arg.find('='));
}

}  // namespace

bool WantsWindow(const std::vector<std::string>& args) {
  for (const std::string& arg : args) {
    if (arg == "--") break;
    const std::string name = NameOf(arg);
    if (name == "--summary" || name == "--format" || name == "--help" || name == "--version") {
      return false;
    }
  }
  return true;
}

ParsedWindowOptions ParseWindowOptions(const std::vector<std::string>& args) {
  WindowOptions options;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string name = args[i];
    if (name.size() < 2 || name.compare(0, 2, "--") != 0 || name == "--") {
      if (name == "--" && i + 1 < args.size()) name = args[++i];
      if (options.file) return Error("more than one file given: " + name);
      options.file = name;
      continue;
    }
    std::optional<std::string> value;
    if (const std::size_t equals = name.find('='); equals != std::string::npos) {
      value = name.substr(equals + 1);
      name.resize(equals);
    }
    if (name != "--png" && name != "--from" && name != "--to" && name != "--width" &&
        name != "--height") {
      return Error("unknown option " + name);
    }
    if (!value) {
      if (i + 1 >= args.size()) return Error("option " + name + " needs a value");
      value = args[++i];
    }
    if (name == "--png") {
      options.png = *value;
    } else if (name == "--from" || name == "--to") {
      const auto when = trace::ParseIso(*value);
      if (!when) return Error("not an ISO date-time for " + name + ": " + *value);
      (name == "--from" ? options.from : options.to) = when;
    } else {
      int pixels = 0;
      const auto [end, error] =
          std::from_chars(value->data(), value->data() + value->size(), pixels);
      if (error != std::errc() || end != value->data() + value->size() || pixels < 64 ||
          pixels > MaxPixels) {
        return Error(name + " must be a number of pixels from 64 to 16384: " + *value);
      }
      (name == "--width" ? options.width : options.height) = pixels;
    }
  }
  if (options.from && options.to && *options.to <= *options.from) {
    return Error("--to must come after --from");
  }
  return {options, {}};
}

}  // namespace vq::viewer
