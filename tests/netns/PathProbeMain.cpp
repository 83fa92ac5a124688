// Runs the program's path prober once and prints the trace as the path log would hold it, so
// that the namespace cases can run the real prober alone, as an ordinary user.
//   vq_path_probe HOST [LABEL]
#include <atomic>
#include <cstdio>
#include <exception>
#include <string>

#include "measure/PathProber.h"
#include "measure/PingThread.h"
#include "measure/ProbeRules.h"
#include "platform/UdpClient.h"
#include "report/PathLog.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: vq_path_probe HOST [LABEL]\n");
    return 2;
  }
  try {
    vq::PathTrace trace;
    trace.host = argv[1];
    trace.label = argc > 2 ? argv[2] : argv[1];
    trace.startedLocal = vq::LocalNow();
    trace.startedRealNs = vq::RealtimeNowNs();
    trace.address = vq::ResolveIPv4(trace.host);
    vq::PathProbeSocket socket(trace.address, vq::IaxPort, vq::PokeFrame);
    const std::atomic<bool> never{false};
    vq::TracePath(socket, trace.address, never, trace);
    std::printf("%s\n", vq::PathTraceJson(trace).c_str());
    return 0;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "vq_path_probe: %s\n", error.what());
    return 1;
  }
}
