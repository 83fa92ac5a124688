#include "trace/analysis/CallQuality.h"

#include <algorithm>

namespace vq::trace {
namespace {

// The recommendation's defaults with no impairment but delay and loss.
constexpr double BasicRating = 93.2;
constexpr double DelayKneeMs = 177.3;
// G.711 with concealment under random loss.
constexpr double EquipmentImpairment = 0;
constexpr double LossRobustness = 25.1;
constexpr double PacketMs = 20;

// A lost probe holds its worker for the whole answer window and the pause after it; an
// answered one for its round trip and the pause.
constexpr double SecondMs = 1000;
constexpr double DropSlotMs = 1090;
constexpr double ProbePauseMs = 70;

}  // namespace

CallQuality EstimateCallQuality(double medianRttMs, double jitterMs, double lossPct) {
  const double ta = medianRttMs / 2 + 2 * jitterMs + PacketMs;
  const double id = 0.024 * ta + (ta >= DelayKneeMs ? 0.11 * (ta - DelayKneeMs) : 0.0);
  const double ppl = std::max(0.0, lossPct);
  const double ie = EquipmentImpairment + (95 - EquipmentImpairment) * ppl / (ppl + LossRobustness);
  CallQuality quality;
  quality.rFactor = BasicRating - id - ie;
  quality.mos = MosFromRating(quality.rFactor);
  return quality;
}

double RatingFall(double usualRttMs, double rttMs, double lossPct) {
  return std::max(0.0, EstimateCallQuality(usualRttMs, 0, 0).rFactor -
                           EstimateCallQuality(rttMs, 0, lossPct).rFactor);
}

double MosFromRating(double r) {
  if (r <= 0) return 1;
  if (r >= 100) return 4.5;
  return 1 + 0.035 * r + r * (r - 60) * (100 - r) * 7e-6;
}

double AnsweredProbesInSecond(std::uint16_t latencyMs, std::uint16_t drops) {
  if (latencyMs == 0) return 0;
  return std::max(0.0, SecondMs - DropSlotMs * drops) / (latencyMs + ProbePauseMs);
}

}  // namespace vq::trace
