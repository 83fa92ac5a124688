#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace vq {

// What came back for one probe of a path.
enum class PathAnswerKind {
  TimeExceeded,     // a router on the way: the probe's TTL ran out there
  PortUnreachable,  // nothing listens on the port (from the target: its host is up)
  HostUnreachable,  // the rest: a router or host that cannot or will not deliver the probe
  NetUnreachable,
  AdminProhibited,  // a filter refused it
  OtherUnreachable,
  TargetReply,  // the target itself answered the probe (its datagram, or its echo reply)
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
// administrator rights: UDP datagrams to port `port` carrying `payload` on Linux, all of one
// flow (one socket, one source port) until Forget, so that routers which share their load per
// flow send them one way; the routers' ICMP is read from the socket's error queue and matched
// to its probe by the quoted payload, whose time-stamp field (bytes 4 to 7 of the POKE) each
// probe sets to a number of its own. On Windows, ICMP echo requests carrying the payload through
// the system's ICMP service, which matches each answer to its request itself. One owner thread;
// every socket or request it holds is released by the destructor or by Forget.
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
  // The server's datagram quotes no probe: it is taken for the earliest open probe numbered
  // `probe` or later (the prober knows which probes cannot have reached the server). Where the
  // system matches answers itself, nothing.
  void CreditDatagramsFrom(int probe);
  // Gives up on every probe still open: what answers it later is not reported. The next probe
  // starts a flow of its own.
  void Forget();
  // Probes sent and neither answered nor forgotten.
  int Open() const;
  // Answers that named this socket's flow but quoted no open probe of it (forged, or too late),
  // ignored; since construction.
  int Unmatched() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace vq
