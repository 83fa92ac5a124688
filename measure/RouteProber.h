#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <vector>

#include "measure/ProbeBudget.h"
#include "measure/RoutePlan.h"
#include "platform/PathProbeSocket.h"
#include "trace/hops/HopLine.h"

namespace vq {

// Traces the path to `target` through `socket`: RouteRounds rounds, each sending one probe for
// every TTL the plan allows, RouteProbeSpacingMs apart, and waiting RouteAnswerWaitMs for each
// probe's answer. A probe that the system refuses to send counts as unanswered (the network may
// be down; that is what a trace then shows). Returns early, with what it has, once `stop` is set.
// Every round is one flow (see PathProbeSocket). Fills `record`'s hops, reached, answer,
// unmatched and protocol; the rest is the caller's. With a `budget`, every probe waits for its
// room in it, leaving HopWatchReserve of every window to the hop watch.
void TracePath(PathProbeSocket& socket, std::uint32_t target, const std::atomic<bool>& stop,
               trace::PathRecord& record, ProbeBudget* budget = nullptr);

// One round of the hop watch: TracePath's round, on one flow, no deeper than `maxTtl`, its
// probes counted in `budget` (whose room for them the caller has seen to).
struct HopRoundResult {
  trace::HopReach reach = trace::HopReach::None;
  std::optional<int> serverHop;
  std::vector<trace::HopProbe> probes;  // TTL 1 first, one per TTL sent
};
HopRoundResult ProbeHopRound(PathProbeSocket& socket, std::uint32_t target,
                             const std::atomic<bool>& stop, int maxTtl, ProbeBudget& budget);

// The round trip of one answer: the kernel's arrival stamp against the wall clock read before
// the send when both clocks held steady, else the monotonic interval; the system's own figure
// where it gives one instead.
double AnswerRttMs(const PathAnswer& answer);

}  // namespace vq
