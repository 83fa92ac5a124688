/*
 * Turns velquor-loggen's arguments into a LogGenRequest, or into a one-line error that main prints
 * above LogGenUsage. Any argument not starting with "--" is the output file, and every other
 * argument is an option that takes the next argument as its value. Numbers are read with the C
 * library's atoll, strtoull, strtoul and atof.
 */
#include "programs/loggen/LogGenOptions.h"

#include <cstdlib>
#include <string_view>

namespace vq::loggen {

const char* const LogGenUsage =
    "usage: velquor-loggen OUT [--start ISO-TIME] [--seconds N] [--bytes N]\n"
    "                          [--date-pattern PATTERN] [--time-separator SEP] [--seed N]\n"
    "                          [--incidents-per-day N] [--stray-drops-per-hour N]\n";

namespace {

ParsedLogGenOptions Error(std::string message) {
  return {std::nullopt, std::move(message)};
}

}  // namespace

ParsedLogGenOptions ParseLogGenOptions(int argc, char** argv) {
  LogGenRequest request;
  LogRecipe& recipe = request.recipe;
  // The default start, kept unless --start replaces it.
  recipe.start = *trace::ParseIso("2026-12-14T09:00:00");
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // --help ends the parse at once, so options after it are not checked and no output file is
    // required.
    if (arg == "--help") {
      request.help = true;
      return {request, {}};
    }
    // Anything without the "--" prefix, even "-x", is the output file, and a second one is
    // refused.
    if (arg.substr(0, 2) != "--") {
      if (!request.out.empty()) return Error("more than one output file");
      request.out = argv[i];
      continue;
    }
    // There is no --name=value form here: each option's value is always the next argument.
    if (i + 1 >= argc) return Error("missing value for " + std::string(arg));
    const std::string value = argv[++i];
    if (arg == "--start") {
      const auto start = trace::ParseIso(value);
      if (!start) return Error("not an ISO date-time: " + value);
      recipe.start = *start;
    } else if (arg == "--seconds") {
      recipe.seconds = std::atoll(value.c_str());
    } else if (arg == "--bytes") {
      recipe.minBytes = std::strtoull(value.c_str(), nullptr, 10);
    } else if (arg == "--date-pattern") {
      recipe.datePattern = value;
    } else if (arg == "--time-separator") {
      recipe.timeSeparator = value;
    } else if (arg == "--seed") {
      recipe.seed = static_cast<std::uint32_t>(std::strtoul(value.c_str(), nullptr, 10));
    } else if (arg == "--stray-drops-per-hour") {
      recipe.randomDropsPerHour = std::atof(value.c_str());
    } else if (arg == "--incidents-per-day") {
      request.incidentsPerDay = std::atof(value.c_str());
    } else {
      return Error("unknown option " + std::string(arg));
    }
  }
  // Checked after the loop, so the file may come before, between or after the options.
  if (request.out.empty()) return Error("no output file");
  return {request, {}};
}

}  // namespace vq::loggen
