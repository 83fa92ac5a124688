#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "measure/ProbeRules.h"
#include "platform/PathProbeSocket.h"
#include "trace/paths/PathRecord.h"

namespace vq {

inline constexpr int RouteRounds = 3;
inline constexpr int MaxRouteTtl = 30;
// TTLs further than this past the highest one that answered are not probed.
inline constexpr int TtlsPastLastAnswer = 5;
// The gap between two probes of a round: side by side, without a burst that a router on the way
// would take for a flood.
inline constexpr Milliseconds RouteProbeSpacingMs = 5;
// How long a probe's answer is waited for, as long as a worker waits for the server.
inline constexpr Milliseconds RouteAnswerWaitMs = ReceiveTimeoutMs;

// Which TTLs a trace probes and what it has learned, round by round. Pure bookkeeping: the
// prober sends what it allows and tells it what answered.
class RoutePlan {
 public:
  // The highest TTL that may be probed now: within MaxRouteTtl, at most TtlsPastLastAnswer past
  // the highest TTL answered so far (any round), and not past the server's hop (its datagram)
  // or a router that refused the probe, once either is known.
  int Limit() const;

  // Starts the next round; false after the last one.
  bool NextRound();
  int Round() const { return round_; }  // 1..RouteRounds, 0 before the first

  // One probe of the current round was sent with `ttl`.
  void NoteSent(int ttl);
  // The probe with `ttl` of round `round` was answered by `from` with `kind`; `fromServer` when
  // `from` is the server's address.
  void NoteAnswer(int round, int ttl, std::uint32_t from, bool fromServer, PathAnswerKind kind,
                  double rttMs);

  // The hops probed, from TTL 1 up to the server's hop (or every TTL probed when the server never
  // answered): one entry per TTL and answering address, each probe under the address that
  // answered it, the unanswered ones under the first.
  std::vector<trace::PathHop> Hops() const;
  // The server's datagram, or its host's port-unreachable at a TTL past every router that
  // answered: a port-unreachable "from the server" nearer than a router is not the server's.
  bool Reached() const { return ServerHop().has_value(); }
  std::optional<int> ServerHop() const;
  std::optional<trace::ServerAnswer> HowReached() const;
  // The highest TTL a router (not the server) answered: nothing at or below it reached the
  // server.
  int HighestRouter() const { return highestRouter_; }

 private:
  struct Probe {
    int round = 0;
    std::optional<double> rttMs;
    std::uint32_t from = 0;
    bool datagram = false;
    std::optional<trace::HopAnswer> answer;
  };
  struct Slot {
    std::vector<Probe> probes;  // one per round in which this TTL was sent
  };
  Slot& SlotOf(int ttl);
  // The lowest of `ttls` past every router that answered.
  std::optional<int> PastTheRouters(const std::vector<int>& ttls) const;

  int round_ = 0;
  int highestAnswered_ = 0;
  int highestRouter_ = 0;  // the highest TTL that a router (not the server) answered
  // The TTLs the server's datagrams and its host's port-unreachables were taken for; one at or
  // below a router's TTL was taken for the wrong probe, or is forged.
  std::vector<int> datagramTtls_;
  std::vector<int> portUnreachableTtls_;
  std::optional<int> endHop_;  // the lowest TTL at which a router refused the probe
  std::vector<Slot> slots_;    // index ttl - 1
};

}  // namespace vq
