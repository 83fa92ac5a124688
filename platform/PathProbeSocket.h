#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace vq {

// What came back for one probe of a path.
enum class PathAnswerKind {
  TimeExceeded,  // a router on the way: the probe's TTL ran out there
  Unreachable,   // a router or the target said it cannot deliver the probe
  TargetReply,   // the target itself answered the probe (its datagram, or its echo reply)
};

struct PathAnswer {
  int probe = 0;  // as Send returned it
  PathAnswerKind kind = PathAnswerKind::TimeExceeded;
  std::uint32_t from = 0;  // who answered, IPv4 in network byte order
  // The clocks read just before the send and when the answer was taken from the system.
  std::int64_t sentMonoNs = 0;
  std::int64_t sentRealNs = 0;
  std::int64_t seenMonoNs = 0;
  std::int64_t seenRealNs = 0;
  // When the kernel stamped the answer's arrival (realtime), where it does.
  std::optional<std::int64_t> arrivalRealNs;
  // The round trip the system measured itself, where it does instead (Windows' ICMP).
  std::optional<double> systemRttMs;
};

// Sends probes with a chosen TTL towards one IPv4 target and collects the answers of the routers
// on the way and of the target. Each probe is answered at most once. Probes are sent without
// administrator rights: UDP datagrams to port `port` carrying `payload` on Linux (the routers'
// ICMP read from each socket's error queue), ICMP echo requests carrying it through the
// system's ICMP service on Windows. One owner thread; every socket or request it holds is released
// by the destructor or by Forget.
class PathProbeSocket {
 public:
  // True where the probes are ICMP echo requests rather than UDP datagrams.
  static bool SendsIcmp();

  PathProbeSocket(std::uint32_t target, std::uint16_t port, std::span<const std::byte> payload);
  ~PathProbeSocket();
  PathProbeSocket(const PathProbeSocket&) = delete;
  PathProbeSocket& operator=(const PathProbeSocket&) = delete;

  // Sends one probe whose TTL is `ttl`; returns its number. Throws ESocketError when the
  // system refuses it.
  int Send(int ttl);
  // Waits until the monotonic clock reads `deadlineNs` for answers to probes sent and not yet
  // answered; returns as soon as at least one came, with all that are there. Throws
  // ESocketError when the wait itself fails.
  std::vector<PathAnswer> Collect(std::int64_t deadlineNs);
  // Gives up on every probe still open: what answers it later is not reported.
  void Forget();
  // Probes sent and neither answered nor forgotten.
  int Open() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace vq
