// The program's main window with its metrics export on, for the check against a real
// Prometheus: it measures seven loopback responders of its own (the last one silent), logs
// into a temporary folder, closes the way the user does after the given time, and then prints
// what its window showed last, one line per location:
//   LOCATION PACKETS DROPS
//   vq_metrics_proof_window SECONDS METRICS_FOLDER

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "app/SDIMAIN.h"
#include "tests/app/TimedWindow.h"
#include "tests/support/IaxResponder.h"
#include "tests/support/TempDir.h"

namespace {

// The counts of every location in a status report, in location order.
void PrintReportCounts(const std::string& report, const vq::LocationTable& locations) {
  std::size_t at = 0;
  for (const vq::LocationEntry& location : locations) {
    long packets = -1;
    long drops = -1;
    at = report.find("Packets: ", at);
    if (at == std::string::npos) break;
    long average = 0;
    std::sscanf(report.c_str() + at, "Packets: %ld Latency avg: %ld Drop: %ld", &packets, &average,
                &drops);
    ++at;
    std::string name(location.label);
    name.erase(0, name.find(' ') + 1);
    std::printf("%s %ld %ld\n", name.c_str(), packets, drops);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: " << argv[0] << " SECONDS METRICS_FOLDER\n";
    return 2;
  }
  const int seconds = std::atoi(argv[1]);
  std::vector<std::unique_ptr<vq::test::IaxResponder>> responders;
  vq::test::TempDir documents;
  vq::AppEnvironment environment;
  for (vq::LocationIndex k = 1; k <= vq::LocationCount; ++k) {
    const auto mode = k == vq::LocationCount ? vq::test::IaxResponder::Mode::Silent
                                             : vq::test::IaxResponder::Mode::Pong;
    responders.push_back(
        std::make_unique<vq::test::IaxResponder>(mode, std::chrono::milliseconds(15 + 5 * k)));
    environment.locations[k - 1].serverHost = responders.back()->Host();
  }
  const std::string folder = documents.Path().string() + "/";
  environment.documentsPath = [folder] { return folder; };
  environment.metricsFolder = argv[2];

  return vq::test::RunWindowFor(argv, environment, seconds, [&](vq::TSDIAppForm& window) {
    PrintReportCounts(window.Memo1.Text(), environment.locations);
    std::fflush(stdout);
  });
}
