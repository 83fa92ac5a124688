// Hours of running, compressed into figures: the program's measuring window (offscreen) probes
// seven loopback servers that answer, go silent, refuse and flap in turn, writing its log,
// while the trace window (velquor-trace, offscreen) follows that growing log. Every minute
// both are sampled from /proc (resident memory, threads, open descriptors, CPU time); at the
// end the growth per hour is printed against the goals.
//   vq_bench_soak [SECONDS] [--sample-every SECONDS] [--phase SECONDS]
// SECONDS is 7200 when not given, samples are 60 s apart, each behaviour lasts 120 s. SIGINT
// or SIGTERM ends it early, with the figures of the samples so far.

#include <signal.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "bench/soak/ChildProcess.h"
#include "bench/soak/GrowthFit.h"
#include "bench/soak/ProcessSample.h"
#include "bench/soak/ResponderSchedule.h"
#include "tests/support/TempDir.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr double MiB = 1024.0 * 1024.0;
// What the trace window keeps per second of log (the trace core's columns).
constexpr double HeldBytesPerRow = 14;

struct Options {
  long seconds = 7200;
  long sampleEvery = 60;
  int phaseSeconds = 120;
};

// A whole positive number, nothing else.
std::optional<long> Positive(const std::string& text) {
  long value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size() || value <= 0) return {};
  return value;
}

std::optional<Options> ReadOptions(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool named = arg == "--sample-every" || arg == "--phase";
    if (named && i + 1 >= argc) return {};
    const std::optional<long> value = Positive(named ? argv[++i] : arg);
    if (!value) return {};
    if (arg == "--sample-every") {
      options.sampleEvery = *value;
    } else if (arg == "--phase") {
      if (*value > 86400) return {};
      options.phaseSeconds = static_cast<int>(*value);
    } else {
      options.seconds = *value;
    }
  }
  return options;
}

long CountLines(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return static_cast<long>(std::count(std::istreambuf_iterator<char>(in), {}, '\n'));
}

// The samples of one program and what they say about its growth.
class Series {
 public:
  explicit Series(std::string name) : name_(std::move(name)) {}
  void Add(const vq::soak::ProcessSample& sample) { samples_.push_back(sample); }
  const std::vector<vq::soak::ProcessSample>& Samples() const { return samples_; }

  // CPU milliseconds per second since the sample before the last.
  double RecentCpuMsPerSecond() const {
    if (samples_.size() < 2) return 0;
    const auto& a = samples_[samples_.size() - 2];
    const auto& b = samples_.back();
    return 1000.0 * (b.cpuSeconds - a.cpuSeconds) / (b.seconds - a.seconds);
  }

  // Prints the figures after `warmUp` seconds; returns whether the growth stays within
  // `allowedMiBPerHour` and threads and descriptors stay flat.
  bool Report(double warmUp, double allowedMiBPerHour, const std::string& goal) const {
    std::vector<vq::soak::ProcessSample> settled;
    for (const auto& s : samples_) {
      if (s.seconds >= warmUp) settled.push_back(s);
    }
    if (settled.size() < 2) {
      std::printf("%s: too few samples after the warm-up\n", name_.c_str());
      return false;
    }
    const auto& first = settled.front();
    const auto& last = settled.back();
    const double hours = (last.seconds - first.seconds) / 3600.0;
    std::vector<vq::soak::Point> rss;
    std::vector<vq::soak::Point> threads;
    std::vector<vq::soak::Point> descriptors;
    std::vector<int> threadCounts;
    std::vector<int> fdCounts;
    int minThreads = first.threads, maxThreads = first.threads;
    int minFds = first.descriptors, maxFds = first.descriptors;
    for (const auto& s : settled) {
      rss.push_back({s.seconds / 3600.0, s.rssKiB * 1024.0 / MiB});
      threads.push_back({s.seconds / 3600.0, static_cast<double>(s.threads)});
      descriptors.push_back({s.seconds / 3600.0, static_cast<double>(s.descriptors)});
      threadCounts.push_back(s.threads);
      fdCounts.push_back(s.descriptors);
      minThreads = std::min(minThreads, s.threads);
      maxThreads = std::max(maxThreads, s.threads);
      minFds = std::min(minFds, s.descriptors);
      maxFds = std::max(maxFds, s.descriptors);
    }
    const double slope = vq::soak::LeastSquaresSlope(rss);
    const double endToEnd = (last.rssKiB - first.rssKiB) * 1024.0 / MiB / hours;
    const double cpu =
        1000.0 * (last.cpuSeconds - first.cpuSeconds) / (last.seconds - first.seconds);
    const bool threadsFlat = vq::soak::StaysFlat(threadCounts);
    const bool fdsFlat = vq::soak::StaysFlat(fdCounts);
    const bool memoryOk = slope < allowedMiBPerHour && endToEnd < allowedMiBPerHour;

    std::printf("%s, from minute %.0f to %.0f:\n", name_.c_str(), first.seconds / 60,
                last.seconds / 60);
    std::printf(
        "  RSS          %.1f MiB at start, %.2f -> %.2f MiB: %+.3f MiB/h (fit), %+.3f MiB/h "
        "(end to end); goal %s: %s\n",
        samples_.front().rssKiB / 1024.0, first.rssKiB / 1024.0, last.rssKiB / 1024.0, slope,
        endToEnd, goal.c_str(), memoryOk ? "met" : "MISSED");
    std::printf("  threads      %d -> %d (%d..%d), %+.2f/h: %s\n", first.threads, last.threads,
                minThreads, maxThreads, vq::soak::LeastSquaresSlope(threads),
                threadsFlat ? "flat" : "GROWING");
    std::printf("  descriptors  %d -> %d (%d..%d), %+.2f/h: %s\n", first.descriptors,
                last.descriptors, minFds, maxFds, vq::soak::LeastSquaresSlope(descriptors),
                fdsFlat ? "flat" : "GROWING");
    std::printf("  CPU          %.2f ms per second on average\n", cpu);
    return memoryOk && threadsFlat && fdsFlat;
  }

 private:
  std::string name_;
  std::vector<vq::soak::ProcessSample> samples_;
};

void PrintSample(double seconds, const vq::soak::ProcessSample& a, double aCpu,
                 const vq::soak::ProcessSample& b, double bCpu, long rows, long probes) {
  std::printf("%6.1f  %8.2f %4d %4d %8.2f   %8.2f %4d %4d %8.2f   %7ld %9ld\n", seconds / 60,
              a.rssKiB / 1024.0, a.threads, a.descriptors, aCpu, b.rssKiB / 1024.0, b.threads,
              b.descriptors, bCpu, rows, probes);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  const std::optional<Options> options = ReadOptions(argc, argv);
  if (!options) {
    std::fprintf(stderr,
                 "usage: %s [SECONDS] [--sample-every SECONDS] [--phase SECONDS]\n"
                 "  runs for SECONDS (7200), samples every 60 s, changes behaviour every 120 s\n",
                 argv[0]);
    return 2;
  }
  // Taken by sigtimedwait between the seconds, so that an interrupted soak still reports and
  // removes its folder; the windows get the default handling back before they start.
  sigset_t interrupt;
  sigemptyset(&interrupt);
  sigaddset(&interrupt, SIGINT);
  sigaddset(&interrupt, SIGTERM);
  sigprocmask(SIG_BLOCK, &interrupt, nullptr);
  bool interrupted = false;

  vq::test::TempDir work;
  const std::filesystem::path documents = work.Path() / "Documents";
  std::filesystem::create_directories(documents);
  std::filesystem::create_directories(work.Path() / "config");
  std::filesystem::create_directories(work.Path() / "runtime");
  std::filesystem::permissions(work.Path() / "runtime", std::filesystem::perms::owner_all);
  const std::filesystem::path log = documents / "vq_analytics.csv";

  vq::soak::Schedule schedule;
  schedule.phaseSeconds = options->phaseSeconds;
  vq::soak::ScheduledResponders responders(schedule);
  responders.Apply(0);

  // The measuring window closes itself shortly after the last sample.
  std::vector<std::string> measuring{VQ_MEASURING_WINDOW, std::to_string(options->seconds + 15),
                                     documents.string()};
  for (const std::string& host : responders.Hosts()) measuring.push_back(host);
  const std::map<std::string, std::string> offscreen{
      {"QT_QPA_PLATFORM", "offscreen"},
      {"XDG_CONFIG_HOME", (work.Path() / "config").string()},
      {"XDG_RUNTIME_DIR", (work.Path() / "runtime").string()},
      {"HOME", work.Path().string()}};
  std::printf("soak for %ld s: samples every %ld s, each behaviour for %d s; responders:",
              options->seconds, options->sampleEvery, schedule.phaseSeconds);
  for (const std::string& host : responders.Hosts()) std::printf(" %s", host.c_str());
  std::printf("\n");
  std::fflush(stdout);

  const Clock::time_point started = Clock::now();
  vq::soak::ChildProcess program(measuring, offscreen, (work.Path() / "measuring.out").string());
  // The trace window opens the log once the program has written its first row.
  long second = 0;
  // Waits for the next second of the schedule; false when interrupted.
  auto nextSecond = [&] {
    ++second;
    for (;;) {
      const auto left = started + std::chrono::seconds(second) - Clock::now();
      if (left <= Clock::duration::zero()) break;
      const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
      const timespec timeout{static_cast<time_t>(ns / 1'000'000'000), ns % 1'000'000'000};
      if (sigtimedwait(&interrupt, nullptr, &timeout) > 0) {
        interrupted = true;
        return false;
      }
    }
    responders.Apply(second);
    return true;
  };
  while (CountLines(log) < 2) {
    if (!program.Running() || second > 60) {
      std::fprintf(stderr, "the measuring window wrote no row (%s); its output:\n",
                   program.Running() ? "running" : program.Wait().c_str());
      std::ifstream out(work.Path() / "measuring.out");
      std::fprintf(stderr, "%s", std::string(std::istreambuf_iterator<char>(out), {}).c_str());
      return 1;
    }
    if (!nextSecond()) return 1;
  }
  vq::soak::ChildProcess viewer({VQ_TRACE_PROGRAM, log.string()}, offscreen,
                                (work.Path() / "viewer.out").string());

  Series measuringSeries("measuring window");
  Series viewerSeries("trace window");
  std::vector<std::pair<double, long>> rows;
  std::printf("%6s  %-31s   %-31s   %7s %9s\n", "", "measuring window", "trace window", "", "");
  std::printf("%6s  %8s %4s %4s %8s   %8s %4s %4s %8s   %7s %9s\n", "minute", "RSS MiB", "thr",
              "fds", "CPU ms/s", "RSS MiB", "thr", "fds", "CPU ms/s", "rows", "probes");
  bool ended = false;
  for (;;) {
    if (second % options->sampleEvery == 0 || second >= options->seconds) {
      const double at = std::chrono::duration<double>(Clock::now() - started).count();
      const auto a = vq::soak::SampleProcess(program.Pid(), at);
      const auto b = vq::soak::SampleProcess(viewer.Pid(), at);
      if (!a || !b || !program.Running() || !viewer.Running()) {
        std::printf("the %s ended early: %s\n",
                    a && program.Running() ? "trace window" : "measuring window",
                    a && program.Running() ? viewer.Wait().c_str() : program.Wait().c_str());
        ended = true;
        break;
      }
      measuringSeries.Add(*a);
      viewerSeries.Add(*b);
      rows.emplace_back(at, CountLines(log) - 1);
      PrintSample(at, *a, measuringSeries.RecentCpuMsPerSecond(), *b,
                  viewerSeries.RecentCpuMsPerSecond(), rows.back().second, responders.Received());
    }
    if (second >= options->seconds || !nextSecond()) break;
  }
  const std::string viewerEnd = viewer.Stop();
  const std::string programEnd = interrupted ? program.Stop() : program.Wait();
  std::printf("trace window stopped (%s); measuring window %s (%s)\n", viewerEnd.c_str(),
              interrupted ? "stopped" : "closed itself", programEnd.c_str());
  if (ended) return 1;
  const double elapsed = measuringSeries.Samples().back().seconds;
  if (interrupted) std::printf("interrupted after %.0f s\n", elapsed);

  // Caches, fonts and the allocator's pools settle in the first minutes, and the trace
  // window's chart keeps more points until the log spans more seconds than the chart has pixel
  // columns (about a quarter of an hour).
  const double warmUp = std::min(1800.0, elapsed / 5.0);
  double heldPerHour = 0;
  for (const auto& [at, count] : rows) {
    if (at >= warmUp) {
      heldPerHour = HeldBytesPerRow * static_cast<double>(rows.back().second - count) /
                    ((rows.back().first - at) / 3600.0) / MiB;
      break;
    }
  }
  std::printf("\n");
  const bool measuringOk = measuringSeries.Report(warmUp, 1.0, "under 1 MiB/h");
  char viewerGoal[96];
  std::snprintf(viewerGoal, sizeof viewerGoal, "under %.3f MiB/h (the log's %.3f MiB/h held + 1)",
                heldPerHour + 1.0, heldPerHour);
  const bool viewerOk = viewerSeries.Report(warmUp, heldPerHour + 1.0, viewerGoal);
  const bool closedOk = interrupted || programEnd == "exit 0";
  std::printf("soak: %s\n", measuringOk && viewerOk && closedOk ? "all goals met" : "GOALS MISSED");
  return measuringOk && viewerOk && closedOk ? 0 : 1;
}
