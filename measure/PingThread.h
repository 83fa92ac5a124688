#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>

#include "measure/MeasurementBoard.h"
#include "measure/ProbeRules.h"
#include "platform/Thread.h"
#include "platform/UdpClient.h"

namespace vq {

// The IAX2 POKE full frame: source call 0 with the full-frame bit, destination call 0,
// time-stamp 0, sequence numbers 0, frame type 6 (control), subclass 30 (POKE).
inline constexpr std::array<std::byte, 12> PokeFrame{
    std::byte{0x80}, std::byte{0x00}, std::byte{0x00}, std::byte{0x00},
    std::byte{0x00}, std::byte{0x00}, std::byte{0x00}, std::byte{0x00},
    std::byte{0x00}, std::byte{0x00}, std::byte{0x06}, std::byte{0x1E}};

// One probe of `host` on IaxPort through `client`: a fresh connected socket, the POKE, a wait
// of up to ReceiveTimeoutMs for any datagram. Throws when a step fails.
ProbeMeasurement ProbeOnce(const std::string& host, TUdpClient& client);

// The pause after a probe that started at `probeStartNs` (monotonic): ProbePauseMs from the
// moment the answer arrived (or the wait ran out), so that a late wake-up of the worker does not
// stretch its cycle; after a failed probe, the rest of its slot and then the pause.
void PauseAfterProbe(std::int64_t probeStartNs, const std::optional<ProbeMeasurement>& probe);

// The probe worker of one location: probes, records the result in its row of the board,
// pauses ProbePauseMs, and again, until a stop is requested. A failed probe is a drop that
// takes its whole slot; the worker carries on.
class TPing final : public TThread {
 public:
  TPing() = default;
  ~TPing() override;

  // Given after creation and before Launch, not changed afterwards.
  void SetBoard(MeasurementBoard& board) { board_ = &board; }
  void SetServerHost(const std::string& host) { serverHost_ = host; }
  void SetLocationIndex(LocationIndex k) { locationIndex_ = k; }

 protected:
  void Execute() override { ProbeLoop(); }

 private:
  void ProbeLoop();

  MeasurementBoard* board_ = nullptr;
  std::string serverHost_;
  LocationIndex locationIndex_ = 0;
};

}  // namespace vq
