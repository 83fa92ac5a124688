#pragma once

#include <cstddef>
#include <string>

#include "alerts/AlertEvent.h"

namespace vq::output {

// "local_outage", "location_outage", "heavy_loss", "route_change": the event log's names.
const char* AlertKindName(AlertKind kind);
// "start", "update", "end".
const char* AlertPhaseName(AlertPhase phase);

// What a notification says of an event: a line of summary and a body beneath it. `folded`
// events of its kind and location came since the notification opened and are counted in it.
struct AlertText {
  std::string summary;
  std::string body;
};
AlertText AlertTextOf(const AlertEvent& event, std::size_t folded = 0);

}  // namespace vq::output
