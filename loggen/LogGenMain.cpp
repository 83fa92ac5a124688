// velquor-loggen: writes a realistic log with planted trouble, for tests, benchmarks and
// trying out velquor-trace.
//
//   velquor-loggen OUT [--start 2026-12-14T09:00:00] [--seconds N] [--bytes N]
//                      [--date-pattern dd.MM.yyyy] [--time-separator :] [--seed N]
//                      [--incidents-per-day N] [--stray-drops-per-hour N]

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>

#include "loggen/LogGenerator.h"

namespace {

constexpr const char* Usage =
    "usage: velquor-loggen OUT [--start ISO-TIME] [--seconds N] [--bytes N]\n"
    "                          [--date-pattern PATTERN] [--time-separator SEP] [--seed N]\n"
    "                          [--incidents-per-day N] [--stray-drops-per-hour N]\n";

// Every argument error prints the message and the usage to stderr and exits with 2, which keeps it
// apart from the 0 of success and of --help.
int Fail(const std::string& message) {
  std::fprintf(stderr, "velquor-loggen: %s\n%s", message.c_str(), Usage);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  vq::loggen::LogRecipe recipe;
  // Default start when --start is not given.
  recipe.start = *vq::trace::ParseIso("2026-12-14T09:00:00");
  double perDay = 12;
  std::string out;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help") {
      std::fputs(Usage, stdout);
      return 0;
    }
    // Anything not starting with "--" is the output path, and only one is allowed.
    if (arg.substr(0, 2) != "--") {
      if (!out.empty()) return Fail("more than one output file");
      out = argv[i];
      continue;
    }
    // Every option but --help takes the next argument as its value, so a trailing option with
    // nothing after it is an error.
    if (i + 1 >= argc) return Fail("missing value for " + std::string(arg));
    const std::string value = argv[++i];
    if (arg == "--start") {
      const auto start = vq::trace::ParseIso(value);
      if (!start) return Fail("not an ISO date-time: " + value);
      recipe.start = *start;
    } else if (arg == "--seconds") {
      // atoll, strtoull and atof give 0 for a text that is not a number, so a bad value is not
      // reported.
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
      // Incidents per day only feed ScatterPlants below and are not part of the recipe.
      perDay = std::atof(value.c_str());
    } else {
      return Fail("unknown option " + std::string(arg));
    }
  }
  if (out.empty()) return Fail("no output file");
  // Rows of about 60 bytes: enough seconds to scatter the plants over the whole size.
  const std::int64_t span =
      recipe.minBytes > 0 ? static_cast<std::int64_t>(recipe.minBytes / 60) : recipe.seconds;
  // The plants are scattered over the byte-derived span when --bytes is given, else over
  // --seconds. For example, --bytes 6000000 gives 100000 seconds.
  recipe.plants = vq::loggen::ScatterPlants(span, perDay, recipe.seed);
  std::ofstream file(out, std::ios::binary | std::ios::trunc);
  if (!file) return Fail("cannot write " + out);
  const std::uint64_t bytes = vq::loggen::WriteLog(recipe, file);
  file.close();
  // Closing flushes the stream, so a write failure can show only here.
  if (!file) return Fail("cannot write " + out);
  std::printf("%s: %llu bytes, %zu incidents planted\n", out.c_str(),
              static_cast<unsigned long long>(bytes), recipe.plants.size());
  return 0;
}
