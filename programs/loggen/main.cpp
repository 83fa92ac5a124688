// velquor-loggen: writes a realistic log with planted trouble, for tests, benchmarks and
// trying out velquor-trace.
//
//   velquor-loggen OUT [--start 2026-12-14T09:00:00] [--seconds N] [--bytes N]
//                      [--date-pattern dd.MM.yyyy] [--time-separator :] [--seed N]
//                      [--incidents-per-day N] [--stray-drops-per-hour N]

#include <cstdio>
#include <fstream>
#include <string>

#include "loggen/LogGenerator.h"
#include "programs/loggen/LogGenOptions.h"

namespace {

int Fail(const std::string& message) {
  std::fprintf(stderr, "velquor-loggen: %s\n%s", message.c_str(), vq::loggen::LogGenUsage);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  const vq::loggen::ParsedLogGenOptions parsed = vq::loggen::ParseLogGenOptions(argc, argv);
  if (!parsed.request) return Fail(parsed.error);
  if (parsed.request->help) {
    std::fputs(vq::loggen::LogGenUsage, stdout);
    return 0;
  }
  vq::loggen::LogGenRequest request = *parsed.request;
  vq::loggen::LogRecipe& recipe = request.recipe;
  // Rows of about 60 bytes: enough seconds to scatter the plants over the whole size.
  const std::int64_t span =
      recipe.minBytes > 0 ? static_cast<std::int64_t>(recipe.minBytes / 60) : recipe.seconds;
  recipe.plants = vq::loggen::ScatterPlants(span, request.incidentsPerDay, recipe.seed);
  std::ofstream file(request.out, std::ios::binary | std::ios::trunc);
  if (!file) return Fail("cannot write " + request.out);
  const std::uint64_t bytes = vq::loggen::WriteLog(recipe, file);
  file.close();
  if (!file) return Fail("cannot write " + request.out);
  std::printf("%s: %llu bytes, %zu incidents planted\n", request.out.c_str(),
              static_cast<unsigned long long>(bytes), recipe.plants.size());
  return 0;
}
