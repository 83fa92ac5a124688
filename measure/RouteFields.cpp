/*
 * Fills a path record's time fields from the local clock, and turns IPv4 addresses into the dotted
 * text the record holds.
 */
#include "measure/RouteFields.h"

#include <cstdio>

namespace vq {

LocalStamp LocalStampNow() {
  const LocalDateTime local = LocalNow();
  // Read right after the local time: the offset is the difference of the two readings.
  const std::int64_t unixNs = RealtimeNowNs();
  const trace::LocalSeconds time = LocalSecondsOf(local);
  // The offset comes from the local seconds set against the Unix time read just after them.
  return {time, trace::UtcOffsetMinutes(time, unixNs)};
}

void StampRouteStart(trace::PathRecord& record) {
  const LocalStamp now = LocalStampNow();
  record.time = now.time;
  record.utcOffsetMinutes = now.utcOffsetMinutes;
}

trace::LocalSeconds LocalSecondsOf(const LocalDateTime& local) {
  return trace::LocalSecondsFromCivil(
      {local.year, local.month, local.day, local.hour, local.minute, local.second});
}

std::string AddressText(std::uint32_t address) {
  const auto* b = reinterpret_cast<const unsigned char*>(&address);
  char text[16];
  std::snprintf(text, sizeof text, "%u.%u.%u.%u", b[0], b[1], b[2], b[3]);
  return text;
}

}  // namespace vq
