#pragma once

#include <cstdint>

namespace vq::trace {

// What a G.711 call with packet loss concealment would make of a path, by the E-model: the
// rating R (0..100) and the mean opinion score (1..4.5) that telephony tools report per call.
struct CallQuality {
  double rFactor = 0;
  double mos = 1;
};

// `medianRttMs` and `jitterMs` over the same seconds, `lossPct` the share of probes lost in
// percent. The one-way delay assumes half the round trip, a jitter buffer of twice the jitter
// and 20 ms packets.
CallQuality EstimateCallQuality(double medianRttMs, double jitterMs, double lossPct);

// How far a call's rating falls from a clean line at `usualRttMs` to one at `rttMs` that loses
// `lossPct` of its packets: what an incident costs each second of a call through it.
double RatingFall(double usualRttMs, double rttMs, double lossPct);

// The mean opinion score of a rating: 1 at or below 0, 4.5 at or above 100.
double MosFromRating(double rFactor);

// The probes a worker sends in one second: one per round trip and pause. A second with `drops`
// lost probes (each waited out for 1090 ms) leaves the rest of the second to answered ones at
// the latency logged then; before the first answer (latency 0) there are none.
double AnsweredProbesInSecond(std::uint16_t latencyMs, std::uint16_t drops);

}  // namespace vq::trace
