#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "measure/MeasurementBoard.h"
#include "trace/log/LocalTime.h"
#include "trace/paths/PathVerdict.h"
#include "trace/paths/RouteChanges.h"

namespace vq {

enum class AlertKind : std::uint8_t {
  LocalOutage,     // every location at once: the user's own line
  LocationOutage,  // one location's server unreachable
  HeavyLoss,       // many probes lost, on one location or on all
  RouteChange,     // a location's route now runs over other routers
};

enum class AlertPhase : std::uint8_t {
  Start,
  Update,  // more is known of an ongoing one: where it happens
  End,
};

// Where along the path an event happens, from the traces taken since it started.
struct AlertWhere {
  trace::PathVerdict verdict;  // Unknown when the traces could not tell
  std::size_t traces = 0;
};

// What the user is told: one thing that started, became clearer or ended. Its start, updates
// and end share `id`.
struct AlertEvent {
  AlertKind kind = AlertKind::LocationOutage;
  AlertPhase phase = AlertPhase::Start;
  std::uint64_t id = 0;
  LocationIndex location = 0;  // 0: all locations
  std::string label;           // the location's label; empty for all
  // When it was seen, on the local wall clock, and when it began (the first second of it).
  trace::LocalSeconds time = 0;
  int utcOffsetMinutes = 0;
  trace::LocalSeconds started = 0;
  // Seconds from its first second to the second after its last; at the end only.
  std::optional<std::int64_t> durationS;
  // Probes lost since it began, in percent, and the lowest estimated call quality meanwhile.
  std::optional<double> lossPct;
  std::optional<double> mos;
  // None: no trace has come in since it began, so where is not yet known.
  std::optional<AlertWhere> where;
  // Route changes: the routes before and after.
  std::vector<trace::RouteHop> before;
  std::vector<trace::RouteHop> after;

  // The monotonic tick that made it, for the rate of the notifications.
  std::int64_t tickNs = 0;
};

}  // namespace vq
