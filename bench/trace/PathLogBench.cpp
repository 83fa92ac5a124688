// Reading long path logs and working out what velquor-trace shows from them. Without a file:
// a generated year of traces (seven locations every ten minutes, with traces on loss and
// route changes now and then), logs with a route change in every trace (80,000 and 1,000,000
// traces), and a year of single rounds every 30 s per location (about 7.4 million lines,
// generated into the temporary folder and removed afterwards). With FILE: that file. Prints
// each one's size, the time to read it, to judge every trace and to find the route changes,
// and the peak memory while doing so, also as a share of the file.
//
//   bench_path_log [FILE | --without-year]

#include <chrono>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <random>
#include <string>

#include "tests/support/TempDir.h"
#include "trace/log/LocalTime.h"
#include "trace/paths/PathHistory.h"
#include "trace/paths/PathLog.h"
#include "trace/paths/PathRecord.h"
#include "trace/paths/RouteChanges.h"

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

// Every trace of a location meets a router at hop 3 that none before it met: every trace shows
// a new route, and every second one confirms it as a change.
void GenerateRouteChanges(const std::filesystem::path& path, int traces) {
  std::ofstream out(path, std::ios::binary);
  for (int i = 0; i < traces; ++i) {
    const int k = i % 7;
    vq::trace::PathRecord record;
    record.time = *vq::trace::ParseIso("2026-01-01") + i * 10;
    record.utcOffsetMinutes = 60;
    record.location = "Location " + std::to_string(k + 1);
    record.host = "h" + std::to_string(k) + ".example.net";
    record.address = "203.0.113." + std::to_string(50 + k);
    record.reached = true;
    const int round = i / 7;
    for (int ttl = 1; ttl <= 5; ++ttl) {
      vq::trace::PathHop& hop = record.hops.emplace_back();
      hop.ttl = ttl;
      hop.address = ttl == 5 ? record.address
                    : ttl == 3
                        ? "10." + std::to_string(round >> 16 & 255) + '.' +
                              std::to_string(round >> 8 & 255) + '.' + std::to_string(round & 255)
                        : "198.51.100." + std::to_string(ttl * 10);
      hop.rttMs = {1.0 + ttl * 2.5, 1.2 + ttl * 2.5, 1.1 + ttl * 2.5};
    }
    out << vq::trace::WritePathLine(record) << '\n';
  }
}

// A year of one round every 30 s per location: one probe per TTL over nine hops, a route
// change about once a week per location.
void GenerateYearOfRounds(const std::filesystem::path& path) {
  std::ofstream out(path, std::ios::binary);
  std::mt19937 random(30);
  int route[7] = {};
  const std::int64_t rounds = std::int64_t{365} * 24 * 120 * 7;
  for (std::int64_t i = 0; i < rounds; ++i) {
    const int k = static_cast<int>(i % 7);
    vq::trace::PathRecord record;
    record.time = *vq::trace::ParseIso("2026-01-01") + i / 7 * 30 + k * 4;
    record.utcOffsetMinutes = 60;
    record.location = "Location " + std::to_string(k + 1);
    record.host = "h" + std::to_string(k) + ".example.net";
    record.address = "203.0.113." + std::to_string(50 + k);
    if (random() % 20160 == 0) route[k] ^= 1;
    record.reached = true;
    for (int ttl = 1; ttl <= 9; ++ttl) {
      vq::trace::PathHop& hop = record.hops.emplace_back();
      hop.ttl = ttl;
      const int host = ttl == 9 ? 50 + k : ttl * 10 + (ttl == 5 ? route[k] : 0);
      hop.address = std::string(ttl == 9 ? "203.0.113." : "198.51.100.") + std::to_string(host);
      hop.rttMs = {random() % 50 == 0 ? std::nullopt : std::optional(1.0 + ttl * 2.5)};
    }
    out << vq::trace::WritePathLine(record) << '\n';
  }
}

// The process's peak resident memory since the last reset, in MiB (Linux; 0 elsewhere).
double PeakMib() {
  std::ifstream status("/proc/self/status");
  std::string key;
  while (status >> key) {
    if (key == "VmHWM:") {
      double kib = 0;
      status >> kib;
      return kib / 1024;
    }
    status.ignore(1 << 12, '\n');
  }
  return 0;
}

// Memory the last log's traces took goes back to the system first, or the next log would
// reuse it unseen.
void ResetPeak() {
#ifdef __GLIBC__
  ::malloc_trim(0);
#endif
  std::ofstream("/proc/self/clear_refs") << "5";
}

void Measure(const std::filesystem::path& path) {
  const double mib = static_cast<double>(std::filesystem::file_size(path)) / (1 << 20);
  ResetPeak();
  const double before = PeakMib();
  auto start = Clock::now();
  vq::trace::PathLogReader reader;
  vq::trace::ReadPathLogFile(path.string(), reader);
  const double read = SecondsSince(start);
  const std::size_t traces = reader.Traces().size();
  const auto skipped = static_cast<unsigned long long>(reader.SkippedLines());

  start = Clock::now();
  const vq::trace::PathHistory history(reader.TakeTraces());
  // Verdicts are worked out as they are asked for; every one of them here.
  std::size_t located = 0;
  for (std::size_t i = 0; i < history.Traces().size(); ++i) {
    located += history.LossVerdict(i).hop > 0 ? 1 : 0;
  }
  const double judged = SecondsSince(start);
  start = Clock::now();
  const auto changes = vq::trace::FindRouteChanges(history);
  const double found = SecondsSince(start);
  const double peak = PeakMib() - before;

  std::printf("%s: %.1f MiB, %zu traces, %llu lines skipped\n", path.string().c_str(), mib, traces,
              skipped);
  std::printf("  read:   %.2f s (%.0f MiB/s)\n", read, mib / read);
  std::printf("  judged: %.2f s, every trace (%zu locate a fault)\n", judged, located);
  std::printf("  route changes: %.2f s, %zu of them\n", found, changes.size());
  std::printf("  peak memory: %.0f MiB (%.0f %% of the file); the traces held: %.0f MiB\n", peak,
              100 * peak / mib, static_cast<double>(history.Traces().BytesHeld()) / (1 << 20));
  std::fflush(stdout);
}

void GenerateAndMeasure(const char* what, const std::filesystem::path& path,
                        const std::function<void(const std::filesystem::path&)>& generate) {
  const auto start = Clock::now();
  generate(path);
  std::printf("%s, generated in %.1f s\n", what, SecondsSince(start));
  Measure(path);
  std::filesystem::remove(path);
}

}  // namespace

int main(int argc, char** argv) {
  const bool withYear = !(argc > 1 && std::string(argv[1]) == "--without-year");
  if (argc > 1 && withYear) {
    Measure(argv[1]);
    return 0;
  }
  vq::test::TempDir folder;
  const std::filesystem::path path = folder.Path() / vq::trace::PathLogFileName;
  GenerateAndMeasure("a year of traces every ten minutes", path, Generate);
  for (const int traces : {80'000, 1'000'000}) {
    GenerateAndMeasure(
        (std::to_string(traces) + " traces, each a route change").c_str(), path,
        [traces](const std::filesystem::path& p) { GenerateRouteChanges(p, traces); });
  }
  if (withYear) GenerateAndMeasure("a year of rounds every 30 s", path, GenerateYearOfRounds);
  return 0;
}
