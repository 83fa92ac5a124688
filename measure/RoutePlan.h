#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "measure/ProbeRules.h"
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
  // the highest TTL answered so far (any round), and not past the server's hop or a router that
  // said the server cannot be reached, once either is known.
  int Limit() const;

  // Starts the next round; false after the last one.
  bool NextRound();
  int Round() const { return round_; }  // 1..RouteRounds, 0 before the first

  // One probe of the current round was sent with `ttl`.
  void NoteSent(int ttl);
  // The probe with `ttl` of round `round` was answered by `from`; `fromServer` when the server
  // itself answered, `final` when a router said it cannot go on.
  void NoteAnswer(int round, int ttl, std::uint32_t from, bool fromServer, bool final,
                  double rttMs);

  // The hops probed, from TTL 1 up to the server's hop (or every TTL probed when the server never
  // answered), each with one round trip per probe sent with it.
  std::vector<trace::PathHop> Hops() const;
  bool Reached() const { return serverHop_.has_value(); }
  std::optional<int> ServerHop() const { return serverHop_; }

 private:
  struct Slot {
    std::optional<std::uint32_t> address;
    // One per round in which this TTL was sent: the round and its round trip.
    std::vector<std::pair<int, std::optional<double>>> probes;
  };
  Slot& SlotOf(int ttl);

  int round_ = 0;
  int highestAnswered_ = 0;
  std::optional<int> serverHop_;
  std::optional<int> endHop_;  // the lowest TTL at which a router said "unreachable"
  std::vector<Slot> slots_;    // index ttl - 1
};

}  // namespace vq
