#pragma once

#include <optional>

#include "measure/MeasurementBoard.h"
#include "measure/ProbeRules.h"

namespace vq {

// A worker's memory of its previous probe, for the steps between consecutive answered round
// trips that its row totals: the raw figures of the live jitter. A new worker (Start after
// Stop) begins a new run.
class ConsecutiveRoundTrips {
 public:
  // After RecordProbe, by the row's worker only: an answered probe right after an answered one
  // adds the size of the step to RoundTripStepSumMs[k] and one to RoundTripSteps[k]; a drop
  // ends the run, so no step spans it.
  void Record(MeasurementBoard& board, LocationIndex k,
              const std::optional<ProbeMeasurement>& probe);

 private:
  std::optional<Milliseconds> previous_;
};

}  // namespace vq
