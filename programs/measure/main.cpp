// velquor-location-optimizer: measures how well this network reaches the locations, every
// second, in its main window.

#include <cstdlib>
#include <memory>

#include "app/AlertsOption.h"
#include "app/CommandLine.h"
#include "app/MetricsOption.h"
#include "app/PathWatchOption.h"
#include "app/SDIMAIN.h"
#include "toolkit/Application.h"
#include "toolkit/SystemCloseRequests.h"

int main(int argc, char** argv) {
  // --help, --version and a command line that cannot be understood end here, before any
  // window or display is needed.
  const vq::CommandLineOutcome commandLine = vq::ReadCommandLine(argc, argv);
  if (!commandLine.options) return vq::ShowCommandLineText(commandLine);
  vq::AppEnvironment environment;
  environment.metricsFolder = vq::MetricsFolderOfProcess(*commandLine.options);
  environment.pathWatch = vq::PathWatchOnInProcess(*commandLine.options);
  environment.notifications = vq::AlertsOnInProcess(*commandLine.options);

  vq::TApplication Application(argc, argv);
  Application.SetTitle("Velquor Location Optimizer");
  Application.SetDesktopEntry("net.velquor.LocationOptimizer");
  auto SDIAppForm = std::make_unique<vq::TSDIAppForm>(Application, environment);
  const vq::TSystemCloseRequests closeRequests(Application);
  Application.Run();

  // Closing asked every worker to stop a second ago. A worker still inside a probe (waiting
  // for an answer or in a slow name lookup, which nothing can interrupt) would hold up the
  // exit, and destroying the window would free the board it is about to write. So the
  // process ends here without destroying anything, which the workers cannot outlive; nothing
  // is lost, since the log is closed after every line and nothing else is buffered.
  if (!SDIAppForm->ReleaseEndedWorkers()) std::_Exit(EXIT_SUCCESS);
  return EXIT_SUCCESS;
}
