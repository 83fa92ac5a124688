#pragma once

#include "measure/MeasurementBoard.h"
#include "trace/paths/PathRecord.h"

namespace vq {

// What asks for a trace.
struct RouteRequest {
  LocationIndex location = 0;
  trace::PathTrigger trigger = trace::PathTrigger::Schedule;
};

}  // namespace vq
