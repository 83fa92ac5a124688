// The program's main window measuring the hosts given on the command line, logging into the
// given folder, for the given number of seconds; then it closes the way the user does. The
// program's own options may follow the hosts.
//   vq_bench_app_window SECONDS DOCUMENTS_FOLDER HOST1 ... HOST7 [--metrics-dir FOLDER]
//                       [--no-path-watch]

#include <cstdlib>
#include <iostream>
#include <string>

#include "app/CommandLine.h"
#include "app/SDIMAIN.h"
#include "platform/DocumentsFolder.h"
#include "tests/app/TimedWindow.h"

int main(int argc, char** argv) {
  constexpr int FirstOption = 3 + vq::LocationCount;
  if (argc < FirstOption) {
    std::cerr << "usage: " << argv[0]
              << " SECONDS DOCUMENTS_FOLDER HOST1 ... HOST7 [--metrics-dir FOLDER]\n";
    return 2;
  }
  const int seconds = std::atoi(argv[1]);
  const std::string documents = std::string(argv[2]) + vq::PathSeparator;
  vq::AppEnvironment environment;
  for (vq::LocationIndex k = 1; k <= vq::LocationCount; ++k) {
    environment.locations[k - 1].serverHost = argv[2 + k];
  }
  environment.documentsPath = [documents] { return documents; };
  // The program's own options after the hosts, read by its own parser (which skips the first
  // argument as the program's name: here the last host).
  const vq::CommandLineOutcome options =
      vq::ReadCommandLine(argc - FirstOption + 1, argv + FirstOption - 1);
  if (!options.options) return vq::ShowCommandLineText(options);
  environment.metricsFolder = options.options->metricsFolder;
  environment.pathWatch = !options.options->noPathWatch;

  return vq::test::RunWindowFor(argv, environment, seconds);
}
