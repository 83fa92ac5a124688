// The summary of a generated 1 GiB log (outages, spikes and gaps planted): its time, its
// throughput and its peak memory with the JSON written out, beside the simplest honest reader
// (std::getline and std::stod per field) over the same file; then the same summary of a noisy
// log of the same size (a lost probe somewhere every 50 s or so), whose incidents and stray
// drops must not make the memory grow; then the two extremes a 1 GiB log can be: one without a
// single drop (the shortest rows, so the most of them) and one in which every location spikes
// every 4 s (the most incidents). Each reader runs in a child process of its own, so the peak
// memory the system reports is that reader's alone.
//
//   bench_trace_summary [bytes, default 1 GiB | logs generated before...]

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "loggen/LogGenerator.h"
#include "output/SummaryJson.h"
#include "tests/support/TempDir.h"
#include "trace/OpenedLog.h"
#include "trace/analysis/Summary.h"

namespace {

struct Outcome {
  double seconds = 0;
  double readSeconds = 0;  // of the seconds, reading the file into columns
  double hourSeconds = 0;  // the hour table, after the summary
  std::uint64_t jsonBytes = 0;
  std::uint64_t rows = 0;
  std::uint64_t incidents = 0;
  std::uint64_t check = 0;  // something computed from every value, so nothing is skipped
};

// An output that only counts what is written to it.
class CountingStream : public std::ostream {
 public:
  CountingStream() : std::ostream(&buffer_) {}
  std::uint64_t Bytes() const { return buffer_.bytes; }

 private:
  struct Counter : std::streambuf {
    std::uint64_t bytes = 0;
    std::streamsize xsputn(const char*, std::streamsize n) override {
      bytes += static_cast<std::uint64_t>(n);
      return n;
    }
    int_type overflow(int_type c) override {
      ++bytes;
      return c;
    }
  };
  Counter buffer_;
};

double Since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

Outcome TraceSummary(const std::string& path) {
  const auto start = std::chrono::steady_clock::now();
  vq::trace::OpenedLog log(path, std::nullopt);
  log.ReadOn();
  const double read = Since(start);
  const auto& timeline = log.Timeline();
  // As `--summary` makes it: the incidents found a slice at a time, kept only while few.
  const auto summary = vq::trace::SummarizeFile(log.Columns(), timeline);
  Outcome outcome;
  outcome.seconds = Since(start);
  outcome.readSeconds = read;
  const auto hoursStart = std::chrono::steady_clock::now();
  const auto hours = vq::trace::SummarizeByHour(log.Columns(), timeline);
  outcome.hourSeconds = Since(hoursStart);
  // Written where the output goes, as `--format json` does, for the peak memory with it.
  CountingStream json;
  vq::output::WriteSummaryJson(json, summary, hours, path);
  outcome.jsonBytes = json.Bytes();
  outcome.rows = log.Columns().RowCount();
  outcome.incidents = summary.incidentCount;
  outcome.check = summary.locations[0].drops + summary.locations[0].medianMs;
  return outcome;
}

// Line by line, field by field, every number through std::stod: the drops per location and
// the sum of the latencies.
Outcome GetlineReader(const std::string& path) {
  const auto start = std::chrono::steady_clock::now();
  std::ifstream file(path, std::ios::binary);
  std::string line;
  std::string field;
  std::array<double, 7> last{};
  std::array<double, 7> drops{};
  double latencySum = 0;
  Outcome outcome;
  while (std::getline(file, line)) {
    std::istringstream fields(line);
    std::array<double, 14> values{};
    int n = 0;
    bool ok = true;
    while (std::getline(fields, field, ';')) {
      if (n >= 2 && n < 16) {
        try {
          values[n - 2] = std::stod(field);
        } catch (const std::exception&) {
          ok = false;
        }
      }
      ++n;
    }
    if (n != 16 || !ok) continue;
    ++outcome.rows;
    for (int k = 0; k < 7; ++k) {
      latencySum += values[k];
      if (values[7 + k] > last[k]) drops[k] += values[7 + k] - last[k];
      last[k] = values[7 + k];
    }
  }
  outcome.seconds = Since(start);
  outcome.check = static_cast<std::uint64_t>(drops[0] + latencySum);
  return outcome;
}

struct Measured {
  Outcome outcome;
  long peakKiB = 0;
};

// Runs the reader in a child; its peak resident memory comes from the system.
template <typename Reader>
Measured InChild(Reader reader, const std::string& path) {
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) std::exit(1);
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipeFds[0]);
    const Outcome outcome = reader(path);
    const bool sent = ::write(pipeFds[1], &outcome, sizeof outcome) == sizeof outcome;
    ::_exit(sent ? 0 : 1);
  }
  ::close(pipeFds[1]);
  Measured measured;
  const bool got =
      ::read(pipeFds[0], &measured.outcome, sizeof measured.outcome) == sizeof measured.outcome;
  ::close(pipeFds[0]);
  int status = 0;
  rusage usage{};
  ::wait4(child, &status, 0, &usage);
  if (!got || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "a reader failed\n");
    std::exit(1);
  }
  measured.peakKiB = usage.ru_maxrss;
  return measured;
}

std::uint64_t FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  return static_cast<std::uint64_t>(in.tellg());
}

struct Kind {
  double strayDropsPerHour = 0;
  double plantsPerDay = 24;
  std::int64_t spikeEverySeconds = 0;
};

std::uint64_t Generate(const std::string& path, std::uint64_t bytes, const Kind& kind) {
  vq::loggen::LogRecipe recipe;
  recipe.start = *vq::trace::ParseIso("2026-06-01T00:00:00");
  recipe.minBytes = bytes;
  recipe.seconds = 0;
  recipe.randomDropsPerHour = kind.strayDropsPerHour;
  recipe.spikeEverySeconds = kind.spikeEverySeconds;
  recipe.plants =
      vq::loggen::ScatterPlants(static_cast<std::int64_t>(bytes / 70), kind.plantsPerDay, 7);
  const auto generating = std::chrono::steady_clock::now();
  std::ofstream out(path, std::ios::binary);
  const std::uint64_t written = vq::loggen::WriteLog(recipe, out);
  std::printf(
      "generated %llu bytes with %zu planted incidents, %.0f stray drops an hour per "
      "location and a spike every %lld s per location (0: none) in %.1f s\n",
      static_cast<unsigned long long>(written), recipe.plants.size(), kind.strayDropsPerHour,
      static_cast<long long>(kind.spikeEverySeconds), Since(generating));
  return written;
}

// Runs of the summary and their median; the getline reader once beside it when asked.
void Measure(const std::string& path, bool withGetline, int runCount = 5) {
  const std::uint64_t written = FileBytes(path);
  const double mb = static_cast<double>(written) / 1e6;
  std::printf("%s: %.1f MiB\n", path.c_str(), static_cast<double>(written) / 1048576.0);
  const auto print = [&](const char* name, const Measured& m) {
    std::printf("%-28s %7.2f s  %7.1f MB/s  peak %7.1f MiB (%4.1f %% of the file)  %llu rows\n",
                name, m.outcome.seconds, mb / m.outcome.seconds,
                static_cast<double>(m.peakKiB) / 1024.0,
                100.0 * static_cast<double>(m.peakKiB) * 1024.0 / static_cast<double>(written),
                static_cast<unsigned long long>(m.outcome.rows));
  };
  // Every reader starts with the file in the system's cache, as a log just written is: a
  // machine that evicts idle pages would otherwise time its disk.
  {
    std::ifstream warm(path, std::ios::binary);
    std::vector<char> block(std::size_t{1} << 20);
    while (warm.read(block.data(), static_cast<std::streamsize>(block.size()))) {
    }
  }
  // A shared machine's cores come and go: each run in a fresh process, the median counts.
  std::vector<Measured> runs;
  for (int r = 0; r < runCount; ++r) {
    runs.push_back(InChild(TraceSummary, path));
    print(r == 0 ? "trace summary + incidents:" : "", runs.back());
  }
  std::sort(runs.begin(), runs.end(), [](const Measured& a, const Measured& b) {
    return a.outcome.seconds < b.outcome.seconds;
  });
  const Measured& ours = runs[runs.size() / 2];
  print("median of the runs:", ours);
  std::printf("of which reading: %.2f s (%.1f MB/s), analysis: %.2f s\n", ours.outcome.readSeconds,
              mb / ours.outcome.readSeconds, ours.outcome.seconds - ours.outcome.readSeconds);
  std::printf("hour table: %.2f s more; JSON written: %.1f KiB (peak above includes it)\n",
              ours.outcome.hourSeconds, static_cast<double>(ours.outcome.jsonBytes) / 1024.0);
  std::printf("incidents found: %llu\n", static_cast<unsigned long long>(ours.outcome.incidents));
  if (!withGetline) return;
  const Measured simple = InChild(GetlineReader, path);
  print("getline + stod reader:", simple);
  std::printf("speed ratio (trace median / getline+stod): %.1f x\n",
              simple.outcome.seconds / ours.outcome.seconds);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string arg = argc > 1 ? argv[1] : "";
  if (!arg.empty() && (arg[0] < '0' || arg[0] > '9')) {
    // Logs generated before.
    for (int i = 1; i < argc; ++i) Measure(argv[i], i == 1);
    return 0;
  }
  vq::test::TempDir folder;
  const std::uint64_t bytes = arg.empty() ? std::uint64_t{1} << 30 : std::stoull(arg);
  const std::string quiet = (folder.Path() / "quiet.csv").string();
  Generate(quiet, bytes, {.strayDropsPerHour = 2});
  Measure(quiet, true);
  std::filesystem::remove(quiet);
  // Seven locations at 10 an hour each: one lost probe about every 51 s.
  const std::string noisy = (folder.Path() / "noisy.csv").string();
  Generate(noisy, bytes, {.strayDropsPerHour = 10});
  Measure(noisy, false);
  std::filesystem::remove(noisy);
  // Every drop count stays 0: the shortest rows.
  const std::string dropFree = (folder.Path() / "drop-free.csv").string();
  Generate(dropFree, bytes, {.plantsPerDay = 0});
  Measure(dropFree, false);
  std::filesystem::remove(dropFree);
  // Spikes 4 s apart are never joined: about 1.75 incidents a row. One run, as it is slow.
  const std::string spiky = (folder.Path() / "spiky.csv").string();
  Generate(spiky, bytes, {.plantsPerDay = 0, .spikeEverySeconds = 4});
  Measure(spiky, false, 1);
  return 0;
}
