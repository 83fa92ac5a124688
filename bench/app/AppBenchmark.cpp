// What the measuring costs: the program, measuring seven loopback responders, beside a bare
// Qt window that shows a text of the same size on the same one-second timer, and what the
// metrics export adds: the program again with --metrics-dir; and what the path watch adds: the
// program again with --no-path-watch (on loopback a trace is short; the schedule's pace, one
// trace every 86 s or so and a hop watch round every 3 s, is what it costs day to day). Each runs for the same time in a
// process of its own (the responders run here, so their work is not counted); printed are CPU
// time per second of running, peak resident memory and the ratios.
// Users give the program host names, which it resolves through the system; so the program runs
// once more against one responder on a loopback address that a name in /etc/hosts stands for
// (the machine's own name where it is there), given once as that name and once as the address.
//   vq_bench_app [SECONDS]   (60 when not given)

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <arpa/inet.h>
#include <netdb.h>

#include "tests/support/IaxResponder.h"
#include "tests/support/TempDir.h"

namespace {

struct Cost {
  double cpuMsPerSecond = 0;
  double peakRssMiB = 0;
};

// Runs the program to its end and measures it; exits when it cannot be run.
Cost Measure(const std::vector<std::string>& command) {
  std::vector<char*> argv;
  for (const std::string& part : command) argv.push_back(const_cast<char*>(part.c_str()));
  argv.push_back(nullptr);

  const auto started = std::chrono::steady_clock::now();
  const pid_t child = fork();
  if (child < 0) {
    std::perror("fork");
    std::exit(1);
  }
  if (child == 0) {
    execv(argv[0], argv.data());
    std::perror(argv[0]);
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "%s did not end normally\n", argv[0]);
    std::exit(1);
  }
  const double wallSeconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  const double cpuSeconds =
      static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
      static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  return {1000.0 * cpuSeconds / wallSeconds, static_cast<double>(usage.ru_maxrss) / 1024.0};
}

Cost Average(const Cost& a, const Cost& b) {
  return {(a.cpuMsPerSecond + b.cpuMsPerSecond) / 2, (a.peakRssMiB + b.peakRssMiB) / 2};
}

struct NamedLoopback {
  std::string name;
  std::string address;
};

bool IsLoopback(const std::string& address) {
  in_addr parsed{};
  return inet_pton(AF_INET, address.c_str(), &parsed) == 1 && (ntohl(parsed.s_addr) >> 24) == 127;
}

// What the system's resolver makes of `name`: its first IPv4 address.
std::optional<std::string> Resolve(const std::string& name) {
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_DGRAM;
  addrinfo* found = nullptr;
  if (getaddrinfo(name.c_str(), nullptr, &hints, &found) != 0 || found == nullptr) return {};
  char text[INET_ADDRSTRLEN] = {};
  inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr, text,
            sizeof text);
  freeaddrinfo(found);
  return text;
}

// A name that /etc/hosts gives a loopback address, and that the resolver gives the same one:
// the machine's own name when it is there, else the first other one. "localhost" does not
// count, since the program takes it as 127.0.0.1 without asking the resolver. Only names in
// the file are used, so no query ever leaves the machine.
std::optional<NamedLoopback> FindNamedLoopback() {
  char own[256] = {};
  gethostname(own, sizeof own - 1);
  std::vector<NamedLoopback> candidates;
  std::ifstream hosts("/etc/hosts");
  for (std::string line; std::getline(hosts, line);) {
    std::istringstream fields(line.substr(0, line.find('#')));
    std::string address;
    if (!(fields >> address) || !IsLoopback(address)) continue;
    for (std::string name; fields >> name;) {
      if (name != "localhost" && Resolve(name) == address) candidates.push_back({name, address});
    }
  }
  for (const NamedLoopback& candidate : candidates) {
    if (candidate.name == own) return candidate;
  }
  if (candidates.empty()) return {};
  return candidates.front();
}

void PrintProgram(const char* what, const Cost& cost, int probes, double seconds) {
  std::printf("%-52s %8.2f ms CPU/s  %7.1f MiB peak RSS  (%d probes answered, %.1f/s)\n", what,
              cost.cpuMsPerSecond, cost.peakRssMiB, probes, probes / seconds);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string seconds = argc > 1 ? argv[1] : "60";
  const std::filesystem::path here = std::filesystem::canonical("/proc/self/exe").parent_path();
  // Both windows on the same platform, whatever display this is started from.
  setenv("QT_QPA_PLATFORM", "offscreen", 1);

  // Answer delays like those of real servers, one per location.
  std::vector<std::unique_ptr<vq::test::IaxResponder>> responders;
  vq::test::TempDir documents;
  std::vector<std::string> program{(here / "vq_bench_app_window").string(), seconds,
                                   documents.Path().string()};
  for (int delayMs : {20, 25, 30, 35, 40, 45, 50}) {
    responders.push_back(std::make_unique<vq::test::IaxResponder>(
        vq::test::IaxResponder::Mode::Pong, std::chrono::milliseconds(delayMs)));
    program.push_back(responders.back()->Host());
  }

  const std::optional<NamedLoopback> named = FindNamedLoopback();
  std::printf("Running each for %s s, the program ten times by address, twice by name...\n",
              seconds.c_str());
  std::fflush(stdout);
  const double runSeconds = std::atof(seconds.c_str());
  const Cost plain = Measure(program);
  int probes = 0;
  for (const auto& responder : responders) probes += responder->Received();
  // The export's few per cent would drown in what other work on the machine adds to a single
  // run, so the program runs twice more, alternating with and without it; each is averaged.
  vq::test::TempDir textfile;
  std::vector<std::string> exporting = program;
  exporting.insert(exporting.end(), {"--metrics-dir", textfile.Path().string()});
  const Cost exported = Measure(exporting);
  const Cost app = Average(plain, Measure(program));
  const Cost withMetrics = Average(exported, Measure(exporting));
  std::vector<std::string> unwatched = program;
  unwatched.push_back("--no-path-watch");
  const Cost withoutPathWatch = Average(Measure(unwatched), Measure(unwatched));
  // Alerts on against off, alternating, for the same reason. Without a session bus nothing is
  // shown: what is measured is the events worked out every tick and their log.
  std::vector<std::string> silent = program;
  silent.push_back("--no-alerts");
  const Cost alertsOff = Measure(silent);
  const Cost alertsOn = Measure(program);
  const Cost withoutAlerts = Average(alertsOff, Measure(silent));
  const Cost withAlerts = Average(alertsOn, Measure(program));
  if (!std::filesystem::exists(documents.Path() / "vq_paths.jsonl")) {
    std::fprintf(stderr, "the program with its path watch traced nothing\n");
    return 1;
  }
  if (!std::filesystem::exists(documents.Path() / "vq_hops.csv")) {
    std::fprintf(stderr, "the program with its path watch wrote no hop history\n");
    return 1;
  }
  if (!std::filesystem::exists(textfile.Path() / "velquor.prom")) {
    std::fprintf(stderr, "the program with --metrics-dir wrote no metrics file\n");
    return 1;
  }
  PrintProgram("program, seven loopback responders (2 runs):", app, probes, runSeconds);
  std::printf("%-52s %8.2f ms CPU/s  %7.1f MiB peak RSS\n",
              "program with --metrics-dir, file every tick (2 runs):", withMetrics.cpuMsPerSecond,
              withMetrics.peakRssMiB);
  std::printf("%-52s %+8.1f %%        (goal: at most +5 %%)\n", "metrics export adds:",
              100.0 * (withMetrics.cpuMsPerSecond / app.cpuMsPerSecond - 1.0));
  std::printf("%-52s %8.2f ms CPU/s  %7.1f MiB peak RSS\n",
              "program with --no-path-watch (2 runs):", withoutPathWatch.cpuMsPerSecond,
              withoutPathWatch.peakRssMiB);
  std::printf("%-52s %+8.1f %%        (goal: at most +5 %%)\n", "path watch adds:",
              100.0 * (app.cpuMsPerSecond / withoutPathWatch.cpuMsPerSecond - 1.0));

  std::printf("%-52s %8.2f ms CPU/s  %7.1f MiB peak RSS\n",
              "program with --no-alerts (2 runs):", withoutAlerts.cpuMsPerSecond,
              withoutAlerts.peakRssMiB);
  std::printf("%-52s %+8.1f %%        (goal: at most +2 %%)\n", "alerts add:",
              100.0 * (withAlerts.cpuMsPerSecond / withoutAlerts.cpuMsPerSecond - 1.0));

  std::unique_ptr<vq::test::IaxResponder> shared;
  if (named) {
    try {
      // One responder answers all seven locations, at the mean of the delays above.
      shared = std::make_unique<vq::test::IaxResponder>(
          vq::test::IaxResponder::Mode::Pong, std::chrono::milliseconds(35), named->address);
    } catch (const std::exception& error) {
      std::printf("no run by name: %s\n", error.what());
    }
  } else {
    std::printf("no name in /etc/hosts stands for a loopback address: no run by name\n");
  }
  if (shared) {
    for (const std::string* host : {&named->name, &named->address}) {
      const int before = shared->Received();
      std::vector<std::string> run(program.begin(), program.begin() + 3);
      run.insert(run.end(), responders.size(), *host);
      const Cost cost = Measure(run);
      const std::string what = "program, all seven as " + *host + ":";
      PrintProgram(what.c_str(), cost, shared->Received() - before, runSeconds);
    }
  }
  std::fflush(stdout);

  const Cost bare = Measure({(here / "vq_bench_bare_window").string(), seconds});
  std::printf("%-52s %8.2f ms CPU/s  %7.1f MiB peak RSS\n",
              "bare Qt window, 26-line text every 1000 ms:", bare.cpuMsPerSecond, bare.peakRssMiB);
  std::printf("%-52s %8.2fx         %7.2fx\n",
              "ratio program / bare window:", app.cpuMsPerSecond / bare.cpuMsPerSecond,
              app.peakRssMiB / bare.peakRssMiB);
  return 0;
}
