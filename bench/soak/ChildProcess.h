#pragma once

#include <sys/types.h>

#include <map>
#include <string>
#include <vector>

namespace vq::soak {

// A program started in a process of its own; stopped with SIGTERM and waited for when
// destroyed, unless it has already been waited for.
class ChildProcess {
 public:
  // Starts `command` with `environment` set on top of this process's; stdout and stderr go to
  // `outputFile`. Throws when it cannot be started.
  ChildProcess(const std::vector<std::string>& command,
               const std::map<std::string, std::string>& environment,
               const std::string& outputFile);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  pid_t Pid() const { return pid_; }
  // Whether it is still running (it has not ended, or it ended but was not waited for yet).
  bool Running();
  // Waits until it ends, and returns how: "exit N" or "signal N".
  std::string Wait();
  // SIGTERM, then Wait().
  std::string Stop();

 private:
  pid_t pid_ = -1;
  std::string ended_;
};

}  // namespace vq::soak
