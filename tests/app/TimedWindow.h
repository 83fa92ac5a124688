#pragma once

#include <cstdlib>
#include <functional>
#include <memory>

#include "app/SDIMAIN.h"
#include "toolkit/Application.h"
#include "toolkit/Timer.h"

namespace vq::test {

// The program's main window on `environment` for `seconds`, then closed the way the user
// closes it; `afterClose` sees the window as it was left. Returns the program's exit status.
// A worker that still waits for its answer must not outlive the board: the program then ends
// at once rather than wait for it.
inline int RunWindowFor(char** argv, const AppEnvironment& environment, int seconds,
                        const std::function<void(TSDIAppForm&)>& afterClose = {}) {
  int qtArgc = 1;
  TApplication Application(qtArgc, argv);
  Application.SetTitle("Velquor Location Optimizer");
  auto SDIAppForm = std::make_unique<TSDIAppForm>(Application, environment);
  TTimer closer(*SDIAppForm);
  closer.SetInterval(seconds * 1000);
  closer.OnTimer = [&](TObject&) {
    closer.SetEnabled(false);
    SDIAppForm->Close();
  };
  closer.SetEnabled(true);
  Application.Run();
  if (afterClose) afterClose(*SDIAppForm);
  if (!SDIAppForm->ReleaseEndedWorkers()) std::_Exit(EXIT_SUCCESS);
  return EXIT_SUCCESS;
}

}  // namespace vq::test
