#pragma once

#include <sys/types.h>

#include <optional>

namespace vq::soak {

// What the kernel shows of a running process at one moment.
struct ProcessSample {
  double seconds = 0;  // since the soak started
  long rssKiB = 0;
  int threads = 0;
  int descriptors = 0;
  double cpuSeconds = 0;  // user and system time so far
};

// The process's figures from /proc; nothing when it has ended.
std::optional<ProcessSample> SampleProcess(pid_t pid, double seconds);

}  // namespace vq::soak
