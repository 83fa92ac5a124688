// Stands in for the seven servers outside a test program: starts COUNT loopback responders
// that answer after DELAY_MS, prints their addresses one a line, and serves until SIGTERM or
// SIGINT. Used to run the installed program against loopback.
//   vq_loopback_servers [COUNT [DELAY_MS]]
#include <csignal>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/IaxResponder.h"

int main(int argc, char** argv) {
  const int count = argc > 1 ? std::stoi(argv[1]) : 7;
  const int delayMs = argc > 2 ? std::stoi(argv[2]) : 20;

  // Blocked before any responder thread starts, so that only sigwait below receives them.
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTERM);
  sigaddset(&stop, SIGINT);
  pthread_sigmask(SIG_BLOCK, &stop, nullptr);

  std::vector<std::unique_ptr<vq::test::IaxResponder>> responders;
  for (int i = 0; i < count; ++i) {
    responders.push_back(std::make_unique<vq::test::IaxResponder>(
        vq::test::IaxResponder::Mode::Pong, std::chrono::milliseconds{delayMs}));
    std::printf("%s\n", responders.back()->Host().c_str());
  }
  std::fflush(stdout);

  int signal = 0;
  sigwait(&stop, &signal);
  for (const auto& responder : responders) {
    std::fprintf(stderr, "%s answered %d\n", responder->Host().c_str(), responder->Received());
  }
  return 0;
}
