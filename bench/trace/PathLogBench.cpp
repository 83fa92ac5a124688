// Reading a long path log and working out what velquor-trace shows from it: a generated year
// of traces (seven locations every ten minutes, with traces on loss and route changes now and
// then) or a file given. Prints the size, the time to read it, to judge every trace and find
// the route changes, and the memory the traces take.
//
//   bench_path_log [FILE]

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>

#include "tests/support/TempDir.h"
#include "trace/log/LocalTime.h"
#include "trace/paths/PathHistory.h"
#include "trace/paths/PathLog.h"
#include "trace/paths/RouteChanges.h"
#include "trace/paths/PathRecord.h"

namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// A year of scheduled traces of seven locations over nine hops, each location moving to
// another router at hop 5 about once a week, and one trace in fifty cut off after hop 2.
void Generate(const std::filesystem::path& path) {
  std::ofstream out(path, std::ios::binary);
  std::mt19937 random(7);
  const char* locations[] = {"Location Nordic-1", "Location Nordic-2", "Location CEU-5",
                             "Location Nordic-7", "Location CEU-8",    "Location CEU-9",
                             "Location SEM-10"};
  int route[7] = {};
  const int traces = 365 * 24 * 6 * 7;
  for (int i = 0; i < traces; ++i) {
    const int k = i % 7;
    vq::trace::PathRecord record;
    record.time = *vq::trace::ParseIso("2026-01-01") + i / 7 * 600 + k * 7;
    record.utcOffsetMinutes = 60;
    record.location = locations[k];
    record.host = "h" + std::to_string(k) + ".example.net";
    record.address = "203.0.113." + std::to_string(50 + k);
    if (random() % 1008 == 0) route[k] ^= 1;
    const bool cut = random() % 50 == 0;
    record.reached = !cut;
    for (int ttl = 1; ttl <= 9; ++ttl) {
      vq::trace::PathHop& hop = record.hops.emplace_back();
      hop.ttl = ttl;
      if (cut && ttl > 2) {
        hop.rttMs.assign(3, std::nullopt);
        continue;
      }
      const int host = ttl == 9 ? 50 + k : ttl * 10 + (ttl == 5 ? route[k] : 0);
      hop.address = std::string(ttl == 9 ? "203.0.113." : "198.51.100.") + std::to_string(host);
      hop.rttMs = {1.0 + ttl * 2.5, 1.2 + ttl * 2.5,
                   random() % 20 == 0 ? std::nullopt : std::optional(9.875)};
    }
    out << vq::trace::WritePathLine(record) << '\n';
  }
}

}  // namespace

int main(int argc, char** argv) {
  vq::test::TempDir folder;
  std::filesystem::path path;
  if (argc > 1) {
    path = argv[1];
  } else {
    path = folder.Path() / vq::trace::PathLogFileName;
    const auto start = Clock::now();
    Generate(path);
    std::printf("generated a year of traces in %.1f s\n", SecondsSince(start));
  }
  const double mib = static_cast<double>(std::filesystem::file_size(path)) / (1 << 20);

  auto start = Clock::now();
  vq::trace::PathLogReader reader;
  vq::trace::ReadPathLogFile(path.string(), reader);
  const double read = SecondsSince(start);

  start = Clock::now();
  const vq::trace::PathHistory history(reader.Traces());
  const auto changes = vq::trace::FindRouteChanges(history);
  const double judged = SecondsSince(start);

  std::printf("%s: %.1f MiB, %zu traces, %llu lines skipped\n", path.string().c_str(), mib,
              reader.Traces().size(), static_cast<unsigned long long>(reader.SkippedLines()));
  std::printf("read:   %.2f s (%.0f MiB/s)\n", read, mib / read);
  std::printf("judged: %.2f s, every trace and %zu route changes\n", judged, changes.size());
  return 0;
}
