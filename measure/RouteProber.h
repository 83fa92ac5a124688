#pragma once

#include <atomic>
#include <cstdint>

#include "measure/RoutePlan.h"
#include "platform/PathProbeSocket.h"

namespace vq {

// Traces the path to `target` through `socket`: RouteRounds rounds, each sending one probe for
// every TTL the plan allows, RouteProbeSpacingMs apart, and waiting RouteAnswerWaitMs for each
// probe's answer. A probe that the system refuses to send counts as unanswered (the network may
// be down; that is what a trace then shows). Returns early, with what it has, once `stop` is set.
// Every round is one flow (see PathProbeSocket). Fills `record`'s hops, reached, answer,
// unmatched and protocol; the rest is the caller's.
void TracePath(PathProbeSocket& socket, std::uint32_t target, const std::atomic<bool>& stop,
               trace::PathRecord& record);

// The round trip of one answer: the kernel's arrival stamp against the wall clock read before
// the send when both clocks held steady, else the monotonic interval; the system's own figure
// where it gives one instead.
double AnswerRttMs(const PathAnswer& answer);

}  // namespace vq
