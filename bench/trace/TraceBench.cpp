// The summary of generated logs (outages, spikes and gaps planted), made as the log is read in
// pieces as `--summary` and `--format json` make it: its time, its throughput,
// its peak memory and that memory's share of the file, with the hour table and the JSON
// written out, on one core and on two; beside the simplest honest reader (std::getline and
// std::stod per field) over the first. Four kinds of log: a quiet one; a noisy one (a lost
// probe somewhere every 50 s or so), whose incidents and stray drops must not make the memory
// grow; one without a single drop (the shortest rows, so the most of them); and one in which
// every location spikes every 4 s (the most incidents). Each reader runs in a child process
// of its own, so the peak memory the system reports is that reader's alone.
//
//   bench_trace_summary [bytes, default 1 GiB | --sizes [MiB...] | logs generated before...]
//
// --sizes: each kind at 64 MiB, 256 MiB, 1 GiB and 4 GiB (or the sizes given, in MiB),
// generated one at a time (the largest needs 4 GiB of disk) and removed when measured.

#include <sched.h>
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
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "loggen/LogGenerator.h"
#include "output/SummaryJson.h"
#include "tests/support/TempDir.h"
#include "trace/OpenedLog.h"
#include "trace/SummarizedLog.h"
#include "trace/analysis/Summary.h"

namespace {

struct Outcome {
  double seconds = 0;
  double readSeconds = 0;   // of the seconds, reading the file and summarizing it as it is read
  double writeSeconds = 0;  // the JSON (the incidents found again where many)
  std::uint64_t jsonBytes = 0;
  std::uint64_t rows = 0;
  std::uint64_t incidents = 0;
  std::uint64_t check = 0;  // something computed from every value, so nothing is skipped
  bool fellBack = false;    // summarized from the whole log read at once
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
  // As `--format json` makes it: counted and searched for incidents as the log is read, a few
  // megabytes at a time, the incidents kept only while few; from the whole log where that
  // cannot stand (none of the generated logs).
  std::vector<vq::trace::HourSummary> hours;
  std::optional<vq::trace::TraceSummary> summary = vq::trace::SummarizeLogFile(
      path, std::nullopt, {}, vq::trace::KeptIncidents, vq::trace::WorstIncidentsListed, &hours);
  std::optional<vq::trace::OpenedLog> log;
  if (!summary) {
    log.emplace(path, std::nullopt);
    log->ReadOn();
    hours.clear();
    summary =
        vq::trace::SummarizeFile(log->Columns(), log->Timeline(), {}, vq::trace::KeptIncidents,
                                 vq::trace::WorstIncidentsListed, {}, &hours);
  }
  Outcome outcome;
  outcome.readSeconds = Since(start);
  // Written where the output goes, for the peak memory with it.
  const auto writing = std::chrono::steady_clock::now();
  CountingStream json;
  vq::output::WriteSummaryJson(json, *summary, hours, path);
  outcome.writeSeconds = Since(writing);
  outcome.seconds = Since(start);
  outcome.jsonBytes = json.Bytes();
  outcome.rows = summary->coveredS;
  outcome.incidents = summary->incidentCount;
  outcome.fellBack = log.has_value();
  outcome.check = summary->locations[0].drops + summary->locations[0].medianMs;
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

// Keeps the calling process to the first of the cores it may run on.
void KeepToOneCore() {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (::sched_getaffinity(0, sizeof allowed, &allowed) != 0) return;
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (!CPU_ISSET(cpu, &allowed)) continue;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(cpu, &one);
    ::sched_setaffinity(0, sizeof one, &one);
    return;
  }
}

// Runs the reader in a child, on one core or on all it may use; its peak resident memory
// comes from the system.
template <typename Reader>
Measured InChild(Reader reader, const std::string& path, bool oneCore = false) {
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) std::exit(1);
  const pid_t child = ::fork();
  if (child == 0) {
    if (oneCore) KeepToOneCore();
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

// Runs of the summary on two cores and on one, and their medians; the getline reader once
// beside it when asked.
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
  const auto medianOf = [&](bool oneCore) {
    std::vector<Measured> runs;
    for (int r = 0; r < runCount; ++r) {
      runs.push_back(InChild(TraceSummary, path, oneCore));
      print(r > 0 ? "" : oneCore ? "one core:" : "two cores:", runs.back());
    }
    std::sort(runs.begin(), runs.end(), [](const Measured& a, const Measured& b) {
      return a.outcome.seconds < b.outcome.seconds;
    });
    return runs[runs.size() / 2];
  };
  const Measured two = medianOf(false);
  const Measured one = medianOf(true);
  print("median, two cores:", two);
  print("median, one core:", one);
  std::printf(
      "two cores: reading and summarizing %.2f s (%.1f MB/s)%s, JSON %.2f s (%.1f MiB); "
      "%.2f x as fast as one\n",
      two.outcome.readSeconds, mb / two.outcome.readSeconds,
      two.outcome.fellBack ? " from the whole log" : "", two.outcome.writeSeconds,
      static_cast<double>(two.outcome.jsonBytes) / 1048576.0,
      one.outcome.seconds / two.outcome.seconds);
  std::printf("incidents found: %llu\n", static_cast<unsigned long long>(two.outcome.incidents));
  // One line per log for the README's table.
  std::printf("| %s | %.0f MiB | %.2f s | %.2f s | %.2fx | %.1f MiB | %.1f %% |\n",
              std::filesystem::path(path).stem().c_str(), static_cast<double>(written) / 1048576.0,
              two.outcome.seconds, one.outcome.seconds, one.outcome.seconds / two.outcome.seconds,
              static_cast<double>(two.peakKiB) / 1024.0,
              100.0 * static_cast<double>(two.peakKiB) * 1024.0 / static_cast<double>(written));
  if (!withGetline) return;
  const Measured simple = InChild(GetlineReader, path);
  print("getline + stod reader:", simple);
  std::printf("speed ratio (trace median / getline+stod): %.1f x\n",
              simple.outcome.seconds / two.outcome.seconds);
}

// The four kinds of log, each generated, measured and removed in turn.
struct NamedKind {
  const char* name;
  Kind kind;
};
const std::array<NamedKind, 4> Kinds = {{
    {"quiet", {.strayDropsPerHour = 2}},
    // Seven locations at 10 an hour each: one lost probe about every 51 s.
    {"noisy", {.strayDropsPerHour = 10}},
    // Every drop count stays 0: the shortest rows.
    {"drop-free", {.plantsPerDay = 0}},
    // Spikes 4 s apart are never joined: about 1.75 incidents a row.
    {"spiky", {.plantsPerDay = 0, .spikeEverySeconds = 4}},
}};

void MeasureKinds(const vq::test::TempDir& folder, std::uint64_t bytes, bool withGetline) {
  for (const NamedKind& kind : Kinds) {
    const std::string log = (folder.Path() / (std::string(kind.name) + ".csv")).string();
    Generate(log, bytes, kind.kind);
    // The slow ones once: the spiky log and the largest.
    const bool slow = kind.kind.spikeEverySeconds > 0 || bytes > (std::uint64_t{1} << 30);
    Measure(log, withGetline && &kind == &Kinds.front(), slow ? 1 : 3);
    std::filesystem::remove(log);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const std::string arg = argc > 1 ? argv[1] : "";
  if (!arg.empty() && arg != "--sizes" && (arg[0] < '0' || arg[0] > '9')) {
    // Logs generated before.
    for (int i = 1; i < argc; ++i) Measure(argv[i], i == 1);
    return 0;
  }
  vq::test::TempDir folder;
  if (arg == "--sizes") {
    std::vector<std::uint64_t> sizes;
    for (int i = 2; i < argc; ++i) sizes.push_back(std::stoull(argv[i]));
    if (sizes.empty()) sizes = {64, 256, 1024, 4096};
    std::printf("| log | size | two cores | one core | speed-up | peak memory | of the file |\n");
    for (const std::uint64_t mib : sizes) MeasureKinds(folder, mib << 20, false);
    return 0;
  }
  MeasureKinds(folder, arg.empty() ? std::uint64_t{1} << 30 : std::stoull(arg), true);
  return 0;
}
