#include "measure/PingThread.h"

#include <chrono>
#include <exception>

#include "measure/ConsecutiveRoundTrips.h"
#include "platform/Clock.h"

namespace vq {

ProbeMeasurement ProbeOnce(const std::string& host, TUdpClient& client) {
  client.SetHost(host);
  client.SetPort(IaxPort);
  // The name is resolved here when the client keeps no address for it, outside the timed
  // interval, and the POKE goes to the address the socket is connected to: a lookup never
  // counts as latency.
  client.Connect();
  ProbeClocks clocks;
  clocks.monoStartNs = MonotonicNowNs();
  clocks.realStartNs = RealtimeNowNs();
  client.Send(PokeFrame);
  const ReceiveResult answer = client.Receive(std::chrono::milliseconds{ReceiveTimeoutMs});
  // Read in the same order as before the send, so that the two offsets compare like with like.
  clocks.monoEndNs = MonotonicNowNs();
  clocks.realEndNs = RealtimeNowNs();

  const ElapsedTime elapsed =
      MeasureElapsed(clocks, answer.departureRealtimeNs, answer.arrivalRealtimeNs);
  return {answer.received, elapsed.ms, elapsed.kernelTimed, clocks.monoStartNs + elapsed.ns};
}

void PauseAfterProbe(std::int64_t probeStartNs, const std::optional<ProbeMeasurement>& probe) {
  SleepUntilMonotonicNs(NextProbeStartNs(probeStartNs, MonotonicNowNs(), probe));
}

TPing::~TPing() {
  WaitForEnd();
}

void TPing::ProbeLoop() {
  if (board_ == nullptr || locationIndex_ < 1 || locationIndex_ > MaxLocationIndex) return;
  TUdpClient client;
  RunningAverage average;
  ConsecutiveRoundTrips steps;
  while (!StopRequested()) {
    const std::int64_t probeStartNs = MonotonicNowNs();
    std::optional<ProbeMeasurement> probe;
    try {
      probe = ProbeOnce(serverHost_, client);
    } catch (const std::exception&) {
      // A probe that fails (no route, no name, a refused port) is a drop; the location stays
      // measured and recovers by itself when the network comes back.
    }
    RecordProbe(*board_, locationIndex_, probe, average);
    steps.Record(*board_, locationIndex_, probe);
    // Not cut short by a stop request: a stop takes effect after the slot and the pause.
    PauseAfterProbe(probeStartNs, probe);
  }
}

}  // namespace vq
