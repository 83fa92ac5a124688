#pragma once

#include <memory>

namespace vq {

class TApplication;

// While it lives, the system's requests to end the program close the application's main
// form the way the user's Close does, so that the form's close sequence runs and the program
// exits normally: SIGTERM and SIGINT on Linux (a session ending, kill, Ctrl+C in a terminal),
// the console control events on Windows. A second request while the first is still being
// handled ends the program at once. (Windows' end of a session, WM_ENDSESSION, reaches the
// form itself.) One per process.
class TSystemCloseRequests {
 public:
  explicit TSystemCloseRequests(TApplication& application);
  ~TSystemCloseRequests();
  TSystemCloseRequests(const TSystemCloseRequests&) = delete;
  TSystemCloseRequests& operator=(const TSystemCloseRequests&) = delete;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace vq
