/*
 * Reads resident memory and thread count from /proc/PID/status, counts the entries of
 * /proc/PID/fd, and takes CPU time from /proc/PID/stat. A missing status file, an fd listing that
 * fails, or a stat line that cannot be parsed gives no sample.
 */
#include "bench/soak/ProcessSample.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

namespace vq::soak {

std::optional<ProcessSample> SampleProcess(pid_t pid, double seconds) {
  const std::filesystem::path proc = "/proc/" + std::to_string(pid);
  ProcessSample sample;
  sample.seconds = seconds;

  std::ifstream status(proc / "status");
  if (!status) return {};
  for (std::string line; std::getline(status, line);) {
    std::istringstream fields(line);
    std::string name;
    fields >> name;
    if (name == "VmRSS:") fields >> sample.rssKiB;
    if (name == "Threads:") fields >> sample.threads;
  }

  std::error_code error;
  // The error_code form sets `error` instead of throwing when the fd folder is missing or
  // unreadable.
  for (std::filesystem::directory_iterator fd(proc / "fd", error), end; !error && fd != end;
       fd.increment(error)) {
    ++sample.descriptors;
  }
  if (error) return {};

  // The command name in parentheses may hold spaces: the fields are counted after its end.
  std::ifstream statFile(proc / "stat");
  const std::string stat{std::istreambuf_iterator<char>(statFile), {}};
  const std::size_t nameEnd = stat.rfind(')');
  if (nameEnd == std::string::npos) return {};
  // Skipping ") " starts the stream at the state, field 3.
  std::istringstream fields(stat.substr(nameEnd + 2));
  std::string field;
  // State is field 3; utime and stime are fields 14 and 15.
  long utime = 0;
  long stime = 0;
  // Reads and drops fields 3 to 13, eleven in all, so the next two reads are utime and stime.
  for (int k = 3; k <= 13 && fields >> field; ++k) {
  }
  fields >> utime >> stime;
  // A status without a VmRSS line leaves rssKiB at 0, which also counts as no sample.
  if (!fields || sample.rssKiB == 0) return {};
  // Ticks become seconds: for example, 250 + 50 ticks at 100 per second is 3.0 s.
  sample.cpuSeconds =
      static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
  return sample;
}

}  // namespace vq::soak
