// velquor-trace --report on a generated week (600,000 rows, incidents and stray drops) and on
// a generated 1 GiB log: the time to write the report (reading, analysis, charts), its size,
// and how long the real browser (headless Chromium, scripts/report-browser.py) takes to load
// the week's report. Goals: the week in under 1 s and at most 2 MB, 1 GiB in under 6 s, the
// browser under 2 s.
//
//   bench_report [WEEK.csv BIG.csv]   (generated into a temporary folder when not given)

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "loggen/LogGenerator.h"
#include "tests/support/TempDir.h"
#include "tracecli/TraceCommand.h"

namespace {

double Since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void Generate(const std::string& path, vq::loggen::LogRecipe recipe) {
  std::ofstream out(path, std::ios::binary);
  const std::uint64_t bytes = vq::loggen::WriteLog(recipe, out);
  std::printf("generated %s: %.1f MB, %zu planted incidents\n", path.c_str(),
              static_cast<double>(bytes) / 1e6, recipe.plants.size());
}

void Warm(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<char> block(std::size_t{1} << 20);
  while (in.read(block.data(), static_cast<std::streamsize>(block.size()))) {
  }
}

// The median of `runs` writes of the report, in seconds.
double TimeReport(const std::string& log, const std::string& report, int runs) {
  vq::tracecli::TraceEnvironment environment;
  environment.defaultLogPath = [] { return std::string("unused"); };
  vq::tracecli::TraceOptions options;
  options.mode = vq::tracecli::TraceMode::Report;
  options.file = log;
  options.report = report;
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    std::ostringstream out;
    const auto start = std::chrono::steady_clock::now();
    if (const auto result = vq::tracecli::RunTrace(options, environment, out); result.status != 0) {
      std::fprintf(stderr, "velquor-trace: %s\n", result.message.c_str());
      return -1;
    }
    times.push_back(Since(start));
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

// The browser's load time as the driver prints it, or a negative number without a browser.
double BrowserLoad(const std::string& report) {
  const std::string command = std::string(VQ_REPORT_BROWSER) + " '" + report + "' 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return -1;
  std::string output;
  char buffer[4096];
  while (const std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
  if (pclose(pipe) != 0) return -1;
  const std::size_t at = output.find("\"load_s\": ");
  return at == std::string::npos ? -1 : std::stod(output.substr(at + 10));
}

}  // namespace

int main(int argc, char** argv) {
  vq::test::TempDir folder;
  std::string week = argc > 2 ? argv[1] : (folder.Path() / "week.csv").string();
  std::string big = argc > 2 ? argv[2] : (folder.Path() / "big.csv").string();
  if (argc <= 2) {
    vq::loggen::LogRecipe recipe;
    recipe.start = *vq::trace::ParseIso("2026-12-07T00:00:00");
    recipe.seconds = 604800;
    recipe.plants = vq::loggen::ScatterPlants(recipe.seconds, 12, 3);
    recipe.randomDropsPerHour = 1;
    Generate(week, recipe);
    vq::loggen::LogRecipe large;
    large.start = *vq::trace::ParseIso("2026-06-01T00:00:00");
    large.minBytes = std::uint64_t{1} << 30;
    large.seconds = 0;
    large.randomDropsPerHour = 2;
    large.plants = vq::loggen::ScatterPlants(static_cast<std::int64_t>(large.minBytes / 70), 24, 7);
    Generate(big, large);
  }
  const std::string weekReport = (folder.Path() / "week.html").string();
  const std::string bigReport = (folder.Path() / "big.html").string();
  Warm(week);
  const double weekSeconds = TimeReport(week, weekReport, 5);
  const double weekMb = static_cast<double>(std::filesystem::file_size(weekReport)) / 1e6;
  std::printf("week report:  %6.3f s (goal < 1 s), %5.2f MB (goal <= 2 MB), median of 5\n",
              weekSeconds, weekMb);
  Warm(big);
  const double bigSeconds = TimeReport(big, bigReport, 3);
  std::printf("1 GiB report: %6.3f s (goal < 6 s), %5.2f MB, median of 3\n", bigSeconds,
              static_cast<double>(std::filesystem::file_size(bigReport)) / 1e6);
  const double load = BrowserLoad(weekReport);
  if (load < 0) {
    std::printf("browser load: not measured (needs chromium: scripts/test-report installs it)\n");
  } else {
    std::printf("browser load: %6.3f s for the week's report (goal < 2 s)\n", load);
  }
  return weekSeconds < 0 || bigSeconds < 0 ? 1 : 0;
}
