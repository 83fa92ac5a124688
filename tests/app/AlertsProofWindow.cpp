// The program's main window with its desktop notifications, for tests/app/notifications-test.sh
// to check with a real notification server: it measures seven loopback responders of its own,
// logs into DOCUMENTS, and follows a fixed course, then closes the way the user does:
//   from 3 s  the first three locations silent;
//   from 9 s  all seven silent;
//   from 15 s all answering again;
//   from 21 s the first location silent once more (a flapping location), from 25 s back;
//   at SECONDS (31 s unless given) closed.
// VQ_ALERTS in the environment turns the notifications off, and VQ_METRICS_DIR turns the
// metrics export on, as they do for the program.
//   vq_alerts_proof_window DOCUMENTS [SECONDS]

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "app/AlertsOption.h"
#include "app/MetricsOption.h"
#include "app/SDIMAIN.h"
#include "tests/support/IaxResponder.h"
#include "toolkit/Timer.h"

namespace {

using vq::test::IaxResponder;

struct Step {
  int atS;
  int firstLocation;
  int lastLocation;
  IaxResponder::Mode mode;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    std::cerr << "usage: " << argv[0] << " DOCUMENTS [SECONDS]\n";
    return 2;
  }
  const int closeAfterS = argc == 3 ? std::atoi(argv[2]) : 31;
  constexpr auto Delay = std::chrono::milliseconds(10);
  std::vector<std::unique_ptr<IaxResponder>> responders;
  vq::AppEnvironment environment;
  for (vq::LocationIndex k = 1; k <= vq::LocationCount; ++k) {
    responders.push_back(std::make_unique<IaxResponder>(IaxResponder::Mode::Pong, Delay));
    environment.locations[k - 1].serverHost = responders.back()->Host();
  }
  const std::string folder = std::string(argv[1]) + "/";
  environment.documentsPath = [folder] { return folder; };
  environment.notifications = vq::AlertsOnInProcess({});
  environment.metricsFolder = vq::MetricsFolderOfProcess({});

  const std::vector<Step> course{
      {3, 1, 3, IaxResponder::Mode::Silent}, {9, 1, 7, IaxResponder::Mode::Silent},
      {15, 1, 7, IaxResponder::Mode::Pong},  {21, 1, 1, IaxResponder::Mode::Silent},
      {25, 1, 1, IaxResponder::Mode::Pong},
  };
  const auto started = std::chrono::steady_clock::now();
  std::size_t next = 0;
  int qtArgc = 1;
  vq::TApplication application(qtArgc, argv);
  application.SetTitle("Velquor Location Optimizer");
  application.SetDesktopEntry("net.velquor.LocationOptimizer");
  auto window = std::make_unique<vq::TSDIAppForm>(application, environment);
  vq::TTimer clock(*window);
  clock.SetInterval(100);
  clock.OnTimer = [&](vq::TObject&) {
    const auto elapsed = std::chrono::steady_clock::now() - started;
    for (; next < course.size() && elapsed >= std::chrono::seconds(course[next].atS); ++next) {
      for (int k = course[next].firstLocation; k <= course[next].lastLocation; ++k) {
        // The same address answers again, or stops answering, as a server would.
        const std::string host = responders[k - 1]->Host();
        responders[k - 1].reset();
        responders[k - 1] = std::make_unique<IaxResponder>(course[next].mode, Delay, host);
      }
    }
    if (elapsed >= std::chrono::seconds(closeAfterS)) {
      clock.SetEnabled(false);
      window->Close();
    }
  };
  clock.SetEnabled(true);
  application.Run();
  if (!window->ReleaseEndedWorkers()) std::_Exit(EXIT_SUCCESS);
  return EXIT_SUCCESS;
}
