#include "measure/ConsecutiveRoundTrips.h"

#include <cstdlib>

namespace vq {

void ConsecutiveRoundTrips::Record(MeasurementBoard& board, LocationIndex k,
                                   const std::optional<ProbeMeasurement>& probe) {
  if (!IsSuccess(probe)) {
    previous_.reset();
    return;
  }
  if (previous_) {
    const auto step = static_cast<Counter>(std::abs(probe->elapsed - *previous_));
    // One writer, as for every counter of the row: a plain load and store.
    board.RoundTripStepSumMs[k].store(board.RoundTripStepSumMs[k].load() + step);
    Increment(board.RoundTripSteps[k]);
  }
  previous_ = probe->elapsed;
}

}  // namespace vq
