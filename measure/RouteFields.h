#pragma once

#include <cstdint>
#include <string>

#include "platform/Clock.h"
#include "trace/paths/PathRecord.h"

namespace vq {

// The fields of a path record that the measuring side reads off its own clocks and sockets, in
// the form the path log holds them.

// The local time now and that time's offset from UTC.
struct LocalStamp {
  trace::LocalSeconds time = 0;
  int utcOffsetMinutes = 0;
};
LocalStamp LocalStampNow();

// Stamps the record with the local time now and that time's offset from UTC.
void StampRouteStart(trace::PathRecord& record);

// The local wall-clock reading as the trace core counts it.
trace::LocalSeconds LocalSecondsOf(const LocalDateTime& local);

// "192.0.2.1" for an IPv4 address in network byte order.
std::string AddressText(std::uint32_t address);

}  // namespace vq
