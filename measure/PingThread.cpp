#include "measure/PingThread.h"

#include <chrono>
#include <exception>

#include "platform/Clock.h"

namespace vq {

ProbeMeasurement ProbeOnce(const std::string& host, TUdpClient& client) {
  client.SetHost(host);
  client.SetPort(IaxPort);
  // The name is resolved here, outside the timed interval, and the POKE goes to the address
  // the socket is connected to: a lookup never counts as latency.
  client.Connect();
  const std::int64_t monoStart = MonotonicNowNs();
  const std::int64_t realStart = RealtimeNowNs();
  client.Send(PokeFrame);
  const ReceiveResult answer = client.Receive(std::chrono::milliseconds{ReceiveTimeoutMs});
  const std::int64_t monoEnd = MonotonicNowNs();

  const ElapsedTime elapsed = MeasureElapsed(monoStart, monoEnd, realStart,
                                             answer.departureRealtimeNs, answer.arrivalRealtimeNs);
  return {answer.received, elapsed.ms, elapsed.kernelTimed, monoStart + elapsed.ns};
}

void PauseAfterProbe(const std::optional<ProbeMeasurement>& probe) {
  constexpr std::int64_t pauseNs = ProbePauseMs * 1'000'000LL;
  SleepUntilMonotonicNs((probe ? probe->endMonoNs : MonotonicNowNs()) + pauseNs);
}

TPing::~TPing() {
  WaitForEnd();
}

void TPing::ProbeLoop() {
  if (board_ == nullptr || locationIndex_ < 1 || locationIndex_ > MaxLocationIndex) return;
  TUdpClient client;
  RunningAverage average;
  while (!StopRequested()) {
    std::optional<ProbeMeasurement> probe;
    try {
      probe = ProbeOnce(serverHost_, client);
    } catch (const std::exception&) {
      // A probe that fails (no route, no name, a refused port) is a drop; the location stays
      // measured and recovers by itself when the network comes back.
    }
    RecordProbe(*board_, locationIndex_, probe, average);
    PauseAfterProbe(probe);
  }
}

}  // namespace vq
