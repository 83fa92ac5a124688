// Runs the program's path prober once and prints the trace as the path log would hold it, so
// that the namespace cases can run the real prober alone, as an ordinary user.
//   vq_path_probe HOST [LABEL]
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <string>

#include "measure/RouteProber.h"
#include "measure/PingThread.h"
#include "measure/ProbeRules.h"
#include "measure/RouteFields.h"
#include "platform/UdpClient.h"
#include "trace/paths/PathRecord.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: vq_path_probe HOST [LABEL]\n");
    return 2;
  }
  try {
    vq::trace::PathRecord record;
    record.host = argv[1];
    record.location = argc > 2 ? argv[2] : argv[1];
    vq::StampRouteStart(record);
    const std::uint32_t address = vq::ResolveIPv4(record.host);
    record.address = vq::AddressText(address);
    vq::PathProbeSocket socket(address, vq::IaxPort, vq::PokeFrame);
    const std::atomic<bool> never{false};
    vq::TracePath(socket, address, never, record);
    std::printf("%s\n", vq::trace::WritePathLine(record).c_str());
    return 0;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "vq_path_probe: %s\n", error.what());
    return 1;
  }
}
