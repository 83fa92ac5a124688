#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "measure/MeasurementBoard.h"
#include "platform/Clock.h"

namespace vq {

// Why a path was traced.
enum class TraceTrigger {
  Schedule,      // the regular trace of every location
  LocationLoss,  // the location started dropping, or keeps dropping
  LocalOutage,   // five or more locations dropping at once
};

// One TTL of a trace: who answered it and the round trip of every probe sent with it, in the
// order sent (nothing where a probe got no answer).
struct TraceHop {
  int ttl = 0;
  std::optional<std::uint32_t> address;  // IPv4, network byte order; nothing when silent
  std::vector<std::optional<double>> rttMs;
};

// One whole trace of the path to a location's server.
struct PathTrace {
  LocationIndex location = 0;
  std::string label;
  std::string host;
  std::uint32_t address = 0;  // the server's, network byte order
  TraceTrigger trigger = TraceTrigger::Schedule;
  bool icmp = false;           // the probes were ICMP echo requests rather than UDP datagrams
  bool reached = false;        // the server (its address) answered
  std::vector<TraceHop> hops;  // by TTL, from 1 up, every TTL probed
  // When the trace started, as local time and as Unix time (for the time zone's offset).
  LocalDateTime startedLocal;
  std::int64_t startedRealNs = 0;
};

// What asks for a trace.
struct TraceRequest {
  LocationIndex location = 0;
  TraceTrigger trigger = TraceTrigger::Schedule;
};

}  // namespace vq
