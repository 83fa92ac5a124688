// What the measuring costs: the program, measuring seven loopback responders, beside a bare
// Qt window that shows a text of the same size on the same one-second timer, and what the
// metrics export adds: the program again with --metrics-dir. Each runs for the same time in a
// process of its own (the responders run here, so their work is not counted); printed are CPU
// time per second of running, peak resident memory and the ratios.
//   vq_bench_app [SECONDS]   (60 when not given)

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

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

  std::printf("Running each for %s s, the program four times...\n", seconds.c_str());
  std::fflush(stdout);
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
  if (!std::filesystem::exists(textfile.Path() / "velquor.prom")) {
    std::fprintf(stderr, "the program with --metrics-dir wrote no metrics file\n");
    return 1;
  }
  const Cost bare = Measure({(here / "vq_bench_bare_window").string(), seconds});

  std::printf("%-52s %8.2f ms CPU/s  %7.1f MiB peak RSS  (%d probes answered)\n",
              "program, seven loopback responders (2 runs):", app.cpuMsPerSecond, app.peakRssMiB,
              probes);
  std::printf("%-52s %8.2f ms CPU/s  %7.1f MiB peak RSS\n",
              "program with --metrics-dir, file every tick (2 runs):", withMetrics.cpuMsPerSecond,
              withMetrics.peakRssMiB);
  std::printf("%-52s %+8.1f %%        (goal: at most +5 %%)\n", "metrics export adds:",
              100.0 * (withMetrics.cpuMsPerSecond / app.cpuMsPerSecond - 1.0));
  std::printf("%-52s %8.2f ms CPU/s  %7.1f MiB peak RSS\n",
              "bare Qt window, 26-line text every 1000 ms:", bare.cpuMsPerSecond, bare.peakRssMiB);
  std::printf("%-52s %8.2fx         %7.2fx\n",
              "ratio program / bare window:", app.cpuMsPerSecond / bare.cpuMsPerSecond,
              app.peakRssMiB / bare.peakRssMiB);
  return 0;
}
